#include "support/RawPeer.h"

#include <random>

RawPeer::RawPeer() : _socket(OpenTcpSocket()), _accepted(kInvalidSocket) {}

RawPeer::~RawPeer() {
    HangUp();
    if (_socket != kInvalidSocket) CloseSocket(_socket);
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

namespace {
// Tests take their ports from below the range the system picks from for a
// bind to port 0 or an outgoing connection (32768 and up on Linux), so no
// connection of another test can land on one. A test claims its port for as
// long as it runs by holding a socket bound on the port kClaimOffset above it:
// tests running side by side, in Python (kestrova_e2e.ports) or here, never
// get the same one.
constexpr std::uint16_t kFirstPort = 20000;
constexpr std::uint16_t kPortCount = 6000;
constexpr std::uint16_t kClaimOffset = 6000;

bool IsFreeNow(std::uint16_t port) {
    SocketHandle probe = OpenTcpSocket();
    const bool free = probe != kInvalidSocket && BindAnyIPv4(probe, port);
    if (probe != kInvalidSocket) CloseSocket(probe);
    return free;
}
}  // namespace

std::uint16_t FreePort() {
    // The claims stay open until the process ends.
    if (!SocketLayerReady()) return 0;
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> offset(0, kPortCount - 1);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = static_cast<std::uint16_t>(kFirstPort + offset(pick));
        SocketHandle claim = OpenTcpSocket();
        if (claim == kInvalidSocket) return 0;
        if (BindAnyIPv4(claim, static_cast<std::uint16_t>(port + kClaimOffset)) && IsFreeNow(port)) return port;
        CloseSocket(claim);
    }
    return 0;
}
