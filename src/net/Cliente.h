#pragma once

#include "net/NameLookup.h"
#include "net/SocketPlatform.h"
#include "net/Waiting.h"

#include <cstdint>
#include <string>

// The client's end of the game's connection. Once connected it never waits:
// each frame takes whatever state the server has sent so far. What its calls
// give is always looked at, as the compiler makes sure.
class Cliente {
public:
    explicit Cliente(const LookupFunction& lookup = LookUpName);
    ~Cliente();
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    // Why the last conectar (or Resolve) failed; None once connected.
    enum class Problem { None, NameNotFound, Refused, NoAnswer, NoRoute, Other, Left };

    // Connects to `host` at `port`: Resolve, then conectar(port). 0 when
    // connected; -2 when the host does not resolve, -1 when the server cannot
    // be reached within 20 s or the player left meanwhile (LastProblem says
    // which). A failure closes the endpoint for good.
    [[nodiscard]] int conectar(const std::string& host, std::uint16_t port, const KeepWaiting& keepWaiting = {});
    // conectar's two steps, for a caller that decides the port only once the
    // host has resolved. Resolve starts the 20 s and looks the host up: 0, or
    // -2 or -1 as conectar. conectar(port) then tries each address found.
    [[nodiscard]] int Resolve(const std::string& host, const KeepWaiting& keepWaiting = {});
    [[nodiscard]] int conectar(std::uint16_t port, const KeepWaiting& keepWaiting = {});
    Problem LastProblem() const;
    // The system's error code behind LastProblem (0 when none).
    int LastError() const;

    // 0, or -1 once the connection is lost.
    [[nodiscard]] int enviar(const char* text);
    // Whatever has arrived, possibly nothing; never waits.
    std::string receber();

private:
    int Fail(Problem problem);
    Problem LookUp(const std::string& host, const KeepWaiting& keepWaiting);
    Problem TryEach(std::uint16_t port, const KeepWaiting& keepWaiting);

    SocketHandle Socket;
    LookupFunction _lookup;
    // What Resolve found, for conectar(port).
    std::vector<SocketAddress> _addresses;
    // When the current conectar began: the lookup and every attempt share its 20 s.
    std::uint64_t _startMilliseconds = 0;
    Problem _problem = Problem::None;
    int _error = 0;
};
