#pragma once

#include "net/SocketPlatform.h"
#include "net/Waiting.h"

#include <cstdint>
#include <string>

// The server's end of the game's connection. It serves exactly one client and
// paces its frames by that client's messages, waiting for each one. It
// listens on IPv6 and IPv4 at once where the system allows, IPv4 alone
// elsewhere.
class Servidor {
public:
    Servidor();
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    // Open, then WaitForClient.
    void escutar(std::uint16_t port, const KeepWaiting& keepWaiting = {});

    // How Open went. Not bound: the first enviar fails, which ends the game.
    struct Listening {
        bool bound = false;
        std::uint16_t port = 0;  // the one bound, or tried
        int error = 0;           // why not bound: the system's code (0 when no socket could be made)
    };
    // Binds `port` and listens. Port 0 lets the system choose one, and the
    // one it gave is the one told: the one shown, linked and mapped.
    [[nodiscard]] Listening Open(std::uint16_t port);
    // Waits until a client connects, or the player leaves (the port is then
    // let go at once). Returns at once when Open failed.
    void WaitForClient(const KeepWaiting& keepWaiting = {});
    // 0, or -1 once the connection is lost.
    [[nodiscard]] int enviar(const char* text);
    // Waits up to 5 s for the client's text; empty when none came, the client
    // left, or the player did.
    std::string receber(const KeepWaiting& keepWaiting = {});

    // The game is over and its last state sent: lets the client read it and
    // send its last action, waiting up to 1.5 s for it to close first, and
    // then closes the connection (CloseOnceDrained), the port let go with it.
    void Finish(const KeepWaiting& keepWaiting = {});

private:
    void LetPortGoOnceClosed();

    SocketHandle Socket;
    // What keeps the port ours after the one client came in, until the
    // connection closes; nothing on platforms where the connection does that.
    SocketHandle _listener;
    bool _dualStack = false;
};
