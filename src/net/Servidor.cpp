#include "net/Servidor.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <cstdint>

Servidor::Servidor() : Socket(kInvalidSocket), _listener(kInvalidSocket) {
    Socket =
        OpenEndpointSocket(kServidorStartFailure, StartSocketLayer, [this] { return OpenServerSocket(_dualStack); });
}

Servidor::~Servidor() {
    CloseEndpoint(Socket);
    LetPortGoOnceClosed();
}

void Servidor::escutar(const KeepWaiting& keepWaiting) {
    if (Abrir()) Aguardar(keepWaiting);
}

bool Servidor::Abrir() {
    SocketsUtil settings;
    _port = PortNumber(settings.CarregaPortaDoArquivo());
    if (Socket == kInvalidSocket || !BindServer(Socket, _port, _dualStack)) {
        _openError = Socket == kInvalidSocket ? 0 : LastSocketError();
        CloseEndpoint(Socket);
        return false;
    }
    // PORTA.txt's 0 (or a multiple of 65536) lets the system choose the
    // port: the one it gave is the one shown, linked and mapped.
    if (_port == 0) _port = BoundPort(Socket);
    Listen(Socket, 1);
    return true;
}

std::uint16_t Servidor::Porta() const {
    return _port;
}

int Servidor::ErroAoAbrir() const {
    return _openError;
}

void Servidor::Aguardar(const KeepWaiting& keepWaiting) {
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

void Servidor::Encerrar(const KeepWaiting& keepWaiting) {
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
