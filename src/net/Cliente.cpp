#include "net/Cliente.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <cstdint>

Cliente::Cliente() : Socket(OpenEndpointSocket(kClienteStartFailure)) {}

Cliente::~Cliente() {
    CloseEndpoint(Socket);
}

int Cliente::conectar() {
    SocketsUtil settings;
    std::uint32_t address = 0;
    if (!ResolveIPv4(settings.CarregaIPDoArquivo(), address)) {
        CloseEndpoint(Socket);
        return -2;
    }
    std::uint16_t port = PortNumber(settings.CarregaPortaDoArquivo());
    if (Socket == kInvalidSocket || !ConnectIPv4(Socket, address, port)) {
        CloseEndpoint(Socket);
        return -1;
    }
    SetNonBlocking(Socket);
    return 0;
}

int Cliente::enviar(const char* text) {
    return SendText(Socket, text, Blocking::No);
}

std::string Cliente::receber() {
    return ReceiveText(Socket, Blocking::No);
}
