#pragma once

#include "net/SocketPlatform.h"
#include "net/Waiting.h"

#include <string>

// The server's end of the game's connection. It serves exactly one client and
// paces its frames by that client's messages, waiting for each one.
class Servidor {
public:
    Servidor();
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    // Waits until a client connects, or the player leaves (the port is then
    // let go at once). Returns at once when the port cannot be bound; the
    // first enviar then fails, which ends the game.
    void escutar(const KeepWaiting& keepWaiting = {});
    // 0, or -1 once the connection is lost.
    int enviar(const char* text);
    // Waits up to 5 s for the client's text; empty when none came, the client
    // left, or the player did.
    std::string receber(const KeepWaiting& keepWaiting = {});

private:
    void LetPortGoOnceClosed();

    SocketHandle Socket;
    // What keeps the port ours after the one client came in, until the
    // connection closes; nothing on platforms where the connection does that.
    SocketHandle _listener;
};
