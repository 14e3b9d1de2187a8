/*
 * Writes a host and port as text, and judges by an address's leading bytes whether to offer it.
 */
#include "net/Endpoints.h"

std::string HostAndPort(const std::string& host, std::uint16_t port) {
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
    // The mask keeps the top three bits: 0x20 to 0x3f pass, 0xfe gives 0xe0 and fails.
    return (bytes[0] & 0xe0) == 0x20;
}
