#include "net/mapping/PcpWire.h"

#include "net/Endpoints.h"

#include <cstring>

namespace {

constexpr std::uint8_t kPcpVersion = 2;
constexpr std::uint8_t kNatPmpVersion = 0;
constexpr std::uint8_t kPcpMap = 1;
constexpr std::uint8_t kNatPmpAddress = 0;
constexpr std::uint8_t kNatPmpMapTcp = 2;
constexpr std::uint8_t kReply = 0x80;  // the R bit: a reply to the opcode below it
constexpr std::uint8_t kTcp = 6;
constexpr std::size_t kPcpMapSize = 60;  // the 24-byte header and MAP's 36
constexpr std::size_t kPcpHeaderSize = 24;
constexpr std::size_t kPcpMaxSize = 1100;
constexpr std::size_t kNatPmpErrorSize = 8;
constexpr std::size_t kNatPmpAddressSize = 12;
constexpr std::size_t kNatPmpMapSize = 16;
constexpr std::uint8_t kUnsupportedVersion = 1;  // both protocols' code

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value >> 16));
    Put16(out, static_cast<std::uint16_t>(value));
}

std::uint16_t Get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

std::uint32_t Get32(const std::uint8_t* at) {
    return (static_cast<std::uint32_t>(Get16(at)) << 16) | Get16(at + 2);
}

template <std::size_t N>
void PutBytes(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, N>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// PCP's result codes (RFC 6887, 7.4) as the game reads them.
RouterReply::Verdict PcpVerdict(std::uint8_t result) {
    switch (result) {
        case 0: return RouterReply::Granted;
        case kUnsupportedVersion: return RouterReply::OldVersion;
        case 7:
            return RouterReply::NoOutside;  // NETWORK_FAILURE
        // NOT_AUTHORIZED, NO_RESOURCES, UNSUPP_PROTOCOL, USER_EX_QUOTA,
        // CANNOT_PROVIDE_EXTERNAL, a request it could not read, and every
        // code it may add: no mapping.
        default: return RouterReply::Refused;
    }
}

// NAT-PMP's (RFC 6886, 3.5).
RouterReply::Verdict NatPmpVerdict(std::uint16_t result) {
    switch (result) {
        case 0: return RouterReply::Granted;
        case kUnsupportedVersion: return RouterReply::OldVersion;
        case 3: return RouterReply::NoOutside;  // network failure
        default: return RouterReply::Refused;
    }
}

// A NAT-PMP router's answer to a request of another version: version 0,
// the request's opcode with the R bit, "unsupported version", the epoch.
bool IsNatPmpOldVersion(const std::uint8_t* data, std::size_t size, std::uint8_t opcode) {
    return size >= kNatPmpErrorSize && size <= kNatPmpMapSize && data[0] == kNatPmpVersion &&
           data[1] == (kReply | opcode) && Get16(data + 2) == kUnsupportedVersion;
}

// The NAT-PMP reply header to `opcode`, `size` bytes long when it grants or
// refuses; "unsupported version" may come as the bare header.
std::optional<RouterReply> NatPmpHeader(const std::uint8_t* data, std::size_t size, std::uint8_t opcode,
                                        std::size_t full) {
    if (size < kNatPmpErrorSize || data[0] != kNatPmpVersion || data[1] != (kReply | opcode)) return std::nullopt;
    RouterReply reply;
    reply.verdict = NatPmpVerdict(Get16(data + 2));
    reply.epoch = Get32(data + 4);
    const bool bare = reply.verdict == RouterReply::OldVersion && size == kNatPmpErrorSize;
    if (size != full && !bare) return std::nullopt;
    return reply;
}

}  // namespace

WireAddress NoAddress(bool ipv6) {
    const std::uint8_t zero[4] = {};
    return ipv6 ? WireAddress{} : MappedIPv4(zero);
}

WireAddress MappedIPv4(const std::uint8_t bytes[4]) {
    WireAddress address{};
    address[10] = 0xff;
    address[11] = 0xff;
    std::memcpy(address.data() + 12, bytes, 4);
    return address;
}

