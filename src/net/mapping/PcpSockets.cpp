// PCP's machine on the system's sockets: a UDP socket connected to the
// default gateway's port 5351, so it hears the gateway alone, and that never
// blocks. The socket layer (src/net/SocketPlatform.h) does the system's part.
#include "net/LocalAddresses.h"
#include "net/SocketPlatform.h"
#include "net/mapping/PcpMapping.h"

#include <cstdint>
#include <new>

namespace {

// Larger than any PCP reply (1100 bytes): a longer datagram is read cut short
// and refused for its length.
constexpr std::size_t kReadSize = 2048;

void* Open(bool ipv6, const std::string& from) {
    SocketAddress gateway;
    if (!FindDefaultGateway(ipv6, gateway)) return nullptr;
    SetAddressPort(gateway, kPcpServerPort);
    SocketAddress source;
    if (!from.empty()) {
        const std::vector<SocketAddress> found = ResolveAddresses(from, 0);
        if (found.empty() || found.front().ipv6 != ipv6) return nullptr;
        source = found.front();
    }
    const SocketHandle socket = OpenUdpSocketTo(gateway, from.empty() ? nullptr : &source);
    if (socket == kInvalidSocket) return nullptr;
    SocketHandle* held = new (std::nothrow) SocketHandle(socket);
    if (!held) CloseSocket(socket);
    return held;
}

SocketHandle Handle(void* socket) {
    return *static_cast<SocketHandle*>(socket);
}

void Close(void* socket) {
    CloseSocket(Handle(socket));
    delete static_cast<SocketHandle*>(socket);
}

bool Local(void* socket, WireAddress& address) {
    SocketAddress local;
    if (!LocalAddressOf(Handle(socket), local)) return false;
    AddressBytes(local, address.data());
    return true;
}

bool Send(void* socket, const std::vector<std::uint8_t>& bytes) {
    return SendBytes(Handle(socket), reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
           static_cast<long>(bytes.size());
}

PcpCalls::Received Receive(void* socket, std::vector<std::uint8_t>& bytes) {
    bytes.resize(kReadSize);
    const long got = ReceiveDatagram(Handle(socket), reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (got < 0) return IsWouldBlock(LastSocketError()) ? PcpCalls::Nothing : PcpCalls::Gone;
    bytes.resize(static_cast<std::size_t>(got));
    return PcpCalls::Datagram;
}

}  // namespace

PcpCalls SystemPcpCalls() {
    return PcpCalls{Open, Close, Local, Send, Receive};
}
