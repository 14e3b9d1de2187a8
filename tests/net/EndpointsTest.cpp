// Which of the computer's addresses the waiting screen offers, how each is
// written, and the join link made of one.

#include "net/Endpoints.h"
#include "net/LocalAddresses.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Builds raw IPv4 and IPv6 addresses from plain numbers, feeds them row by row to OfferedAddresses
// and compares the resulting texts with the expected ones. V4 and V6 fill the RawAddress values a
// row carries, so the table reads like written addresses instead of byte arrays. Further tests
// check the family set on each result, hold the real FindLocalAddresses to rules that don't depend
// on the machine, and check how HostAndPort and JoinLink write a host with its port.
RawAddress V4(std::initializer_list<int> bytes) {
    RawAddress raw;
    int i = 0;
    for (int b : bytes) raw.bytes[i++] = static_cast<std::uint8_t>(b);
    return raw;
}

// Eight 16-bit groups.
RawAddress V6(std::initializer_list<unsigned> groups) {
    RawAddress raw;
    raw.ipv6 = true;
    int i = 0;
    for (unsigned g : groups) {
        // The high byte goes first, as in network order: 0x2001 is stored as 0x20, then 0x01.
        // Nothing counts the groups, so a caller must pass exactly eight to fill the sixteen
        // bytes.
        raw.bytes[i++] = static_cast<std::uint8_t>(g >> 8);
        raw.bytes[i++] = static_cast<std::uint8_t>(g & 0xff);
    }
    return raw;
}

struct OfferCase {
    const char* name;
    std::vector<RawAddress> found;
    std::vector<std::string> offered;  // in order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in OfferCase's namespace; a
// failing case then shows its name.
void PrintTo(const OfferCase& c, std::ostream* out) {
    *out << c.name;
}

// clang-format off
const OfferCase kOffers[] = {
    {"Nothing",            {},                                              {}},
    {"PrivateIPv4",        {V4({192, 168, 1, 20})},                          {"192.168.1.20"}},
    {"PublicIPv4",         {V4({203, 0, 113, 9})},                           {"203.0.113.9"}},
    {"SharedIPv4",         {V4({100, 64, 0, 1})},                            {"100.64.0.1"}},
    {"Loopback",           {V4({127, 0, 0, 1}), V4({127, 1, 2, 3})},         {}},
    {"ThisHost",           {V4({0, 0, 0, 0})},                               {}},
    {"LinkLocalIPv4",      {V4({169, 254, 3, 4})},                           {}},
    {"MulticastIPv4",      {V4({224, 0, 0, 251}), V4({255, 255, 255, 255})}, {}},
    {"GlobalIPv6",         {V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 0x7})},        {"2001:db8::7"}},
    {"OtherGlobalIPv6",    {V6({0x3fff, 1, 2, 3, 4, 5, 6, 7})},              {"3fff:1:2:3:4:5:6:7"}},
    {"LoopbackIPv6",       {V6({0, 0, 0, 0, 0, 0, 0, 1})},                   {}},
    {"LinkLocalIPv6",      {V6({0xfe80, 0, 0, 0, 1, 2, 3, 4})},              {}},
    {"UniqueLocalIPv6",    {V6({0xfd00, 0, 0, 0, 0, 0, 0, 1})},              {}},
    {"MappedIPv4",         {V6({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x201})},     {}},
    {"MulticastIPv6",      {V6({0xff02, 0, 0, 0, 0, 0, 0, 1})},              {}},
    {"IPv4First",          {V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), V4({10, 0, 0, 2})},
                                                                             {"10.0.0.2", "2001:db8::1"}},
    {"OrderKept",          {V4({10, 0, 0, 2}), V4({192, 168, 0, 5}), V4({172, 16, 0, 1})},
                                                                             {"10.0.0.2", "192.168.0.5", "172.16.0.1"}},
    {"EachOnce",           {V4({10, 0, 0, 2}), V4({10, 0, 0, 2})},           {"10.0.0.2"}},
    // The shortest form: the longest run of zero groups shortened, the first of two equal runs.
    {"LongestZeroRun",     {V6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 0})},          {"2001:db8:0:0:1::"}},
    {"FirstOfEqualRuns",   {V6({0x2001, 0, 0, 1, 0, 0, 1, 1})},              {"2001::1:0:0:1:1"}},
    {"OneZeroGroupKept",   {V6({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1})},          {"2001:db8:0:1:1:1:1:1"}},
    {"NoLeadingZeros",     {V6({0x2001, 0x0db8, 0x00ab, 0x0c00, 0, 0, 0, 0x10})}, {"2001:db8:ab:c00::10"}},
};
// clang-format on

class OfferedAddressesTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferedAddressesTest, OffersLanAndGlobalAddressesOnce) {
    const OfferCase& c = GetParam();
    std::vector<std::string> texts;
    for (const LocalAddress& address : OfferedAddresses(c.found)) texts.push_back(address.text);
    EXPECT_EQ(texts, c.offered);
}

// Each row's name becomes part of a test name, so it must be unique and contain no spaces or
// hyphens.
INSTANTIATE_TEST_SUITE_P(Cases, OfferedAddressesTest, ::testing::ValuesIn(kOffers),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share this suite name because the parameterized cases run under
// Cases/OfferedAddressesTest.
TEST(OfferedAddressesTest, FamiliesAreTold) {
    const std::vector<LocalAddress> offered =
        OfferedAddresses({V4({10, 0, 0, 2}), V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1})});
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].family, LocalAddress::Family::IPv4);
    EXPECT_EQ(offered[1].family, LocalAddress::Family::IPv6);
}

// Whatever this computer has, nothing it offers is loopback or link-local.
TEST(OfferedAddressesTest, ThisComputersAreOffered) {
    // A computer with no address to offer passes, since the loop then runs zero times.
    for (const LocalAddress& address : FindLocalAddresses()) {
        EXPECT_NE(address.text.rfind("127.", 0), 0u) << address.text;
        EXPECT_NE(address.text.rfind("169.254.", 0), 0u) << address.text;
        EXPECT_NE(address.text, "::1");
        EXPECT_NE(address.text.rfind("fe80:", 0), 0u) << address.text;
    }
}

struct LinkCase {
    const char* host;
    std::uint16_t port;
    const char* hostAndPort;
    const char* link;
};

TEST(JoinLinkTest, BracketsIPv6Alone) {
    // Without brackets, an IPv6 host's own colons would run into the one before the port:
    // 2001:db8::7 with port 5000 would read as the longer address 2001:db8::7:5000.
    const LinkCase cases[] = {
        {"192.168.1.20", 5000, "192.168.1.20:5000", "kestrova://192.168.1.20:5000"},
        {"jogo.example.org", 1, "jogo.example.org:1", "kestrova://jogo.example.org:1"},
        {"2001:db8::7", 65535, "[2001:db8::7]:65535", "kestrova://[2001:db8::7]:65535"},
    };
    for (const LinkCase& c : cases) {
        EXPECT_EQ(HostAndPort(c.host, c.port), c.hostAndPort);
        EXPECT_EQ(JoinLink(c.host, c.port), c.link);
    }
}

}  // namespace
