#pragma once

// This computer's own addresses that a client may use to reach it: its LAN
// IPv4 addresses and its global IPv6 ones (IsOfferedIPv4, IsOfferedIPv6),
// IPv4 first, each once. LocalAddressesPosix.cpp and LocalAddressesWindows.cpp
// ask each system its own way; CMake builds the one that fits.

#include "net/Endpoints.h"
#include "net/SocketPlatform.h"

#include <vector>

std::vector<LocalAddress> FindLocalAddresses();

// The shared end of both: the text of each offered address, IPv4 first,
// without repeats. Each family's bytes in network byte order.
struct RawAddress {
    bool ipv6 = false;
    std::uint8_t bytes[16] = {};
};
std::vector<LocalAddress> OfferedAddresses(const std::vector<RawAddress>& found);

// This computer's default gateway of the family, port 0 (an IPv6 one that is
// link-local with its interface); false when it has none. The router that
// port mapping asks.
bool FindDefaultGateway(bool ipv6, SocketAddress& gateway);