bool IsMappedIPv4(const WireAddress& address) {
    for (int i = 0; i < 10; ++i) {
        if (address[i] != 0) return false;
    }
    return address[10] == 0xff && address[11] == 0xff;
}

std::string AddressText(const WireAddress& address) {
    if (IsMappedIPv4(address)) {
        return std::to_string(address[12]) + "." + std::to_string(address[13]) + "." + std::to_string(address[14]) +
               "." + std::to_string(address[15]);
    }
    return IPv6Text(address.data());
}

std::vector<std::uint8_t> EncodePcpMap(const PcpMapRequest& request) {
    std::vector<std::uint8_t> out{kPcpVersion, kPcpMap, 0, 0};
    Put32(out, request.lifetime);
    PutBytes(out, request.client);
    PutBytes(out, request.nonce);
    out.insert(out.end(), {kTcp, 0, 0, 0});
    Put16(out, request.port);
    Put16(out, request.suggestedPort);
    PutBytes(out, request.suggestedAddress);
    return out;
}

std::vector<std::uint8_t> EncodeNatPmpAddressRequest() {
    return {kNatPmpVersion, kNatPmpAddress};
}

std::vector<std::uint8_t> EncodeNatPmpMap(std::uint16_t port, std::uint16_t suggestedPort, std::uint32_t lifetime) {
    std::vector<std::uint8_t> out{kNatPmpVersion, kNatPmpMapTcp, 0, 0};
    Put16(out, port);
    Put16(out, suggestedPort);
    Put32(out, lifetime);
    return out;
}

std::optional<RouterReply> DecodePcpMap(const std::uint8_t* data, std::size_t size, const PcpMapRequest& asked) {
    if (IsNatPmpOldVersion(data, size, kPcpMap)) {
        RouterReply reply;
        reply.verdict = RouterReply::OldVersion;
        reply.epoch = Get32(data + 4);
        return reply;
    }
    // A PCP reply is a whole number of 32-bit words, at most 1100 bytes.
    if (size < kPcpHeaderSize || size > kPcpMaxSize || size % 4 != 0) return std::nullopt;
    if (data[1] != (kReply | kPcpMap)) return std::nullopt;
    RouterReply reply;
    reply.verdict = PcpVerdict(data[3]);
    reply.lifetime = Get32(data + 4);
    reply.epoch = Get32(data + 8);
    // A router of another version says so in its header alone.
    if (reply.verdict == RouterReply::OldVersion) return reply;
    if (data[0] != kPcpVersion || size < kPcpMapSize) return std::nullopt;
    const std::uint8_t* map = data + kPcpHeaderSize;
    if (std::memcmp(map, asked.nonce.data(), asked.nonce.size()) != 0 || map[12] != kTcp ||
        Get16(map + 16) != asked.port) {
        return std::nullopt;
    }
    reply.outsidePort = Get16(map + 18);
    std::memcpy(reply.outsideAddress.data(), map + 20, reply.outsideAddress.size());
    // An outside address of the other family than the one asked cannot be read.
    if (reply.verdict == RouterReply::Granted && IsMappedIPv4(reply.outsideAddress) != IsMappedIPv4(asked.client)) {
        return std::nullopt;
    }
    return reply;
}

std::optional<RouterReply> DecodeNatPmpAddress(const std::uint8_t* data, std::size_t size) {
    std::optional<RouterReply> reply = NatPmpHeader(data, size, kNatPmpAddress, kNatPmpAddressSize);
    if (reply && size == kNatPmpAddressSize) reply->outsideAddress = MappedIPv4(data + 8);
    return reply;
}

std::optional<RouterReply> DecodeNatPmpMap(const std::uint8_t* data, std::size_t size, std::uint16_t port) {
    std::optional<RouterReply> reply = NatPmpHeader(data, size, kNatPmpMapTcp, kNatPmpMapSize);
    if (!reply || size != kNatPmpMapSize) return reply;
    if (Get16(data + 8) != port) return std::nullopt;
    reply->outsidePort = Get16(data + 10);
    reply->lifetime = Get32(data + 12);
    return reply;
}
