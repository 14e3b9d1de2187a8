// Windows: the unicast addresses of every adapter that is up, from
// GetAdaptersAddresses (iphlpapi).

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
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<unsigned char> buffer(kFirstBufferSize);
    ULONG size = static_cast<ULONG>(buffer.size());
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // Starting result as an overflow lets the first pass run. When the buffer is too small, the
    // call writes the size it needs into size, and the next pass grows the buffer to that: 15000
    // bytes first, then, say, 20000. Adapters can appear between two calls, so even the reported
    // size may fall short; three tries bound the loop.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                      &size);
    }
    // Reached with an overflow too, when the third try was still too small; the caller then gets
    // an empty list.
    if (result != NO_ERROR) return {};
    std::vector<RawAddress> found;
    // Every node and socket address in this list lies inside buffer, which must be neither resized
    // nor destroyed during the walk.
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
