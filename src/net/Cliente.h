#pragma once

#include "net/NameLookup.h"
#include "net/SocketPlatform.h"
#include "net/Waiting.h"

#include <cstdint>
#include <functional>
#include <string>

// The client's end of the game's connection. Once connected it never waits:
// each frame takes whatever state the server has sent so far.
class Cliente {
public:
    explicit Cliente(const LookupFunction& lookup = LookUpName);
    ~Cliente();
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    // Connects to the settings files' address and port. 0 when connected; -2
    // when the address does not resolve, -1 when the server cannot be reached
    // within 20 s or the player left meanwhile. A failure closes the endpoint
    // for good.
    int conectar(const KeepWaiting& keepWaiting = {});
    // The same, to the host and port given.
    int conectar(const std::string& host, std::uint16_t port, const KeepWaiting& keepWaiting = {});
    // The same, the port asked for once the host has resolved.
    int conectar(const std::string& host, const std::function<std::uint16_t()>& port,
                 const KeepWaiting& keepWaiting = {});
    // Why the last conectar failed, and the system's error code behind it (0 when none).
    enum class Problema { Nenhum, NomeNaoEncontrado, Recusado, SemResposta, SemRota, Outro };
    Problema UltimoProblema() const;
    int UltimoErro() const;
    // 0, or -1 once the connection is lost.
    int enviar(const char* text);
    // Whatever has arrived, possibly nothing; never waits.
    std::string receber();

private:
    enum class Looked { Found, NotFound, Left };
    int Connect(const std::string& host, const std::function<std::uint16_t()>& port, const KeepWaiting& keepWaiting);
    Looked LookUp(const std::string& host, const KeepWaiting& keepWaiting, std::vector<SocketAddress>& found);
    bool TryEach(std::vector<SocketAddress>& addresses, std::uint16_t port, const KeepWaiting& keepWaiting);

    SocketHandle Socket;
    LookupFunction _lookup;
    // When the current conectar began: the lookup and every attempt share its 20 s.
    std::uint64_t _startMilliseconds = 0;
    Problema _problem = Problema::Nenhum;
    int _error = 0;
};
