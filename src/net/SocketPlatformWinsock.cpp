// Windows sockets, the platform the game first shipped on.

#include "net/SocketPlatform.h"

#include <climits>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

SOCKET Native(SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

SocketHandle Handle(SOCKET socket) {
    return socket == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(socket);
}

sockaddr_in IPv4Address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address;
    where.sin_port = htons(port);
    return where;
}

// One small message a frame each way: without this, Nagle's algorithm sends
// them in pairs once per round trip on a slow network (see the POSIX file).
SOCKET SendAtOnce(SOCKET socket) {
    if (socket != INVALID_SOCKET) {
        BOOL on = TRUE;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    }
    return socket;
}

int ClampedSize(std::size_t size) {
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

}  // namespace

bool StartSocketLayer() {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void StopSocketLayer() {
    WSACleanup();
}

// Winsock never raises signals, so a vanished peer only fails the send.
SocketHandle OpenTcpSocket() {
    return Handle(SendAtOnce(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
}

void CloseSocket(SocketHandle socket) {
    closesocket(Native(socket));
}

void ShutdownSend(SocketHandle socket) {
    shutdown(Native(socket), SD_SEND);
}

void SetTimeouts(SocketHandle socket, int milliseconds) {
    DWORD limit = static_cast<DWORD>(milliseconds);
    const char* value = reinterpret_cast<const char*>(&limit);
    setsockopt(Native(socket), SOL_SOCKET, SO_RCVTIMEO, value, sizeof limit);
    setsockopt(Native(socket), SOL_SOCKET, SO_SNDTIMEO, value, sizeof limit);
}

void SetNonBlocking(SocketHandle socket) {
    u_long on = 1;
    ioctlsocket(Native(socket), FIONBIO, &on);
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
    return connect(Native(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

bool BindAnyIPv4(SocketHandle socket, std::uint16_t port) {
    sockaddr_in where = IPv4Address(htonl(INADDR_ANY), port);
    return bind(Native(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

void Listen(SocketHandle socket, int backlog) {
    listen(Native(socket), backlog);
}

// SO_EXCLUSIVEADDRUSE, set before the bind, keeps the port ours against every
// later bind, with SO_REUSEADDR or without, for as long as this socket or a
// connection it accepted is open; without it, any program binding with
// SO_REUSEADDR could take the port from under a game. Windows documents that
// such a port can stay taken while its last connection finishes a graceful
// close; a client's next message resets that connection as soon as it comes.
bool BindServerIPv4(SocketHandle socket, std::uint16_t port) {
    BOOL on = TRUE;
    setsockopt(Native(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    return BindAnyIPv4(socket, port);
}

// Winsock cannot take a socket out of listening; closing it refuses later
// clients, and the accepted connection keeps the port exclusively ours.
SocketHandle StopListening(SocketHandle listener) {
    closesocket(Native(listener));
    return kInvalidSocket;
}

SocketHandle Accept(SocketHandle socket) {
    return Handle(SendAtOnce(accept(Native(socket), nullptr, nullptr)));
}

std::uint16_t LocalPort(SocketHandle socket) {
    sockaddr_in where{};
    int size = sizeof where;
    if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&where), &size) != 0) return 0;
    return ntohs(where.sin_port);
}

long SendBytes(SocketHandle socket, const char* data, std::size_t size) {
    return send(Native(socket), data, ClampedSize(size), 0);
}

long ReceiveBytes(SocketHandle socket, char* data, std::size_t size) {
    return recv(Native(socket), data, ClampedSize(size), 0);
}

int LastSocketError() {
    return WSAGetLastError();
}

// A time-out on a blocking socket arrives as WSAETIMEDOUT, never as this.
bool IsWouldBlock(int error) {
    return error == WSAEWOULDBLOCK;
}
