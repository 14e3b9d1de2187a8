// Which outside addresses count as public, and the one form they are shown in.

#include "net/mapping/MappingResult.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* address;
    bool isPublic;
};

const AddressCase kAddresses[] = {
    {"11.22.33.2", true},
    {"8.8.8.8", true},
    {"100.63.255.255", true},
    {"100.128.0.0", true},
    {"172.15.255.255", true},
    {"172.32.0.0", true},
    {"192.169.0.1", true},
    {"223.255.255.255", true},
    {"10.0.0.1", false},
    {"172.16.0.1", false},
    {"172.31.255.255", false},
    {"192.168.77.1", false},
    {"100.64.0.2", false},
    {"100.127.255.255", false},
    {"127.0.0.1", false},
    {"169.254.1.1", false},
    {"0.0.0.0", false},
    {"192.0.2.1", false},
    {"198.51.100.7", false},
    {"203.0.113.5", false},
    {"198.18.0.1", false},
    {"198.19.255.255", false},
    {"224.0.0.1", false},
    {"255.255.255.255", false},
    {"", false},
    {"1.2.3", false},
    {"1.2.3.4.5", false},
    {"256.1.1.1", false},
    {"1.2.3.4 ", false},
    {"01.2.3.4x", false},
    {"2001:db8::1", false},
    {"1..2.3", false},
    {"1111.2.3.4", false},
    {"a.b.c.d", false},
    // Leading zeros: octal to getaddrinfo (011.022.033.044 is 9.18.27.36).
    {"011.022.033.044", false},
    {"11.22.33.044", false},
    {"11.022.33.44", false},
    {"00.1.2.3", false},
    {"11.22.33.0", true},
};

TEST(OutsideAddress, OnlyPublicIPv4Counts) {
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(c.isPublic, IsPublicIPv4(c.address));
    }
}

// The one form shown and linked: written again from the octets, or nothing.
TEST(OutsideAddress, OnlyTheCanonicalFormIsWrittenAgain) {
    const struct {
        const char* given;
        const char* written;
    } cases[] = {
        {"11.22.33.2", "11.22.33.2"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"011.022.033.044", ""},
        {"0x7f.0.0.1", ""},
        {"2130706433", ""},
        {"127.1", ""},
        {" 11.22.33.2", ""},
        {"11.22.33.2\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(c.written, CanonicalIPv4(c.given));
    }
}

}  // namespace
