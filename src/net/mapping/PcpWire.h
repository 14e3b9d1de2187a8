#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The bytes of PCP (RFC 6887) and of NAT-PMP (RFC 6886), the protocol PCP
// grew from, both on the router's UDP port 5351. Pure functions: bytes in,
// values out, no sockets. A reply is read only as the answer to one question;
// anything else it might be (too short, too long, another version, opcode,
// nonce or port) is no answer at all.

constexpr std::uint16_t kPcpServerPort = 5351;

// An address as both protocols carry it: 16 bytes, IPv6, or IPv4 mapped
// into IPv6 (::ffff:a.b.c.d).
using WireAddress = std::array<std::uint8_t, 16>;
// PCP's mapping nonce: the router takes a renewal or a deletion only with it.
using PcpNonce = std::array<std::uint8_t, 12>;

// ::ffff:0.0.0.0 for IPv4, :: for IPv6: "no address suggested".
WireAddress NoAddress(bool ipv6);
// The IPv4 address's bytes, mapped into IPv6.
WireAddress MappedIPv4(const std::uint8_t bytes[4]);
bool IsMappedIPv4(const WireAddress& address);
// The canonical text of the address, written from its bytes: dotted decimal
// for IPv4 (mapped), RFC 5952 for IPv6 (lower case, the longest run of
// zero groups, the first of equals, shortened to "::").
std::string AddressText(const WireAddress& address);

// A PCP MAP request for TCP.
struct PcpMapRequest {
    PcpNonce nonce{};
    WireAddress client{};    // the address the request leaves from
    std::uint16_t port = 0;  // the game's port on this computer: never 0
    std::uint16_t suggestedPort = 0;
    WireAddress suggestedAddress{};  // NoAddress: none
    std::uint32_t lifetime = 0;      // 0 takes the mapping away
};

std::vector<std::uint8_t> EncodePcpMap(const PcpMapRequest& request);
std::vector<std::uint8_t> EncodeNatPmpAddressRequest();
// NAT-PMP's TCP mapping request; a lifetime of 0 takes it away.
std::vector<std::uint8_t> EncodeNatPmpMap(std::uint16_t port, std::uint16_t suggestedPort, std::uint32_t lifetime);

// What a reply that answers the question says.
struct RouterReply {
    enum Verdict {
        Granted,     // result 0
        OldVersion,  // the router does not speak PCP (or not this version): ask NAT-PMP
        Refused,     // the router said no
        NoOutside,   // the router has no outside address of its own (network failure)
    } verdict = Refused;
    std::uint32_t epoch = 0;     // the router's seconds since its start
    std::uint32_t lifetime = 0;  // the lease granted (mapping replies)
    std::uint16_t outsidePort = 0;
    WireAddress outsideAddress{};  // PCP MAP and NAT-PMP address replies
};

// The reply to `asked`, or nothing when the bytes are not its answer. A
// NAT-PMP router's "unsupported version" to the PCP request is its answer too.
std::optional<RouterReply> DecodePcpMap(const std::uint8_t* data, std::size_t size, const PcpMapRequest& asked);
std::optional<RouterReply> DecodeNatPmpAddress(const std::uint8_t* data, std::size_t size);
std::optional<RouterReply> DecodeNatPmpMap(const std::uint8_t* data, std::size_t size, std::uint16_t port);
