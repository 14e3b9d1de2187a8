// Windows sockets, the platform the game first shipped on: what they do
// differently from POSIX. The calls both share are in SocketCalls.cpp.

#include "net/SocketCalls.h"
#include "screen/Words.h"

// Winsock never raises signals, so a vanished peer only fails the send.
const int kSendFlags = 0;

void KeepSendsQuiet(NativeSocket) {}

namespace {

// Winsock 2.2 (name lookups, getaddrinfo, are Winsock 2's), started before
// main and stopped after it: the game's endpoints, its name lookups, the
// router's mapping and miniupnpc all find it up, whichever comes first, and
// an endpoint closed early never takes it from under the others.
class Winsock {
public:
    Winsock() {
        WSADATA data;
        _ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (_ready) WSACleanup();
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
    bool Ready() const { return _ready; }

private:
    bool _ready = false;
};

}  // namespace

// Started by its first caller, which the line below makes the program's
// start-up, before main; a static of another file asking earlier is served too.
bool SocketLayerReady() {
    static const Winsock winsock;
    return winsock.Ready();
}

namespace {
[[maybe_unused]] const bool kStartedBeforeMain = SocketLayerReady();
}  // namespace

void CloseSocket(SocketHandle socket) {
    closesocket(Native(socket));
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

// SO_EXCLUSIVEADDRUSE, set before the bind, keeps the port ours against every
// later bind, with SO_REUSEADDR or without, for as long as this socket or a
// connection it accepted is open; without it, any program binding with
// SO_REUSEADDR could take the port from under a game. Windows documents that
// such a port can stay taken while its last connection finishes a graceful
// close; a client's next message resets that connection as soon as it comes.
bool BindServer(SocketHandle socket, std::uint16_t port, bool dualStack) {
    SetFlag(Native(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, true);
    return BindAny(socket, port, dualStack);
}

// Winsock cannot take a socket out of listening; closing it refuses later
// clients, and the accepted connection keeps the port exclusively ours.
SocketHandle StopListening(SocketHandle listener) {
    closesocket(Native(listener));
    return kInvalidSocket;
}

namespace {

// select, not WSAPoll: WSAPoll did not report a refused connect before
// Windows 10 2004. A game has one socket, far below FD_SETSIZE.
bool WaitFor(SocketHandle socket, bool write, int milliseconds) {
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(Native(socket), &wanted);
    FD_SET(Native(socket), &failed);
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    // A connect that failed shows among the failed sockets, not the writable ones.
    return select(0, write ? nullptr : &wanted, write ? &wanted : nullptr, &failed, &limit) > 0;
}

}  // namespace

bool WaitReadable(SocketHandle socket, int milliseconds) {
    return WaitFor(socket, false, milliseconds);
}

bool WaitWritable(SocketHandle socket, int milliseconds) {
    return WaitFor(socket, true, milliseconds);
}

int LastSocketError() {
    return WSAGetLastError();
}

// A time-out on a blocking socket arrives as WSAETIMEDOUT, never as this.
bool IsWouldBlock(int error) {
    return error == WSAEWOULDBLOCK;
}

bool IsConnectUnderWay(int error) {
    return error == WSAEWOULDBLOCK;
}

SocketProblem ClassifySocketError(int error) {
    switch (error) {
        case WSAEADDRINUSE: return SocketProblem::InUse;
        case WSAEACCES: return SocketProblem::NotAllowed;
        case WSAECONNREFUSED: return SocketProblem::Refused;
        case WSAETIMEDOUT: return SocketProblem::TimedOut;
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH: return SocketProblem::Unreachable;
        default: return SocketProblem::Other;
    }
}

// The system's message in its own language, its line end taken off.
std::string SocketErrorText(int error) {
    char text[256] = {};
    const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string message(text, size);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? SystemErrorText(error) : message;
}
