#include "net/Servidor.h"

#include "net/Connection.h"

#include <cstdint>

Servidor::Servidor() : Socket(kInvalidSocket), _listener(kInvalidSocket) {
    Socket =
        OpenEndpointSocket(kServidorStartFailure, SocketLayerReady, [this] { return OpenServerSocket(_dualStack); });
}

Servidor::~Servidor() {
    CloseEndpoint(Socket);
    LetPortGoOnceClosed();
}

void Servidor::escutar(std::uint16_t port, const KeepWaiting& keepWaiting) {
    if (Open(port).bound) WaitForClient(keepWaiting);
}

Servidor::Listening Servidor::Open(std::uint16_t port) {
    Listening listening;
    listening.port = port;
    if (Socket == kInvalidSocket || !BindServer(Socket, port, _dualStack)) {
        listening.error = Socket == kInvalidSocket ? 0 : LastSocketError();
        CloseEndpoint(Socket);
        return listening;
    }
    if (port == 0) listening.port = BoundPort(Socket);
    Listen(Socket, 1);
    listening.bound = true;
    return listening;
}

void Servidor::WaitForClient(const KeepWaiting& keepWaiting) {
    if (Socket == kInvalidSocket) return;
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

void Servidor::Finish(const KeepWaiting& keepWaiting) {
    CloseOnceDrained(Socket, kEndingLimitMilliseconds, keepWaiting);
    LetPortGoOnceClosed();
}

// The port is held for the game, not for the notice after it: a player may
// start the next server while this one still shows that the client has left.
void Servidor::LetPortGoOnceClosed() {
    if (Socket != kInvalidSocket || _listener == kInvalidSocket) return;
    CloseSocket(_listener);
    _listener = kInvalidSocket;
}
