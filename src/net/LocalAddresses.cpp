/*
 * Makes the list of addresses offered to clients out of the raw ones found. OfferedAddresses drops
 * those that IsOfferedIPv4 or IsOfferedIPv6 turns down, writes the others as text and leaves out
 * repeats.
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

// The shortest form (RFC 5952): lower-case hex groups without leading
// zeros, the longest run of two or more zero groups (the first of equals) as "::".
std::string IPv6Text(const std::uint8_t* b) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = static_cast<unsigned>(b[2 * i] << 8 | b[2 * i + 1]);
    int bestStart = -1;
    // Starting from 1 leaves a lone zero group as "0"; the strict comparison below keeps the first
    // of equal runs, so 2001:db8:0:0:1:0:0:1 becomes "2001:db8::1:0:0:1".
    int bestLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        // `j` equals `i` when the group is not zero; without the extra step the loop would never
        // move on.
        i = j == i ? i + 1 : j;
    }
    std::string text;
    char group[8];
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            // One less than the run, as the loop's own ++i adds the last.
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        std::snprintf(group, sizeof group, "%x", groups[i]);
        text += group;
    }
    return text;
}

}  // namespace

std::vector<LocalAddress> OfferedAddresses(const std::vector<RawAddress>& found) {
    std::vector<LocalAddress> offered;
    // IPv4 goes first, so the front address, which BuildWaitingLines may put in the link, is IPv4
    // whenever one is offered.
    for (bool ipv6 : {false, true}) {
        for (const RawAddress& raw : found) {
            if (raw.ipv6 != ipv6) continue;
            LocalAddress address;
            if (ipv6) {
                if (!IsOfferedIPv6(raw.bytes)) continue;
                address.family = LocalAddress::Family::IPv6;
                address.text = IPv6Text(raw.bytes);
            } else {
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
