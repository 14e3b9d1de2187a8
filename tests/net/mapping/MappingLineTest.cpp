// Every result of asking the router, as the one line the waiting screen
// shows; and which outside addresses count as public.

#include "net/mapping/MappingLine.h"

#include <gtest/gtest.h>

namespace {

// Lets a row name only the fields that matter to its line; the defaults stand for no address, no
// port and no protocol.
MappingResult Result(MappingOutcome outcome, std::string address = "", uint16_t port = 0,
                     MappingProtocol protocol = MappingProtocol::None, bool pinhole = false) {
    MappingResult result;
    result.outcome = outcome;
    result.outsideAddress = std::move(address);
    result.outsidePort = port;
    result.protocol = protocol;
    result.pinholeOpen = pinhole;
    return result;
}

struct LineCase {
    const char* name;
    MappingResult result;
    // The whole text expected, compared character for character.
    const char* line;
};

// The NotPublic rows turn on the address: starting with 100, a second octet of 64 to 127 is the
// carrier's NAT, while 63 and 128 just outside it are a double NAT. An untold address has a line
// of its own. The mapped rows differ in protocol and pinhole to show that neither changes the
// line, and each shows the outside port, not the one asked for.
const LineCase kLines[] = {
    {"asking", Result(MappingOutcome::Asking), "Internet: consultando o roteador..."},
    {"mapped by UPnP", Result(MappingOutcome::Mapped, "11.22.33.2", 5000, MappingProtocol::Upnp),
     "Internet: 11.22.33.2:5000"},
    {"mapped by NAT-PMP on another port", Result(MappingOutcome::Mapped, "203.1.113.9", 40123, MappingProtocol::NatPmp),
     "Internet: 203.1.113.9:40123"},
    {"mapped, with a pinhole", Result(MappingOutcome::Mapped, "11.22.33.2", 1, MappingProtocol::Upnp, true),
     "Internet: 11.22.33.2:1"},
    {"no router", Result(MappingOutcome::NoRouter), "Internet: nenhum roteador respondeu."},
    {"refused", Result(MappingOutcome::Refused), "Internet: o roteador recusou abrir a porta."},
    {"no thread to ask on", Result(MappingOutcome::NotStarted), "Internet: o sistema nao deixou consultar o roteador."},
    {"port 0", Result(MappingOutcome::NoPort), "Internet: porta 0 em PORTA.txt, nada pedido ao roteador."},
    {"carrier-grade NAT", Result(MappingOutcome::NotPublic, "100.64.0.2"),
     "Internet: NAT da operadora, sem acesso de fora."},
    {"carrier-grade NAT, top of the range", Result(MappingOutcome::NotPublic, "100.127.255.254"),
     "Internet: NAT da operadora, sem acesso de fora."},
    {"just above the shared range", Result(MappingOutcome::NotPublic, "100.128.0.1"),
     "Internet: NAT duplo, sem acesso de fora."},
    {"just below it", Result(MappingOutcome::NotPublic, "100.63.0.1"), "Internet: NAT duplo, sem acesso de fora."},
    {"double NAT", Result(MappingOutcome::NotPublic, "192.168.1.1"), "Internet: NAT duplo, sem acesso de fora."},
    {"not public, address untold", Result(MappingOutcome::NotPublic, ""), "Internet: roteador sem endereco publico."},
};

TEST(MappingLine, EveryResultHasItsLine) {
    for (const LineCase& c : kLines) {
        // Adds the row's name to a failure, as all rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, MappingLine(c.result));
    }
}

// The lines fit the field: at their size about 90 characters fit between
// where they start (x = 200) and the field's right edge; the other lines
// keep well within that, and so do these.
TEST(MappingLine, LinesAreShort) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        // size() counts bytes, so an accented letter in UTF-8 would count twice; the expected
        // lines are written without accents. The longest, for port 0, takes 56 of the 60.
        EXPECT_LE(MappingLine(c.result).size(), 60u);
    }
}

// The address serves as the row's label too, so there is no name field.
struct AddressCase {
    const char* address;
    bool isPublic;
};

// Many rows sit right at the edge of a range: with 172 in front, second octets 15 and 32 are
// public, 16 and 31 are not. The malformed rows expect the same false as a private address, so the
// answer alone doesn't say which it was. The last row shows that an octet of a single 0 is no
// leading zero.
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
    // Being public plays no part here: the all-zero and all-255 addresses come back unchanged,
    // though IsPublicIPv4 turns both down. The hexadecimal, single-number and two-part rows are
    // spellings that inet_aton reads as addresses; here they give nothing, as do stray spaces and
    // line ends.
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
        // Both sides are compared as text, so a result that means the same address but is spelled
        // differently fails.
        EXPECT_EQ(c.written, CanonicalIPv4(c.given));
    }
}

}  // namespace
