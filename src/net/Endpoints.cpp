/*
 * Turns addresses into the text players read and pass on, and judges from an address's raw bytes
 * whether it is worth offering. Nothing here keeps state; JoinLink puts its scheme before what
 * HostAndPort gives, so links and plain text share one bracket rule.
 */
#include "net/Endpoints.h"

std::string HostAndPort(const std::string& host, std::uint16_t port) {
    // Without brackets the port would read as one more group: "::1" with 5000 becomes
    // "[::1]:5000".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string JoinLink(const std::string& host, std::uint16_t port) {
    return "kestrova://" + HostAndPort(host, port);
}

bool IsOfferedIPv4(const std::uint8_t (&bytes)[4]) {
    const bool thisHost = bytes[0] == 0;
    const bool loopback = bytes[0] == 127;
    const bool linkLocal = bytes[0] == 169 && bytes[1] == 254;
    const bool multicastOrReserved = bytes[0] >= 224;
    return !thisHost && !loopback && !linkLocal && !multicastOrReserved;
}

bool IsOfferedIPv6(const std::uint8_t (&bytes)[16]) {
    // The top three bits must be 001, a first byte from 0x20 to 0x3f: fe80::1 fails, as 0xfe gives
    // 0xe0.
    return (bytes[0] & 0xe0) == 0x20;
}

std::string IPv6Text(const std::uint8_t* bytes) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = static_cast<unsigned>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    int bestStart = -1;
    // Starting at 1 keeps a lone zero group from winning.
    int bestLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (groups[i] >> shift) & 15;
            if (leading && digit == 0 && shift != 0) continue;
            leading = false;
            text += kHex[digit];
        }
    }
    return text;
}
