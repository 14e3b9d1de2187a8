// PCP's and NAT-PMP's bytes: each request as a router reads it, and each
// reply believed only as the answer to the question asked.

#include "net/mapping/PcpWire.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Compares encoded requests with bytes written out by hand, then gives the decoders tables of
// replies, good and damaged. Request() is the question and PcpReply() the answer that fits it;
// With, Cut and Join change that answer in one respect, so a rejected row points at one check. A
// decoder returns an empty optional for bytes that do not answer the question, and a verdict for
// those that do, refusals included. No socket or clock takes part.
const uint8_t kHome[4] = {192, 168, 77, 10};

// Gives equal fields on every call with the same lifetime, so a reply built apart from it can
// still match. The nonce runs from 0xa0 to 0xa0 + 11 = 0xab and must stay equal to kNonce, or the
// replies meant to be accepted are rejected.
PcpMapRequest Request(uint32_t lifetime = 3600) {
    PcpMapRequest request;
    for (int i = 0; i < 12; ++i) request.nonce[i] = static_cast<uint8_t>(0xa0 + i);
    request.client = MappedIPv4(kHome);
    request.port = 5000;
    request.suggestedPort = 5000;
    request.suggestedAddress = NoAddress(false);
    request.lifetime = lifetime;
    return request;
}

const Bytes kNonce{0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab};
// An IPv4 address travels in PCP's 16-byte field as ten zero bytes, two of 0xff, then the four
// octets.
const Bytes kMappedHome{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 168, 77, 10};
const Bytes kMappedOutside{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 11, 22, 33, 2};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(PcpWire, MapRequest) {
    const Bytes expected = Join({{2, 1, 0, 0, 0, 0, 0x0e, 0x10},
                                 kMappedHome,
                                 kNonce,
                                 {6, 0, 0, 0, 0x13, 0x88, 0x13, 0x88},
                                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0}});
    EXPECT_EQ(expected, EncodePcpMap(Request()));
}

TEST(PcpWire, NatPmpRequests) {
    EXPECT_EQ((Bytes{0, 0}), EncodeNatPmpAddressRequest());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. 0x9c40 is the suggested outside port, 40000.
    EXPECT_EQ((Bytes{0, 2, 0, 0, 0x13, 0x88, 0x9c, 0x40, 0, 0, 0x0e, 0x10}), EncodeNatPmpMap(5000, 40000, 3600));
    // A deletion carries the inside port with both outside port and lifetime 0.
    EXPECT_EQ((Bytes{0, 2, 0, 0, 0x13, 0x88, 0, 0, 0, 0, 0, 0}), EncodeNatPmpMap(5000, 0, 0));
}

// The answer to Request(): result 0, lease 3600, epoch 77, port 40000 on 11.22.33.2.
Bytes PcpReply(uint8_t result = 0, Bytes nonce = kNonce, uint16_t port = 5000, Bytes outside = kMappedOutside) {
    // The header takes bytes 0 to 23, the nonce 24 to 35, the protocol 36, the two ports 40 to 43
    // and the outside address 44 to 59. The table below edits by these offsets, so a change of
    // layout here must be carried there.
    return Join({{2, 0x81, 0, result, 0, 0, 0x0e, 0x10, 0, 0, 0, 77},
                 Bytes(12, 0),
                 nonce,
                 {6, 0, 0, 0, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port), 0x9c, 0x40},
                 outside});
}

