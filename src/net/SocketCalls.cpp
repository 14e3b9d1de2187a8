// The socket calls that read the same on every platform: the BSD interface
// that POSIX and Winsock share. What differs lives in SocketPlatformPosix.cpp
// and SocketPlatformWinsock.cpp.

#include "net/SocketCalls.h"

namespace {

sockaddr_in IPv4Address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address;
    where.sin_port = htons(port);
    return where;
}

// One small message a frame each way: Nagle's algorithm would hold each one
// back until the previous was acknowledged, so on a slow network messages
// would travel in pairs, once per round trip, and the server, whose frames
// follow the client's messages, would fall to one frame per round trip.
SocketHandle ReadyToSend(NativeSocket socket) {
    if (socket != kNoNativeSocket) {
        KeepSendsQuiet(socket);
        SetFlag(socket, IPPROTO_TCP, TCP_NODELAY, true);
    }
    return Handle(socket);
}

}  // namespace

void SetFlag(NativeSocket socket, int level, int option, bool on) {
    int value = on ? 1 : 0;
    // POSIX takes the value as const void*, Winsock as const char*.
    setsockopt(socket, level, option, reinterpret_cast<const char*>(&value), sizeof value);
}

SocketHandle OpenTcpSocket() {
    return ReadyToSend(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

void ShutdownSend(SocketHandle socket) {
    shutdown(Native(socket), kShutdownSend);
}

bool ResolveIPv4(const std::string& host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

bool ConnectIPv4(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in where = IPv4Address(address, port);
    return connect(Native(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 ||
           IsConnectUnderWay(LastSocketError());
}

int ConnectError(SocketHandle socket) {
    int error = 0;
    AddressLength size = sizeof error;
    // POSIX takes the value as void*, Winsock as char*.
    if (getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) return -1;
    return error;
}

bool BindAnyIPv4(SocketHandle socket, std::uint16_t port) {
    sockaddr_in where = IPv4Address(htonl(INADDR_ANY), port);
    return bind(Native(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

void Listen(SocketHandle socket, int backlog) {
    listen(Native(socket), backlog);
}

SocketHandle Accept(SocketHandle socket) {
    return ReadyToSend(accept(Native(socket), nullptr, nullptr));
}

long SendBytes(SocketHandle socket, const char* data, std::size_t size) {
    return static_cast<long>(send(Native(socket), data, TransferLength(size), kSendFlags));
}

long ReceiveBytes(SocketHandle socket, char* data, std::size_t size) {
    return static_cast<long>(recv(Native(socket), data, TransferLength(size), 0));
}
