#pragma once

// POSIX sockets (Linux, macOS) as the shared socket calls see them: the
// system headers, and the few types and names in which POSIX and Winsock
// differ. The build puts this folder or winsock/ on the net library's path.

#include <cerrno>
#include <cstddef>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// A socket is a file descriptor; the calls that make one give -1 on failure.
using NativeSocket = int;
constexpr NativeSocket kNoNativeSocket = -1;

using AddressLength = socklen_t;

constexpr int kShutdownSend = SHUT_WR;

// send and recv take any length.
inline std::size_t TransferLength(std::size_t size) {
    return size;
}
