#pragma once

#include "net/mapping/MappingResult.h"
#include "net/mapping/NatPmpMapping.h"
#include "net/mapping/UpnpMapping.h"

#include <cstdint>
#include <string>

// The server's port opened on the home router, for internet play: NAT-PMP
// and UPnP IGD asked at once, the first that maps shown, one result for the
// screen.
// Made only when the player asks for internet play: until then no router is
// asked anything and no discovery packet leaves the computer.
class PortMapping {
public:
    struct Calls {
        NatPmpCalls natpmp;
        UpnpCalls upnp;
    };
    // The real libraries.
    static Calls Libraries();

    // port: the game's TCP port on this computer. ipv6Address: its global
    // IPv6 address, for a firewall pinhole where the router offers one.
    PortMapping(uint16_t port, std::string ipv6Address, Calls calls = Libraries());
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
    ProtocolStatus PulseNatPmp(bool wanted, MappingTime now);

    uint16_t _port;
    // The mapping's own hold on the socket layer (Winsock must be started for
    // both libraries), whatever the game's endpoints do with theirs.
    bool _socketLayer;
    NatPmpMapping _natpmp;
    UpnpMapping _upnp;
    ProtocolStatus _natpmpStatus;
    ProtocolStatus _upnpStatus;
    MappingProtocol _winner = MappingProtocol::None;  // the protocol whose mapping is shown
    bool _removalTried = false;
};

// The bound on taking the mapping away when the program ends: its window
// closes at once and the process must be gone within 3 s.
constexpr std::chrono::milliseconds kRemovalPatience{2000};
