#pragma once

#include "net/mapping/MappingResult.h"
#include "net/mapping/PcpMapping.h"
#include "net/mapping/UpnpMapping.h"

#include <cstdint>
#include <string>

// The server's port opened on the home router, for internet play: PCP (or
// NAT-PMP on a router that speaks only that) and UPnP IGD asked at once, the
// first that maps shown, one result for the screen.
// Made only when the player asks for internet play: until then no router is
// asked anything and no discovery packet leaves the computer.
class PortMapping {
public:
    struct Calls {
        PcpCalls pcp;
        UpnpCalls upnp;
    };
    // The real libraries.
    static Calls Libraries();

    // port: the game's TCP port on this computer. ipv6Address: its global
    // IPv6 address, for a firewall pinhole where the router offers one.
    PortMapping(std::uint16_t port, std::string ipv6Address, Calls calls = Libraries());
    // Takes away what was mapped, for at most kRemovalPatience, unless
    // Remove was called.
    ~PortMapping();
    PortMapping(const PortMapping&) = delete;
    PortMapping& operator=(const PortMapping&) = delete;

    // Never waits: the loop calls it between its slices.
    MappingResult Pulse(MappingTime now = MappingClock::now());
    // Takes away what was mapped; waits in short slices until it is gone or
    // the deadline passes. True when nothing is left at the router (that this
    // program knows of). For a program whose window is already down.
    bool Remove(MappingTime deadline);

private:
    MappingResult Combine() const;
    bool Mapped(MappingProtocol protocol) const;
    ProtocolStatus PulsePcp(bool wanted, MappingTime now);

    std::uint16_t _port;
    PcpMapping _pcp;
    UpnpMapping _upnp;
    ProtocolStatus _pcpStatus;
    ProtocolStatus _upnpStatus;
    // The machine whose mapping is shown: Pcp (PCP's, whichever of PCP and
    // NAT-PMP it spoke), Upnp, or None.
    MappingProtocol _winner = MappingProtocol::None;
    bool _removalTried = false;
};

// The bound on taking the mapping away when the program ends: its window
// closes at once and the process must be gone within 3 s.
constexpr std::chrono::milliseconds kRemovalPatience{2000};