// Works on its own copy, so the caller's bytes stay whole. The index is not checked and must be
// below the size.
Bytes With(Bytes bytes, std::size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The verdict is compared only when answer is true; in the other rows Granted just fills the
// field.
struct PcpCase {
    const char* name;
    Bytes reply;
    bool answer;
    RouterReply::Verdict verdict;
};

// A bare 24-byte header has no nonce to compare, yet it counts when it says "unsupported version".
// Other replies need all 60 bytes and the request's nonce, protocol and port, even to refuse.
// Lengths must be whole words of 4 bytes: 61 fails, 64 with an option passes. The overlong row is
// 60 + 1044 = 1104 bytes, still whole words, so only the 1100-byte limit can reject it.
const PcpCase kPcpCases[] = {
    {"granted", PcpReply(), true, RouterReply::Granted},
    {"granted, with an option after it", Join({PcpReply(), {0x80, 0, 0, 0}}), true, RouterReply::Granted},
    {"not authorized", PcpReply(2), true, RouterReply::Refused},
    {"no resources", PcpReply(8), true, RouterReply::Refused},
    {"network failure", PcpReply(7), true, RouterReply::NoOutside},
    {"a code not yet known", PcpReply(99), true, RouterReply::Refused},
    {"PCP's unsupported version, a bare header", With(Cut(PcpReply(1), 24), 0, 1), true, RouterReply::OldVersion},
    {"NAT-PMP's unsupported version", {0, 0x81, 0, 1, 0, 0, 0, 9}, true, RouterReply::OldVersion},
    {"NAT-PMP's unsupported version, full size",
     {0, 0x81, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0},
     true,
     RouterReply::OldVersion},
    {"another nonce", PcpReply(0, Bytes(12, 7)), false, RouterReply::Granted},
    {"another nonce refused", PcpReply(2, Bytes(12, 7)), false, RouterReply::Granted},
    {"another port", PcpReply(0, kNonce, 5001), false, RouterReply::Granted},
    {"UDP, not TCP", With(PcpReply(), 36, 17), false, RouterReply::Granted},
    {"the request itself", EncodePcpMap(Request()), false, RouterReply::Granted},
    {"another opcode (PEER)", With(PcpReply(), 1, 0x82), false, RouterReply::Granted},
    {"version 1", With(PcpReply(), 0, 1), false, RouterReply::Granted},
    {"cut to 4 bytes", Cut(PcpReply(), 4), false, RouterReply::Granted},
    {"cut to the header", Cut(PcpReply(), 24), false, RouterReply::Granted},
    {"one byte short", Cut(PcpReply(), 59), false, RouterReply::Granted},
    {"not whole words", Join({PcpReply(), {0}}), false, RouterReply::Granted},
    {"longer than 1100 bytes", Join({PcpReply(), Bytes(1044, 0)}), false, RouterReply::Granted},
    {"an IPv6 outside address to an IPv4 request", PcpReply(0, kNonce, 5000, Bytes(16, 0x20)), false,
     RouterReply::Granted},
    {"NAT-PMP's address reply", {0, 0x80, 0, 0, 0, 0, 0, 9, 11, 22, 33, 2}, false, RouterReply::Granted},
    {"NAT-PMP's unsupported version to another opcode", {0, 0x82, 0, 1, 0, 0, 0, 9}, false, RouterReply::Granted},
    {"empty", {}, false, RouterReply::Granted},
};

TEST(PcpWire, MapReplies) {
    for (const PcpCase& c : kPcpCases) {
        SCOPED_TRACE(c.name);
        const std::optional<RouterReply> reply = DecodePcpMap(c.reply.data(), c.reply.size(), Request());
        // ASSERT leaves the test at a mismatch, so the verdict below is never read from an empty
        // optional; the rows after it are then not run.
        ASSERT_EQ(c.answer, reply.has_value());
        if (c.answer) {
            EXPECT_EQ(c.verdict, reply->verdict);
        }
    }
}

TEST(PcpWire, GrantedMapReply) {
    const Bytes bytes = PcpReply();
    const std::optional<RouterReply> reply = DecodePcpMap(bytes.data(), bytes.size(), Request());
    ASSERT_TRUE(reply);
    EXPECT_EQ(3600u, reply->lifetime);
    EXPECT_EQ(77u, reply->epoch);
    // The outside port granted differs from the 5000 asked for, so taking the inside or suggested
    // port for it would show.
    EXPECT_EQ(40000, reply->outsidePort);
    EXPECT_EQ("11.22.33.2", AddressText(reply->outsideAddress));
}

struct NatPmpCase {
    const char* name;
    Bytes reply;
    bool address;  // the question: the address, else the mapping of port 5000
    bool answer;
    RouterReply::Verdict verdict;
};

// Sizes are exact here: 12 bytes for the address, with 11 and 13 rejected, and 16 for a mapping. A
// refused mapping needs its full size too, since the port in bytes 8 and 9 is what ties it to the
// question: 0x1388 is 5000, 0x1389 another port.
const NatPmpCase kNatPmpCases[] = {
    {"address", {0, 0x80, 0, 0, 0, 0, 0, 9, 11, 22, 33, 2}, true, true, RouterReply::Granted},
    {"address: network failure", {0, 0x80, 0, 3, 0, 0, 0, 9, 0, 0, 0, 0}, true, true, RouterReply::NoOutside},
    {"address: 4 bytes", {0, 0x80, 0, 0}, true, false, RouterReply::Granted},
    {"address: 11 bytes", {0, 0x80, 0, 0, 0, 0, 0, 9, 11, 22, 33}, true, false, RouterReply::Granted},
    {"address: 13 bytes", {0, 0x80, 0, 0, 0, 0, 0, 9, 11, 22, 33, 2, 0}, true, false, RouterReply::Granted},
    {"address: the mapping's reply",
     {0, 0x82, 0, 0, 0, 0, 0, 9, 0x13, 0x88, 0x13, 0x88, 0, 0, 0x0e, 0x10},
     true,
     false,
     RouterReply::Granted},
    {"address: version 2", {2, 0x80, 0, 0, 0, 0, 0, 9, 11, 22, 33, 2}, true, false, RouterReply::Granted},
    {"address: no R bit", {0, 0, 0, 0, 0, 0, 0, 9, 11, 22, 33, 2}, true, false, RouterReply::Granted},
    {"mapping",
     {0, 0x82, 0, 0, 0, 0, 0, 9, 0x13, 0x88, 0x9c, 0x40, 0, 0, 0x0e, 0x10},
     false,
     true,
     RouterReply::Granted},
    {"mapping: refused", {0, 0x82, 0, 2, 0, 0, 0, 9, 0x13, 0x88, 0, 0, 0, 0, 0, 0}, false, true, RouterReply::Refused},
    {"mapping: out of resources",
     {0, 0x82, 0, 4, 0, 0, 0, 9, 0x13, 0x88, 0, 0, 0, 0, 0, 0},
     false,
     true,
     RouterReply::Refused},
    {"mapping: another port",
     {0, 0x82, 0, 0, 0, 0, 0, 9, 0x13, 0x89, 0x9c, 0x40, 0, 0, 0x0e, 0x10},
     false,
     false,
     RouterReply::Granted},
    {"mapping: the address reply (a late answer)",
     {0, 0x80, 0, 0, 0, 0, 0, 9, 11, 22, 33, 2},
     false,
     false,
     RouterReply::Granted},
    {"mapping: UDP's reply",
     {0, 0x81, 0, 0, 0, 0, 0, 9, 0x13, 0x88, 0x9c, 0x40, 0, 0, 0x0e, 0x10},
     false,
     false,
     RouterReply::Granted},
    {"mapping: 4 bytes", {0, 0x82, 0, 0}, false, false, RouterReply::Granted},
    {"mapping: 12 bytes", {0, 0x82, 0, 0, 0, 0, 0, 9, 0x13, 0x88, 0x9c, 0x40}, false, false, RouterReply::Granted},
    {"mapping: a refusal cut to 8 bytes", {0, 0x82, 0, 2, 0, 0, 0, 9}, false, false, RouterReply::Granted},
};

TEST(PcpWire, NatPmpReplies) {
    for (const NatPmpCase& c : kNatPmpCases) {
        SCOPED_TRACE(c.name);
        // NAT-PMP has no nonce, so the address decoder gets the bytes alone and the mapping
        // decoder only the port to compare.
        const std::optional<RouterReply> reply = c.address ? DecodeNatPmpAddress(c.reply.data(), c.reply.size())
                                                           : DecodeNatPmpMap(c.reply.data(), c.reply.size(), 5000);
        ASSERT_EQ(c.answer, reply.has_value());
        if (c.answer) {
            EXPECT_EQ(c.verdict, reply->verdict);
        }
    }
    // These bytes repeat the "address" and "mapping" rows. The loop has already asserted that both
    // are accepted, which is why the optionals are dereferenced below without a check.
    const Bytes address{0, 0x80, 0, 0, 0, 0, 0, 9, 11, 22, 33, 2};
    EXPECT_EQ("11.22.33.2", AddressText(DecodeNatPmpAddress(address.data(), address.size())->outsideAddress));
    const Bytes mapping{0, 0x82, 0, 0, 0, 0, 0, 9, 0x13, 0x88, 0x9c, 0x40, 0, 0, 0x0e, 0x10};
    const RouterReply granted = *DecodeNatPmpMap(mapping.data(), mapping.size(), 5000);
    EXPECT_EQ(40000, granted.outsidePort);
    EXPECT_EQ(3600u, granted.lifetime);
    EXPECT_EQ(9u, granted.epoch);
}

struct TextCase {
    WireAddress bytes;
    const char* text;
};

// The longest run of zero groups becomes "::", and the first one when two are equally long:
// fe80::abcd:0:0:0 has three zeros on each side of abcd. A single zero group stays "0", as in
// 2001:db8:0:1:0:1:1:1. Leading zeros in a group are dropped, and IPv4-mapped bytes are shown as
// plain IPv4.
const TextCase kTexts[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 9, 18, 27, 36}, "9.18.27.36"},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0}, "0.0.0.0"},
    {{0x20, 0x01, 0x0d, 0xb8, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}, "2001:db8:77::10"},
    {{}, "::"},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
    {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8::1:0:0:1"},
    {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:0:1:1:1"},
    {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0xab, 0xcd, 0, 0, 0, 0, 0, 0}, "fe80::abcd:0:0:0"},
    {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "2001:db8::"},
};

TEST(PcpWire, AddressTextIsCanonical) {
    for (const TextCase& c : kTexts) EXPECT_EQ(c.text, AddressText(c.bytes));
}

}  // namespace
