#include "net/Connection.h"

#include <chrono>
#include <cstring>

namespace {

// A non-blocking connection saying "nothing yet" is the client's normal frame.
// A blocking one only says it when its 5-second time-out ran out, and then the
// peer has gone silent: that ends the connection like any other error.
bool IsLoss(int error, Blocking blocking) {
    return blocking == Blocking::Yes || !IsWouldBlock(error);
}

}  // namespace

SocketHandle OpenEndpointSocket(const char* startFailure, bool (*ready)(), const std::function<SocketHandle()>& open) {
    if (!ready()) {
        // Out at once, like the settings diagnostics: the program goes on to
        // wait out its notice, and may be ended meanwhile.
        PrintDiagnostic(startFailure);
        return kInvalidSocket;
    }
    SocketHandle socket = open();
    if (socket != kInvalidSocket) SetTimeouts(socket, kTimeoutMilliseconds);
    return socket;
}

void CloseEndpoint(SocketHandle& socket) {
    if (socket == kInvalidSocket) return;
    ShutdownSend(socket);
    CloseSocket(socket);
    socket = kInvalidSocket;
}

bool ReopenFor(SocketHandle& socket, const SocketAddress& address) {
    if (socket == kInvalidSocket) return false;
    CloseSocket(socket);
    socket = OpenTcpSocketFor(address);
    if (socket == kInvalidSocket) return false;
    SetTimeouts(socket, kTimeoutMilliseconds);
    SetNonBlocking(socket);
    return true;
}

std::uint16_t PortNumber(int setting) {
    return static_cast<std::uint16_t>(setting);
}

int SendText(SocketHandle& socket, const char* text, Blocking blocking) {
    if (socket == kInvalidSocket) return -1;
    // One send: whatever the system does not take now is dropped, not retried.
    if (SendBytes(socket, text, std::strlen(text)) < 0 && IsLoss(LastSocketError(), blocking)) {
        CloseEndpoint(socket);
        return -1;
    }
    return 0;
}

Waited WaitInSlices(SocketHandle socket, Direction direction, int limitMilliseconds, const KeepWaiting& keepWaiting) {
    const WaitSlice slice = [socket, direction](int milliseconds) {
        return direction == Direction::Read ? WaitReadable(socket, milliseconds) : WaitWritable(socket, milliseconds);
    };
    return SlicedWait(limitMilliseconds, slice, keepWaiting);
}

std::string ReceiveText(SocketHandle& socket, Blocking blocking, const KeepWaiting& keepWaiting) {
    if (socket == kInvalidSocket) return {};
    if (blocking == Blocking::Yes) {
        switch (WaitInSlices(socket, Direction::Read, kTimeoutMilliseconds, keepWaiting)) {
            case Waited::Ready: break;
            case Waited::Left: return {};
            case Waited::TimedOut: CloseEndpoint(socket); return {};
        }
    }
    // One byte more than is ever received, so a full buffer still ends in zero.
    char buffer[kReceiveSize + 1] = {};
    if (ReceiveBytes(socket, buffer, kReceiveSize) < 0 && IsLoss(LastSocketError(), blocking)) CloseEndpoint(socket);
    // The messages are C strings: anything after a zero byte is dropped.
    return std::string(buffer);
}

void CloseOnceDrained(SocketHandle& socket, int limitMilliseconds, const KeepWaiting& keepWaiting) {
    if (socket == kInvalidSocket) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMilliseconds);
    char dropped[kReceiveSize];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        if (WaitInSlices(socket, Direction::Read, static_cast<int>(left), keepWaiting) != Waited::Ready) break;
        // 0 is the peer's close; an error (a reset) ends it too.
        if (ReceiveBytes(socket, dropped, sizeof dropped) <= 0) break;
    }
    CloseEndpoint(socket);
}
