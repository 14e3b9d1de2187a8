// Windows: the unicast addresses of every adapter that is up, from
// GetAdaptersAddresses (iphlpapi); the default gateway from its routing
// table (GetIpForwardTable2).

#include "net/LocalAddresses.h"

#include <cstring>

#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which it needs.
#include <iphlpapi.h>

namespace {

// The buffer Microsoft advises for the first call; the call says when it needs more.
constexpr ULONG kFirstBufferSize = 15000;

}  // namespace

std::vector<LocalAddress> FindLocalAddresses() {
    // Only unicast addresses are walked below, so the other lists are not asked for.
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<unsigned char> buffer(kFirstBufferSize);
    ULONG size = static_cast<ULONG>(buffer.size());
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // A call that finds the buffer too small writes the size it needs into size, and the next
    // round grows the buffer to that. The adapters can change between two calls, so a second
    // overflow is possible; after three the answer is an empty list.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                      &size);
    }
    if (result != NO_ERROR) return {};
    std::vector<RawAddress> found;
    // The records point to one another inside buffer, which must not be resized or released during
    // the walk.
    for (const IP_ADAPTER_ADDRESSES* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* each = adapter->FirstUnicastAddress; each != nullptr;
             each = each->Next) {
            const sockaddr* address = each->Address.lpSockaddr;
            RawAddress raw;
            if (address->sa_family == AF_INET) {
                std::memcpy(raw.bytes, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
            } else if (address->sa_family == AF_INET6) {
                raw.ipv6 = true;
                std::memcpy(raw.bytes, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
            } else {
                continue;
            }
            found.push_back(raw);
        }
    }
    return OfferedAddresses(found);
}

// The default route (prefix length 0) with a next hop, the lowest metric.
bool FindDefaultGateway(bool ipv6, SocketAddress& gateway) {
    gateway = SocketAddress{};
    gateway.ipv6 = ipv6;
    MIB_IPFORWARD_TABLE2* table = nullptr;
    if (GetIpForwardTable2(ipv6 ? AF_INET6 : AF_INET, &table) != NO_ERROR) return false;
    // The largest value means "none found", both in the comparison below and in the final answer.
    ULONG best = ~0ul;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2& row = table->Table[i];
        if (row.DestinationPrefix.PrefixLength != 0 || row.Metric >= best) continue;
        if (ipv6) {
            sockaddr_in6 via = row.NextHop.Ipv6;
            // An unspecified next hop is a route straight onto the link. It is skipped before best
            // changes, so its metric cannot shut out a real gateway.
            if (IN6_IS_ADDR_UNSPECIFIED(&via.sin6_addr)) continue;
            // A link-local gateway needs its interface, since the same address may exist on
            // several links.
            if (IN6_IS_ADDR_LINKLOCAL(&via.sin6_addr)) via.sin6_scope_id = row.InterfaceIndex;
            std::memcpy(gateway.bytes, &via, sizeof via);
            gateway.size = sizeof via;
        } else {
            const sockaddr_in via = row.NextHop.Ipv4;
            if (via.sin_addr.s_addr == 0) continue;
            std::memcpy(gateway.bytes, &via, sizeof via);
            gateway.size = sizeof via;
        }
        // Reached only by a row whose next hop was stored, so best and gateway describe the same
        // route.
        best = row.Metric;
    }
    // The system allocated the table; gateway holds a copy of the address, so it outlasts this.
    FreeMibTable(table);
    return best != ~0ul;
}
