// Linux and macOS sockets. The socket layer needs no start-up here.

#include "net/SocketPlatform.h"

#include <cerrno>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

int Fd(SocketHandle socket) {
    return static_cast<int>(socket);
}

SocketHandle Handle(int fd) {
    return fd < 0 ? kInvalidSocket : static_cast<SocketHandle>(fd);
}

// A peer that vanishes mid-game must end the game through a failed send, never
// kill the process with SIGPIPE. Linux says so per send (MSG_NOSIGNAL); macOS
// per socket (SO_NOSIGPIPE), so every socket we open or accept is marked.
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

void KeepSendsQuiet(int fd) {
#ifdef SO_NOSIGPIPE
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#else
    (void)fd;
#endif
}

// One small message a frame each way: Nagle's algorithm would hold each one
// back until the previous was acknowledged, so on a slow network messages
// would travel in pairs, once per round trip, and the server, whose frames
// follow the client's messages, would fall to one frame per round trip.
void SendAtOnce(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in IPv4Address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address;
    where.sin_port = htons(port);
    return where;
}

}  // namespace

bool StartSocketLayer() {
    return true;
}

void StopSocketLayer() {}

SocketHandle OpenTcpSocket() {
    int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd >= 0) {
        KeepSendsQuiet(fd);
        SendAtOnce(fd);
    }
    return Handle(fd);
}

void CloseSocket(SocketHandle socket) {
    close(Fd(socket));
}

void ShutdownSend(SocketHandle socket) {
    shutdown(Fd(socket), SHUT_WR);
}

void SetTimeouts(SocketHandle socket, int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(Fd(socket), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(Fd(socket), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void SetNonBlocking(SocketHandle socket) {
    int flags = fcntl(Fd(socket), F_GETFL, 0);
    if (flags >= 0) fcntl(Fd(socket), F_SETFL, flags | O_NONBLOCK);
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
    return connect(Fd(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

bool BindAnyIPv4(SocketHandle socket, std::uint16_t port) {
    sockaddr_in where = IPv4Address(htonl(INADDR_ANY), port);
    return bind(Fd(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

void Listen(SocketHandle socket, int backlog) {
    listen(Fd(socket), backlog);
}

// The connections accepted from this socket take SO_REUSEADDR over from it.
// A game's connection can outlive its server by a minute (TIME_WAIT, or a
// FIN_WAIT2 towards a client that has not gone yet); with the flag on both the
// old connection and the next server, the next server's bind is not refused
// over it. A listening socket still refuses every such bind.
bool BindServerIPv4(SocketHandle socket, std::uint16_t port) {
    int on = 1;
    setsockopt(Fd(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return BindAnyIPv4(socket, port);
}

// Linux: shutting down a listening socket stops it listening (clients waiting
// to be accepted and later ones are refused) but leaves it bound to the port
// we named. With its SO_REUSEADDR cleared it then refuses the bind of any
// second server, with the flag or without, until we close it. The connection
// keeps its own flag, so once the game is over nothing of it blocks a restart.
SocketHandle StopListening(SocketHandle listener) {
    int off = 0;
    setsockopt(Fd(listener), SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
    shutdown(Fd(listener), SHUT_RD);
    return listener;
}

SocketHandle Accept(SocketHandle socket) {
    int fd = accept(Fd(socket), nullptr, nullptr);
    if (fd >= 0) {
        KeepSendsQuiet(fd);
        SendAtOnce(fd);
    }
    return Handle(fd);
}

std::uint16_t LocalPort(SocketHandle socket) {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    if (getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&where), &size) != 0) return 0;
    return ntohs(where.sin_port);
}

long SendBytes(SocketHandle socket, const char* data, std::size_t size) {
    return static_cast<long>(send(Fd(socket), data, size, kSendFlags));
}

long ReceiveBytes(SocketHandle socket, char* data, std::size_t size) {
    return static_cast<long>(recv(Fd(socket), data, size, 0));
}

int LastSocketError() {
    return errno;
}

bool IsWouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}
