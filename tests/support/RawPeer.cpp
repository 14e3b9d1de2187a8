#include "support/RawPeer.h"

RawPeer::RawPeer() : _started(StartSocketLayer()), _socket(OpenTcpSocket()), _accepted(kInvalidSocket) {}

RawPeer::~RawPeer() {
    HangUp();
    if (_socket != kInvalidSocket) CloseSocket(_socket);
    if (_started) StopSocketLayer();
}

bool RawPeer::ListenOn(std::uint16_t port) {
    if (_socket == kInvalidSocket || !BindAnyIPv4(_socket, port)) return false;
    Listen(_socket, 1);
    SetNonBlocking(_socket);
    return true;
}

std::uint16_t RawPeer::Port() const {
    return _socket == kInvalidSocket ? 0 : LocalPort(_socket);
}

bool RawPeer::TakePendingConnection() {
    if (_accepted == kInvalidSocket) _accepted = Accept(_socket);
    return _accepted != kInvalidSocket;
}

void RawPeer::HangUp() {
    if (_accepted != kInvalidSocket) CloseSocket(_accepted);
    _accepted = kInvalidSocket;
}

bool RawPeer::ConnectTo(std::uint16_t port) {
    std::uint32_t loopback = 0;
    return _socket != kInvalidSocket && ResolveIPv4("127.0.0.1", loopback) && ConnectIPv4(_socket, loopback, port);
}

SocketHandle RawPeer::Connection() const {
    return _accepted != kInvalidSocket ? _accepted : _socket;
}

bool RawPeer::SendAll(const char* data, std::size_t size) {
    SocketHandle target = Connection();
    while (size > 0) {
        long sent = SendBytes(target, data, size);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::uint16_t FreePort() {
    if (!StartSocketLayer()) return 0;
    std::uint16_t port = 0;
    SocketHandle probe = OpenTcpSocket();
    if (probe != kInvalidSocket) {
        if (BindAnyIPv4(probe, 0)) port = LocalPort(probe);
        CloseSocket(probe);
    }
    StopSocketLayer();
    return port;
}
