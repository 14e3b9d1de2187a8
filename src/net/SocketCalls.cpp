// The socket calls that read the same on every platform: the BSD interface
// that POSIX and Winsock share. What differs lives in SocketPlatformPosix.cpp
// and SocketPlatformWinsock.cpp.

#include "net/SocketCalls.h"

#include <cstring>

namespace {

// `address` goes in as it is, already in network byte order, while `port` comes in host order and
// is swapped here: port 80 is stored as the bytes 00 50.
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
    // A failed socket or accept gets no options set: those calls would fail too and could
    // overwrite the error code the caller may still read with LastSocketError.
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

SocketHandle OpenTcpSocketFor(const SocketAddress& address) {
    return ReadyToSend(socket(address.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

// Linux takes IPv4 clients on an IPv6 socket unless the system says
// otherwise (bindv6only); Windows never does unless asked. So it is asked
// everywhere, and a system that refuses gets an IPv4 socket.
SocketHandle OpenServerSocket(bool& dualStack) {
    // The IPv6 socket is a trial: it is kept only if it also agrees to take IPv4 clients,
    // otherwise it is closed and an IPv4 one opened.
    const NativeSocket ipv6 = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    if (ipv6 != kNoNativeSocket) {
        int off = 0;
        if (setsockopt(ipv6, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off), sizeof off) == 0) {
            // The caller must hand this same value to BindServer, which picks the address family
            // of the bind by it; a mismatch makes the bind fail.
            dualStack = true;
            return ReadyToSend(ipv6);
        }
        CloseSocket(Handle(ipv6));
    }
    dualStack = false;
    return OpenTcpSocket();
}

// Closes only our sending half: the peer reads what was sent and then the end, while we can still
// receive its last bytes.
void ShutdownSend(SocketHandle socket) {
    shutdown(Native(socket), kShutdownSend);
}

bool ResolveIPv4(const std::string& host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // On failure `address` is left untouched, so it means something only after true.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    // The AF_INET hint makes this cast valid. Only the first address found is used, copied out
    // before the list is freed.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

bool IsCanonicalIPv4(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    char written[INET_ADDRSTRLEN] = "";
    return inet_ntop(AF_INET, &address, written, sizeof written) != nullptr && text == written;
}

SocketHandle OpenDatagramSocket(bool ipv6) {
    const NativeSocket udp = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (udp == kNoNativeSocket) return kInvalidSocket;
    SetNonBlocking(Handle(udp));
    return Handle(udp);
}

bool SendDatagram(SocketHandle socket, const SocketAddress& to, const char* data, std::size_t size) {
    const long sent =
        static_cast<long>(sendto(Native(socket), data, TransferLength(size), 0,
                                 reinterpret_cast<const sockaddr*>(to.bytes), static_cast<AddressLength>(to.size)));
    // The sign is tested first, since a negative result turned unsigned would become a huge count.
    return sent >= 0 && static_cast<std::size_t>(sent) == size;
}

long ReceiveDatagram(SocketHandle socket, char* data, std::size_t size) {
    // The sender's address is not asked for. Zero here is an empty datagram, not the end of a
    // connection as it is with ReceiveBytes.
    return static_cast<long>(recvfrom(Native(socket), data, TransferLength(size), 0, nullptr, nullptr));
}

std::uint16_t BoundPort(SocketHandle socket) {
    // Large enough for either family; which one came back is read from ss_family before the cast.
    sockaddr_storage bound{};
    AddressLength size = sizeof bound;
    if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&bound), &size) != 0) return 0;
    if (bound.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    if (bound.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    return 0;
}

std::vector<SocketAddress> ResolveAddresses(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the list could repeat each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    std::vector<SocketAddress> addresses;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return addresses;
    for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
        const bool known = each->ai_family == AF_INET || each->ai_family == AF_INET6;
        SocketAddress address;
        // Skips families that SocketAddress cannot describe, and any address longer than its 128
        // bytes, which the copy below would overrun.
        if (!known || each->ai_addrlen > sizeof address.bytes) continue;
        // Copied by value, so the results outlive the list freed below.
        std::memcpy(address.bytes, each->ai_addr, each->ai_addrlen);
        address.size = static_cast<int>(each->ai_addrlen);
        address.ipv6 = each->ai_family == AF_INET6;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

// Changes the port alone, so addresses looked up with port 0 can be given the real one later.
void SetAddressPort(SocketAddress& address, std::uint16_t port) {
    if (address.ipv6)
        reinterpret_cast<sockaddr_in6*>(address.bytes)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in*>(address.bytes)->sin_port = htons(port);
}

// The error is read straight after connect, before another socket call can replace it.
bool ConnectTo(SocketHandle socket, const SocketAddress& address) {
    return connect(Native(socket), reinterpret_cast<const sockaddr*>(address.bytes),
                   static_cast<AddressLength>(address.size)) == 0 ||
           IsConnectUnderWay(LastSocketError());
}

bool ConnectIPv4(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in where = IPv4Address(address, port);
    return connect(Native(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 ||
           IsConnectUnderWay(LastSocketError());
}

int ConnectError(SocketHandle socket) {
    int error = 0;
    // Reading SO_ERROR also clears it, so a second call gives 0 even after a failed connect: keep
    // the first answer. It is 0 as well while the connect is under way, so wait for its end first.
    AddressLength size = sizeof error;
    // POSIX takes the value as void*, Winsock as char*.
    if (getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) return -1;
    return error;
}

bool BindAnyIPv4(SocketHandle socket, std::uint16_t port) {
    sockaddr_in where = IPv4Address(htonl(INADDR_ANY), port);
    return bind(Native(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

bool BindAny(SocketHandle socket, std::uint16_t port, bool ipv6) {
    if (!ipv6) return BindAnyIPv4(socket, port);
    sockaddr_in6 where{};
    where.sin6_family = AF_INET6;  // every other byte zero: "::", any address
    where.sin6_port = htons(port);
    return bind(Native(socket), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

void Listen(SocketHandle socket, int backlog) {
    listen(Native(socket), backlog);
}

SocketHandle Accept(SocketHandle socket) {
    // The connection gets its own send options here, whatever it inherits from the listener. A
    // failed accept gives kInvalidSocket, on which Servidor::WaitForClient waits again.
    return ReadyToSend(accept(Native(socket), nullptr, nullptr));
}

long SendBytes(SocketHandle socket, const char* data, std::size_t size) {
    // May take fewer bytes than asked: the count returned tells the caller where to go on.
    return static_cast<long>(send(Native(socket), data, TransferLength(size), kSendFlags));
}

long ReceiveBytes(SocketHandle socket, char* data, std::size_t size) {
    // Zero, for a non-zero `size`, means the peer has closed its sending side.
    return static_cast<long>(recv(Native(socket), data, TransferLength(size), 0));
}

// `from` must be of the same family as `to`. It is bound before the connect, which would otherwise
// choose the local address itself.
SocketHandle OpenUdpSocketTo(const SocketAddress& to, const SocketAddress* from) {
    const SocketHandle socket = OpenDatagramSocket(to.ipv6);
    if (socket == kInvalidSocket) return kInvalidSocket;
    const NativeSocket udp = Native(socket);
    const bool bound =
        !from || bind(udp, reinterpret_cast<const sockaddr*>(from->bytes), static_cast<AddressLength>(from->size)) == 0;
    // Connecting a datagram socket only sets its peer: it never waits.
    if (!bound || connect(udp, reinterpret_cast<const sockaddr*>(to.bytes), static_cast<AddressLength>(to.size)) != 0) {
        CloseSocket(socket);
        return kInvalidSocket;
    }
    return socket;
}

bool LocalAddressOf(SocketHandle socket, SocketAddress& address) {
    // Goes in as the room available, 128 bytes, and comes back as the length of the address
    // written.
    AddressLength size = sizeof address.bytes;
    if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(address.bytes), &size) != 0) return false;
    address.size = static_cast<int>(size);
    address.ipv6 = reinterpret_cast<const sockaddr*>(address.bytes)->sa_family == AF_INET6;
    return true;
}

void AddressBytes(const SocketAddress& address, std::uint8_t bytes[16]) {
    std::memset(bytes, 0, 16);
    if (address.ipv6) {
        std::memcpy(bytes, &reinterpret_cast<const sockaddr_in6*>(address.bytes)->sin6_addr, 16);
    } else {
        bytes[10] = 0xff;
        bytes[11] = 0xff;
        std::memcpy(bytes + 12, &reinterpret_cast<const sockaddr_in*>(address.bytes)->sin_addr, 4);
    }
}
