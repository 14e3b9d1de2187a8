#pragma once

// Where a client can find this server: the computer's own addresses, the
// router's public one when it mapped the game's port, and the join link made
// of either. The waiting screen shows them; the router's mapping fills in the
// public one.

#include <cstdint>
#include <string>

// The router's outside address and the outside port it gave the game, which
// may differ from the port the server listens on.
struct PublicEndpoint {
    std::string address;
    std::uint16_t port = 0;
};

// One of this computer's addresses that a client may use, as numeric text.
struct LocalAddress {
    enum class Family { IPv4, IPv6 };
    Family family = Family::IPv4;
    std::string text;
};

// "HOST:PORT", with an IPv6 address (any host with a colon) in brackets.
std::string HostAndPort(const std::string& host, std::uint16_t port);
// "kestrova://HOST:PORT": what a client is started with to join.
std::string JoinLink(const std::string& host, std::uint16_t port);

// Whether an address, in network byte order, is one a player elsewhere can
// use: an IPv4 address other than "this host", loopback, link-local and
// multicast (private ones serve the LAN); an IPv6 address among the global
// unicast ones (2000::/3).
bool IsOfferedIPv4(const std::uint8_t (&bytes)[4]);
bool IsOfferedIPv6(const std::uint8_t (&bytes)[16]);

// An IPv6 address's 16 bytes, in network byte order, as text in its shortest
// form (RFC 5952): lower-case hex groups without leading zeros, the longest
// run of two or more zero groups (the first of equals) as "::".
std::string IPv6Text(const std::uint8_t* bytes);
