/*
 * Boils the raw addresses found on this computer down to the list a client may use. Two passes
 * over the same input put IPv4 first; each drops what the filters refuse, makes text of the rest
 * and skips text already listed.
 */
#include "net/LocalAddresses.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string IPv4Text(const std::uint8_t* b) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

}  // namespace

std::vector<LocalAddress> OfferedAddresses(const std::vector<RawAddress>& found) {
    std::vector<LocalAddress> offered;
    for (bool ipv6 : {false, true}) {
        for (const RawAddress& raw : found) {
            if (raw.ipv6 != ipv6) continue;
            LocalAddress address;
            if (ipv6) {
                if (!IsOfferedIPv6(raw.bytes)) continue;
                address.family = LocalAddress::Family::IPv6;
                address.text = IPv6Text(raw.bytes);
            } else {
                // The filter takes an array of exactly four bytes, not the 16 of a RawAddress.
                const std::uint8_t ipv4[4] = {raw.bytes[0], raw.bytes[1], raw.bytes[2], raw.bytes[3]};
                if (!IsOfferedIPv4(ipv4)) continue;
                address.text = IPv4Text(raw.bytes);
            }
            const bool known = std::any_of(offered.begin(), offered.end(),
                                           [&](const LocalAddress& each) { return each.text == address.text; });
            if (!known) offered.push_back(address);
        }
    }
    return offered;
}
