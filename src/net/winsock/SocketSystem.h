#pragma once

// Winsock as the shared socket calls see it: the system headers, and the few
// types and names in which POSIX and Winsock differ. The build puts this
// folder or posix/ on the net library's path.

#include <climits>
#include <cstddef>

#include <winsock2.h>
#include <ws2tcpip.h>

// A socket is a SOCKET handle; the calls that make one give INVALID_SOCKET
// on failure.
using NativeSocket = SOCKET;
constexpr NativeSocket kNoNativeSocket = INVALID_SOCKET;

using AddressLength = int;

constexpr int kShutdownSend = SD_SEND;

// send and recv take an int length: a longer buffer is sent or received in
// part, as any short send or receive.
inline int TransferLength(std::size_t size) {
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}
