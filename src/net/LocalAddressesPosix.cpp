// Linux and macOS: the addresses of every interface that is up, from getifaddrs;
// the default gateway from Linux's routing tables in /proc (macOS: none found).

#include "net/LocalAddresses.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::vector<LocalAddress> FindLocalAddresses() {
    std::vector<RawAddress> found;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return {};
    for (const ifaddrs* each = interfaces; each != nullptr; each = each->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before its
        // family is read.
        if (each->ifa_addr == nullptr || (each->ifa_flags & IFF_UP) == 0) continue;
        RawAddress raw;
        if (each->ifa_addr->sa_family == AF_INET) {
            // The system keeps the address in network byte order already, so its bytes are copied
            // as they lie.
            std::memcpy(raw.bytes, &reinterpret_cast<const sockaddr_in*>(each->ifa_addr)->sin_addr, 4);
        } else if (each->ifa_addr->sa_family == AF_INET6) {
            raw.ipv6 = true;
            std::memcpy(raw.bytes, &reinterpret_cast<const sockaddr_in6*>(each->ifa_addr)->sin6_addr, 16);
        } else {
            continue;
        }
        found.push_back(raw);
    }
    // The list is this function's to free; found holds copies, so nothing below still points into
    // it.
    freeifaddrs(interfaces);
    return OfferedAddresses(found);
}

namespace {

constexpr unsigned kGatewayRoute = 0x2;  // RTF_GATEWAY

// /proc/net/route: one route a line, its addresses as the hex of the
// in-memory 32-bit word. The default route with a gateway, the lowest metric.
bool FindIPv4Gateway(sockaddr_in& gateway) {
    // Where the file does not exist, every read fails, best keeps its first value and the answer
    // is false.
    std::ifstream table("/proc/net/route");
    std::string line;
    std::getline(table, line);  // the column names
    // The largest value stands for "no route yet": a lower metric replaces it, and finding it
    // still there at the end means no gateway.
    unsigned long best = ~0ul;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned destination = 0, via = 0, flags = 0, count = 0, use = 0, metric = 0, mask = 0;
        // The base changes along the line: addresses, flags and mask are hex, the counters and the
        // metric decimal. Read as hex, a metric of 100 would count as 256.
        fields >> name >> std::hex >> destination >> via >> flags >> std::dec >> count >> use >> metric >> std::hex >>
            mask;
        // Destination and mask both zero match every address. On equal metrics the earlier line
        // stays.
        if (!fields || destination != 0 || mask != 0 || (flags & kGatewayRoute) == 0 || metric >= best) continue;
        best = metric;
        gateway = sockaddr_in{};
        gateway.sin_family = AF_INET;
        std::memcpy(&gateway.sin_addr, &via, 4);
    }
    return best != ~0ul;
}

bool ReadHexBytes(const std::string& hex, std::uint8_t* bytes, std::size_t count) {
    // The exact length keeps every two-digit read below inside the string.
    if (hex.size() != count * 2) return false;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return false;
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

// /proc/net/ipv6_route: destination, its prefix length, source, its length,
// next hop, metric, three counters, interface. The default route (::/0) with a
// next hop, the lowest metric.
bool FindIPv6Gateway(sockaddr_in6& gateway) {
    std::ifstream table("/proc/net/ipv6_route");
    std::string line;
    unsigned long best = ~0ul;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string destination, length, source, sourceLength, via, metric, count, use, flags, name;
        fields >> destination >> length >> source >> sourceLength >> via >> metric >> count >> use >> flags >> name;
        sockaddr_in6 found{};
        found.sin6_family = AF_INET6;
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&found.sin6_addr);
        // The order matters: ReadHexBytes fills found's address, which the last test then reads.
        // An all-zero next hop is a route without a gateway.
        if (!fields || length != "00" || !ReadHexBytes(via, bytes, 16) || IN6_IS_ADDR_UNSPECIFIED(&found.sin6_addr))
            continue;
        const unsigned long cost = std::strtoul(metric.c_str(), nullptr, 16);
        if (cost >= best) continue;
        best = cost;
        // The same link-local address may exist on several links, so it can only be reached
        // together with its interface.
        if (IN6_IS_ADDR_LINKLOCAL(&found.sin6_addr)) found.sin6_scope_id = if_nametoindex(name.c_str());
        gateway = found;
    }
    return best != ~0ul;
}

}  // namespace

bool FindDefaultGateway(bool ipv6, SocketAddress& gateway) {
    // Cleared first, so a false answer leaves no earlier gateway behind, only the family.
    gateway = SocketAddress{};
    gateway.ipv6 = ipv6;
    if (ipv6) {
        sockaddr_in6 found{};
        if (!FindIPv6Gateway(found)) return false;
        std::memcpy(gateway.bytes, &found, sizeof found);
        gateway.size = sizeof found;
    } else {
        sockaddr_in found{};
        if (!FindIPv4Gateway(found)) return false;
        std::memcpy(gateway.bytes, &found, sizeof found);
        gateway.size = sizeof found;
    }
    return true;
}
