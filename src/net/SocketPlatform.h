#pragma once

// The one place that knows which socket interface the game runs on. The
// endpoints call these functions and nothing else. SocketCalls.cpp implements
// the ones that read the same everywhere; SocketPlatformPosix.cpp and
// SocketPlatformWinsock.cpp implement the rest, each for its platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Wide enough for a Winsock SOCKET and a POSIX descriptor alike.
using SocketHandle = std::uintptr_t;
constexpr SocketHandle kInvalidSocket = static_cast<SocketHandle>(-1);

// An address and port to connect to, IPv4 or IPv6, as the system spells it.
struct SocketAddress {
    alignas(8) unsigned char bytes[128] = {};  // the size of the system's largest address
    int size = 0;
    bool ipv6 = false;
};

// The socket layer (Winsock; POSIX has nothing to start) is started once per
// process, before main, and stopped at its end, in the platform's file: no
// endpoint holds it or gives it back. False when that start failed, and then
// every socket call fails too.
bool SocketLayerReady();

// An IPv4 TCP stream socket whose sends never raise a signal and leave at
// once, unbatched, or kInvalidSocket. Accept's connections are the same.
SocketHandle OpenTcpSocket();
// The same, of the family of `address`.
SocketHandle OpenTcpSocketFor(const SocketAddress& address);
// The server's socket: IPv6 taking IPv4 clients as well (dualStack true)
// where the system allows, else IPv4 alone.
SocketHandle OpenServerSocket(bool& dualStack);
void CloseSocket(SocketHandle socket);
void ShutdownSend(SocketHandle socket);

void SetTimeouts(SocketHandle socket, int milliseconds);
void SetNonBlocking(SocketHandle socket);

// Every address of `host`, IPv6 and IPv4 in the order the system prefers
// them, with the port; none when the name does not resolve. Blocks for as
// long as the system's lookup takes: NameLookup runs it off the window's thread.
std::vector<SocketAddress> ResolveAddresses(const std::string& host, std::uint16_t port);
void SetAddressPort(SocketAddress& address, std::uint16_t port);
// Like ConnectIPv4, on a socket opened for the address's family.
bool ConnectTo(SocketHandle socket, const SocketAddress& address);

// Datagrams to anyone on the local network and answers from anyone, for
// asking who is there (UPnP's discovery): a non-blocking UDP socket on a port
// the system picks; kInvalidSocket when it cannot be made.
SocketHandle OpenDatagramSocket(bool ipv6);
// One datagram to `to`; true when the system took all of it.
bool SendDatagram(SocketHandle socket, const SocketAddress& to, const char* data, std::size_t size);
// One datagram that has come, cut to `size`; negative when none has, with
// LastSocketError() set.
long ReceiveDatagram(SocketHandle socket, char* data, std::size_t size);

// Loopback and test peers' calls, IPv4 alone. Addresses stay in network byte
// order; ports are given in host order.
bool ResolveIPv4(const std::string& host, std::uint32_t& address);
// True for a dotted IPv4 address as inet_pton reads it and inet_ntop writes
// it back, character for character: four decimal octets, no leading zeros.
bool IsCanonicalIPv4(const std::string& text);
// True once connected. On a non-blocking socket, also true while the connect
// is under way: WaitWritable then tells when it ends, and ConnectError how.
bool ConnectIPv4(SocketHandle socket, std::uint32_t address, std::uint16_t port);
// 0 once a connect has succeeded, else the error it ended with.
int ConnectError(SocketHandle socket);
bool BindAnyIPv4(SocketHandle socket, std::uint16_t port);
void Listen(SocketHandle socket, int backlog);
// The port a socket is bound to, as the system gave it (port 0 asked for
// lets the system choose); 0 when it cannot tell.
std::uint16_t BoundPort(SocketHandle socket);
SocketHandle Accept(SocketHandle socket);

// A server's port belongs to one game at a time. Bound this way, no second
// server can take it while this one waits or plays, and a server started once
// the game is over binds it at once, however the old connection is ending.
// The socket is the one OpenServerSocket gave, with its `dualStack`.
bool BindServer(SocketHandle socket, std::uint16_t port, bool dualStack);
// Called on the listening socket once the one client is in: later clients are
// refused at once, yet no other server can bind the port while the game's
// connection is open. Gives back what must be closed with that connection to
// let the port go (kInvalidSocket when nothing is left to close).
SocketHandle StopListening(SocketHandle listener);

// OpenDatagramSocket's socket connected to `to` (so it hears from `to` alone),
// sending from `from` when given; kInvalidSocket when a step fails. It sends
// with SendBytes and reads with ReceiveDatagram.
SocketHandle OpenUdpSocketTo(const SocketAddress& to, const SocketAddress* from);
// The address a connected socket sends from.
bool LocalAddressOf(SocketHandle socket, SocketAddress& address);
// The address's 16 bytes in network order: IPv6, or IPv4 mapped (::ffff:a.b.c.d).
void AddressBytes(const SocketAddress& address, std::uint8_t bytes[16]);

// Both return the byte count, or a negative value with LastSocketError() set.
long SendBytes(SocketHandle socket, const char* data, std::size_t size);
long ReceiveBytes(SocketHandle socket, char* data, std::size_t size);

// Waits up to `milliseconds` until the socket has something to read (for a
// listener: a client to accept), or until it can write (for a connect under
// way: until it ended, either way). False when the time ran out first.
bool WaitReadable(SocketHandle socket, int milliseconds);
bool WaitWritable(SocketHandle socket, int milliseconds);

int LastSocketError();
// What a failed call's error code means to a player; each platform maps its own codes.
enum class SocketProblem {
    Other,
    InUse,        // a bind: the port is another socket's
    NotAllowed,   // a bind: the port is not ours to take (below 1024 without the right)
    Refused,      // a connect: nothing listens there
    TimedOut,     // a connect: no answer
    Unreachable,  // a connect: no route to that network or host
};
SocketProblem ClassifySocketError(int error);
// The system's own words for an error code, on one line.
std::string SocketErrorText(int error);
// True for the "nothing can move right now" code. On POSIX the same code also
// reports an expired time-out on a blocking socket, so only the caller, who
// knows whether its socket blocks, can tell what it means.
bool IsWouldBlock(int error);
// True for the code a non-blocking connect gives while it is under way.
bool IsConnectUnderWay(int error);
