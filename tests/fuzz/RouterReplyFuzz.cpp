// A datagram from whatever answers on the router's port 5351. Any bytes must
// be no answer, or an answer of the right length, version, opcode, nonce and
// port; and an address taken from one must be written in its canonical form
// (the system's own writer is the reference).

#include "FuzzSupport.h"

#include "net/mapping/PcpWire.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

const uint8_t kHome[4] = {192, 168, 77, 10};

PcpMapRequest Asked(bool ipv6) {
    PcpMapRequest request;
    for (int i = 0; i < 12; ++i) request.nonce[i] = static_cast<uint8_t>(0x31 * i + 7);
    request.client =
        ipv6 ? WireAddress{0x20, 0x01, 0x0d, 0xb8, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10} : MappedIPv4(kHome);
    request.port = 27015;
    request.suggestedPort = 27015;
    request.suggestedAddress = NoAddress(ipv6);
    request.lifetime = 3600;
    return request;
}

void CheckText(const WireAddress& address) {
    char expected[INET6_ADDRSTRLEN];
    if (IsMappedIPv4(address)) {
        FUZZ_CHECK(inet_ntop(AF_INET, address.data() + 12, expected, sizeof expected), "inet_ntop");
    } else {
        FUZZ_CHECK(inet_ntop(AF_INET6, address.data(), expected, sizeof expected), "inet_ntop");
    }
    // glibc writes IPv4-compatible addresses (::a.b.c.d) its own way; RFC
    // 5952 writes them in hex, as we do.
    const bool compatible = std::strchr(expected, '.') && !IsMappedIPv4(address);
    FUZZ_CHECK(compatible || AddressText(address) == expected, "\"%s\", expected \"%s\"", AddressText(address).c_str(),
               expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool ipv6 : {false, true}) {
        const PcpMapRequest asked = Asked(ipv6);
        const std::optional<RouterReply> reply = DecodePcpMap(data, size, asked);
        if (!reply || reply->verdict == RouterReply::OldVersion) continue;
        FUZZ_CHECK(size >= 60 && size <= 1100 && size % 4 == 0, "a PCP answer of %zu bytes", size);
        FUZZ_CHECK(data[0] == 2 && data[1] == 0x81, "version %u opcode %u", data[0], data[1]);
        FUZZ_CHECK(std::memcmp(data + 24, asked.nonce.data(), 12) == 0, "another nonce taken");
        FUZZ_CHECK((data[40] << 8 | data[41]) == asked.port, "another port taken");
        if (reply->verdict == RouterReply::Granted) {
            FUZZ_CHECK(IsMappedIPv4(reply->outsideAddress) == !ipv6, "an outside address of the other family");
        }
        CheckText(reply->outsideAddress);
    }
    const std::optional<RouterReply> address = DecodeNatPmpAddress(data, size);
    if (address) {
        FUZZ_CHECK(size == 12 || (size == 8 && address->verdict == RouterReply::OldVersion), "%zu bytes", size);
        FUZZ_CHECK(data[0] == 0 && data[1] == 0x80, "version %u opcode %u", data[0], data[1]);
        if (size == 12) CheckText(address->outsideAddress);
    }
    const std::optional<RouterReply> mapping = DecodeNatPmpMap(data, size, 27015);
    if (mapping) {
        FUZZ_CHECK(size == 16 || (size == 8 && mapping->verdict == RouterReply::OldVersion), "%zu bytes", size);
        FUZZ_CHECK(data[0] == 0 && data[1] == 0x82, "version %u opcode %u", data[0], data[1]);
        FUZZ_CHECK(size == 8 || (data[8] << 8 | data[9]) == 27015, "another port taken");
    }
    return 0;
}
