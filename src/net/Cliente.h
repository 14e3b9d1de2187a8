#pragma once

#include "net/SocketPlatform.h"
#include "net/Waiting.h"

#include <string>

// The client's end of the game's connection. Once connected it never waits:
// each frame takes whatever state the server has sent so far.
class Cliente {
public:
    Cliente();
    ~Cliente();
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    // 0 when connected; -2 when the address does not resolve, -1 when the
    // server cannot be reached within 20 s or the player left meanwhile. A
    // failure closes the endpoint for good.
    int conectar(const KeepWaiting& keepWaiting = {});
    // 0, or -1 once the connection is lost.
    int enviar(const char* text);
    // Whatever has arrived, possibly nothing; never waits.
    std::string receber();

private:
    SocketHandle Socket;
};
