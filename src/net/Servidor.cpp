#include "net/Servidor.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <cstdint>

Servidor::Servidor() : Socket(OpenEndpointSocket(kServidorStartFailure)), _listener(kInvalidSocket) {}

Servidor::~Servidor() {
    CloseEndpoint(Socket);
    LetPortGoOnceClosed();
}

void Servidor::escutar(const KeepWaiting& keepWaiting) {
    SocketsUtil settings;
    std::uint16_t port = PortNumber(settings.CarregaPortaDoArquivo());
    if (Socket == kInvalidSocket || !BindServerIPv4(Socket, port)) {
        CloseEndpoint(Socket);
        return;
    }
    Listen(Socket, 1);
    SocketHandle connection = kInvalidSocket;
    while (connection == kInvalidSocket) {
        if (WaitInSlices(Socket, Direction::Read, kNoLimit, keepWaiting) == Waited::Left) {
            CloseEndpoint(Socket);
            return;
        }
        connection = Accept(Socket);
    }
    // A second client is refused at once instead of connecting to a game that
    // will never serve it, and a second server still cannot take the port.
    _listener = StopListening(Socket);
    Socket = connection;
    // Set on the connection itself, since what an accepted socket inherits
    // differs between platforms: a client silent for 5 s ends the game.
    SetTimeouts(Socket, kTimeoutMilliseconds);
}

int Servidor::enviar(const char* text) {
    int result = SendText(Socket, text, Blocking::Yes);
    LetPortGoOnceClosed();
    return result;
}

std::string Servidor::receber(const KeepWaiting& keepWaiting) {
    std::string text = ReceiveText(Socket, Blocking::Yes, keepWaiting);
    LetPortGoOnceClosed();
    return text;
}

// The port is held for the game, not for the notice after it: a player may
// start the next server while this one still shows that the client has left.
void Servidor::LetPortGoOnceClosed() {
    if (Socket != kInvalidSocket || _listener == kInvalidSocket) return;
    CloseSocket(_listener);
    _listener = kInvalidSocket;
}
