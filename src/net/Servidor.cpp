#include "net/Servidor.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <cstdint>

Servidor::Servidor() : Socket(OpenEndpointSocket(kServidorStartFailure)) {}

Servidor::~Servidor() {
    CloseEndpoint(Socket);
}

void Servidor::escutar() {
    SocketsUtil settings;
    std::uint16_t port = PortNumber(settings.CarregaPortaDoArquivo());
    if (Socket == kInvalidSocket || !BindAnyIPv4(Socket, port)) {
        CloseEndpoint(Socket);
        return;
    }
    Listen(Socket, 1);
    SocketHandle connection = kInvalidSocket;
    while (connection == kInvalidSocket) connection = Accept(Socket);
    // With the listener gone a second client is refused at once instead of
    // connecting to a game that will never serve it.
    CloseSocket(Socket);
    Socket = connection;
    // Set on the connection itself, since what an accepted socket inherits
    // differs between platforms: a client silent for 5 s ends the game.
    SetTimeouts(Socket, kTimeoutMilliseconds);
}

int Servidor::enviar(const char* text) {
    return SendText(Socket, text, Blocking::Yes);
}

std::string Servidor::receber() {
    return ReceiveText(Socket, Blocking::Yes);
}
