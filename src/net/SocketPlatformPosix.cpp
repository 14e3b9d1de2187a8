// Linux and macOS sockets: what they do differently from Winsock. The calls
// both share are in SocketCalls.cpp.

#include "net/SocketCalls.h"

#include <cstring>

// A peer that vanishes mid-game must end the game through a failed send, never
// kill the process with SIGPIPE. Linux says so per send (MSG_NOSIGNAL); macOS
// per socket (SO_NOSIGPIPE), so every socket we open or accept is marked.
#ifdef MSG_NOSIGNAL
const int kSendFlags = MSG_NOSIGNAL;
#else
const int kSendFlags = 0;
#endif

void KeepSendsQuiet(NativeSocket socket) {
#ifdef SO_NOSIGPIPE
    SetFlag(socket, SOL_SOCKET, SO_NOSIGPIPE, true);
#else
    (void)socket;
#endif
}

// The socket layer needs no start-up here.
bool SocketLayerReady() {
    return true;
}

void CloseSocket(SocketHandle socket) {
    close(Native(socket));
}

void SetTimeouts(SocketHandle socket, int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(Native(socket), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(Native(socket), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void SetNonBlocking(SocketHandle socket) {
    int flags = fcntl(Native(socket), F_GETFL, 0);
    if (flags >= 0) fcntl(Native(socket), F_SETFL, flags | O_NONBLOCK);
}

// The connections accepted from this socket take SO_REUSEADDR over from it.
// A game's connection can outlive its server by a minute (TIME_WAIT, or a
// FIN_WAIT2 towards a client that has not gone yet); with the flag on both the
// old connection and the next server, the next server's bind is not refused
// over it. A listening socket still refuses every such bind.
bool BindServer(SocketHandle socket, std::uint16_t port, bool dualStack) {
    SetFlag(Native(socket), SOL_SOCKET, SO_REUSEADDR, true);
    return BindAny(socket, port, dualStack);
}

// Linux: shutting down a listening socket stops it listening (clients waiting
// to be accepted and later ones are refused) but leaves it bound to the port
// we named. With its SO_REUSEADDR cleared it then refuses the bind of any
// second server, with the flag or without, until we close it. The connection
// keeps its own flag, so once the game is over nothing of it blocks a restart.
SocketHandle StopListening(SocketHandle listener) {
    SetFlag(Native(listener), SOL_SOCKET, SO_REUSEADDR, false);
    shutdown(Native(listener), SHUT_RD);
    return listener;
}

namespace {

bool WaitFor(SocketHandle socket, short events, int milliseconds) {
    pollfd watched{Native(socket), events, 0};
    return poll(&watched, 1, milliseconds) > 0;
}

}  // namespace

bool WaitReadable(SocketHandle socket, int milliseconds) {
    return WaitFor(socket, POLLIN, milliseconds);
}

// A connect that failed also reports itself here, as an error on the socket.
bool WaitWritable(SocketHandle socket, int milliseconds) {
    return WaitFor(socket, POLLOUT, milliseconds);
}

int LastSocketError() {
    return errno;
}

bool IsWouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool IsConnectUnderWay(int error) {
    return error == EINPROGRESS;
}

SocketProblem ClassifySocketError(int error) {
    switch (error) {
        case EADDRINUSE: return SocketProblem::InUse;
        case EACCES:
        case EPERM: return SocketProblem::NotAllowed;
        case ECONNREFUSED: return SocketProblem::Refused;
        case ETIMEDOUT: return SocketProblem::TimedOut;
        case ENETUNREACH:
        case EHOSTUNREACH: return SocketProblem::Unreachable;
        default: return SocketProblem::Other;
    }
}

std::string SocketErrorText(int error) {
    return std::strerror(error);
}
