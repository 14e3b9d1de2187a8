#include "net/Cliente.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <cstdint>

Cliente::Cliente() : Socket(OpenEndpointSocket(kClienteStartFailure)) {}

Cliente::~Cliente() {
    CloseEndpoint(Socket);
}

int Cliente::conectar(const KeepWaiting& keepWaiting) {
    SocketsUtil settings;
    std::uint32_t address = 0;
    if (!ResolveIPv4(settings.CarregaIPDoArquivo(), address)) {
        CloseEndpoint(Socket);
        return -2;
    }
    std::uint16_t port = PortNumber(settings.CarregaPortaDoArquivo());
    if (Socket == kInvalidSocket) return -1;
    // Non-blocking from the start, so that the window is handled while the
    // connect is under way; the game's connection stays non-blocking.
    SetNonBlocking(Socket);
    if (!ConnectIPv4(Socket, address, port) ||
        WaitInSlices(Socket, Direction::Write, kConnectLimitMilliseconds, keepWaiting) != Waited::Ready ||
        ConnectError(Socket) != 0) {
        CloseEndpoint(Socket);
        return -1;
    }
    return 0;
}

int Cliente::enviar(const char* text) {
    return SendText(Socket, text, Blocking::No);
}

std::string Cliente::receber() {
    return ReceiveText(Socket, Blocking::No);
}
