#pragma once

// Inside the socket layer: what the calls shared by every platform
// (SocketCalls.cpp) and each platform's own file need from one another. The
// platform's system header comes from posix/ or winsock/, whichever the build
// put on the net library's path.

#include "SocketSystem.h"
#include "net/SocketPlatform.h"

inline NativeSocket Native(SocketHandle socket) {
    return static_cast<NativeSocket>(socket);
}

inline SocketHandle Handle(NativeSocket socket) {
    return socket == kNoNativeSocket ? kInvalidSocket : static_cast<SocketHandle>(socket);
}

// Binds to every address of the socket's family: "::" (IPv4's as well on a
// dual-stack socket) or 0.0.0.0.
bool BindAny(SocketHandle socket, std::uint16_t port, bool ipv6);

// For the on/off options, which both platforms take as an int.
void SetFlag(NativeSocket socket, int level, int option, bool on);

// Each platform file defines these two. What every send passes to the system:
extern const int kSendFlags;
// Called on every socket we open or accept, before its first send.
void KeepSendsQuiet(NativeSocket socket);
