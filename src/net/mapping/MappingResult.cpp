#include "net/mapping/MappingResult.h"

bool operator==(const MappingResult& a, const MappingResult& b) {
    return a.outcome == b.outcome && a.outsideAddress == b.outsideAddress && a.outsidePort == b.outsidePort &&
           a.protocol == b.protocol && a.pinholeOpen == b.pinholeOpen && a.permanent == b.permanent;
}

namespace {

// Reads exactly four decimal octets in canonical form, nothing before or
// after them. A leading zero is refused: "011" is 11 to some readers and 9
// (octal) to others, getaddrinfo among them.
bool ReadOctets(const std::string& address, unsigned octet[4]) {
    if (address.empty() || address.size() > 15) return false;
    int parts = 0;
    unsigned value = 0;
    int digits = 0;
    for (char c : address + ".") {
        if (c >= '0' && c <= '9') {
            if (digits == 1 && value == 0) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (++digits > 3 || value > 255) return false;
        } else if (c == '.') {
            if (digits == 0 || parts == 4) return false;
            octet[parts++] = value;
            value = 0;
            digits = 0;
        } else {
            return false;
        }
    }
    return parts == 4;
}

struct Block {
    unsigned a, b, c;  // the block's first octets
    int bits;          // its prefix length
};

// The ranges no player on the internet can reach the server through.
const Block kNotPublic[] = {
    {0, 0, 0, 8},       {10, 0, 0, 8},     {100, 64, 0, 10}, {127, 0, 0, 8},    {169, 254, 0, 16},
    {172, 16, 0, 12},   {192, 0, 0, 24},   {192, 0, 2, 24},  {192, 168, 0, 16}, {198, 18, 0, 15},
    {198, 51, 100, 24}, {203, 0, 113, 24}, {224, 0, 0, 4},   {240, 0, 0, 4},
};

}  // namespace

std::string CanonicalIPv4(const std::string& address) {
    unsigned o[4];
    if (!ReadOctets(address, o)) return {};
    return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." + std::to_string(o[3]);
}

bool IsPublicIPv4(const std::string& address) {
    unsigned o[4];
    if (!ReadOctets(address, o)) return false;
    const std::uint32_t value = (o[0] << 24) | (o[1] << 16) | (o[2] << 8) | o[3];
    for (const Block& block : kNotPublic) {
        const std::uint32_t start = (block.a << 24) | (block.b << 16) | (block.c << 8);
        const std::uint32_t mask = block.bits == 0 ? 0 : ~std::uint32_t{0} << (32 - block.bits);
        if ((value & mask) == start) return false;
    }
    return true;
}
