// Linux and macOS: the addresses of every interface that is up, from getifaddrs.

#include "net/LocalAddresses.h"

#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::vector<LocalAddress> FindLocalAddresses() {
    std::vector<RawAddress> found;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return {};
    for (const ifaddrs* each = interfaces; each != nullptr; each = each->ifa_next) {
        // An interface without an address has a null ifa_addr, so this test must come before
        // sa_family is read.
        if (each->ifa_addr == nullptr || (each->ifa_flags & IFF_UP) == 0) continue;
        RawAddress raw;
        if (each->ifa_addr->sa_family == AF_INET) {
            // sin_addr is already in network byte order, as RawAddress wants it; the other twelve
            // bytes stay zero.
            std::memcpy(raw.bytes, &reinterpret_cast<const sockaddr_in*>(each->ifa_addr)->sin_addr, 4);
        } else if (each->ifa_addr->sa_family == AF_INET6) {
            raw.ipv6 = true;
            std::memcpy(raw.bytes, &reinterpret_cast<const sockaddr_in6*>(each->ifa_addr)->sin6_addr, 16);
        } else {
            continue;
        }
        found.push_back(raw);
    }
    // The list is freed only here, after the loop; found holds copies of the bytes, so nothing
    // points into it.
    freeifaddrs(interfaces);
    return OfferedAddresses(found);
}
