#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// What the server learns from asking its router to open its port to the
// internet: one result for the screen and the join link, whichever protocol
// answered.

// The clock every step of the asking runs on; the tests hand in their own times.
using MappingClock = std::chrono::steady_clock;
using MappingTime = MappingClock::time_point;

enum class MappingProtocol { None, NatPmp, Upnp, Pcp };

enum class MappingOutcome {
    Asking,      // still waiting for a router
    Mapped,      // the router forwards outsideAddress:outsidePort to the server
    NoRouter,    // no router answered either protocol
    Refused,     // a router answered and would not open the port
    NotPublic,   // the router's own outside address is private or shared: double NAT, carrier-grade NAT
    NotStarted,  // no router could be asked: the system refused the thread that asks
    NoPort,      // the server's port is 0, which no router is asked to map
};

struct MappingResult {
    MappingOutcome outcome = MappingOutcome::Asking;
    // Mapped: the address and port to give out. NotPublic: the router's
    // outside address when it told it, else empty.
    std::string outsideAddress;
    std::uint16_t outsidePort = 0;
    MappingProtocol protocol = MappingProtocol::None;
    // An IPv6 firewall pinhole is open for the server's global IPv6 address.
    bool pinholeOpen = false;
    // Mapped without a lease (a router that takes no other): it stays until
    // taken away, and the player is told so.
    bool permanent = false;
};

bool operator==(const MappingResult& a, const MappingResult& b);
inline bool operator!=(const MappingResult& a, const MappingResult& b) {
    return !(a == b);
}

// Where one protocol's asking stands; the two protocols' machines share it.
enum class ProtocolState {
    Idle,        // nothing asked, nothing mapped
    Asking,      // asked, no answer yet
    Mapped,      // mapped (and renewed while wanted)
    NoAnswer,    // no router of this protocol answered
    Refused,     // the router answered no
    NotPublic,   // the router's outside address is not a public one
    NotStarted,  // the system refused the thread this protocol asks on
    Removing,    // the mapping is being taken away
};

struct ProtocolStatus {
    ProtocolState state = ProtocolState::Idle;
    std::string outsideAddress;
    std::uint16_t outsidePort = 0;
    bool pinholeOpen = false;
    bool permanent = false;  // Mapped without a lease
    // Mapped: which protocol mapped (PCP's machine: Pcp or NatPmp).
    MappingProtocol protocol = MappingProtocol::None;
    // How many times the mapping was lost and asked for again: a lease that
    // lapsed, a router that restarted, an outside address that changed.
    int remaps = 0;
};

// True for an IPv4 address that players on the internet can reach: not
// private (RFC 1918), not shared (carrier-grade NAT, 100.64.0.0/10), not
// loopback, link-local, documentation, benchmarking, multicast or reserved.
// False for anything that is not a dotted IPv4 address in canonical form.
bool IsPublicIPv4(const std::string& address);
// A router's dotted IPv4 address written again from its four octets, the one
// form shown and put in a link; empty when it is not four decimal octets in
// canonical form (no leading zeros, nothing around them).
std::string CanonicalIPv4(const std::string& address);
