#pragma once

// Internet play, asked for with --internet: while the server runs, its port
// stays opened on the home router (NAT-PMP, then UPnP), and the waiting
// screen shows the router's outside address and port, or one line saying why
// players outside cannot reach it. The opening of the connection makes it
// once the port is bound, and it lives as long as the run: ending, it takes
// away what the router opened, within the bound on closing.

#include "game/WaitingScreen.h"
#include "net/Endpoints.h"
#include "net/mapping/PortMapping.h"

#include <cstdint>
#include <vector>

class InternetPlay {
public:
    // port: the game's port, bound. lan: this computer's offered addresses;
    // the first global IPv6 one gets a pinhole where the router offers them.
    InternetPlay(std::uint16_t port, const std::vector<LocalAddress>& lan,
                 PortMapping::Calls calls = PortMapping::Libraries());
    // Takes away what the router opened, within the bound on ending, and
    // says on standard output what may have stayed.
    ~InternetPlay();
    InternetPlay(const InternetPlay&) = delete;
    InternetPlay& operator=(const InternetPlay&) = delete;

    // Never waits: the opening calls it between the slices of the server's
    // wait and once a frame after, with the waiting screen's inputs.
    void Pulse(WaitingInputs& inputs);

private:
    std::uint16_t _port;
    PortMapping _mapping;
};

// The first IPv6 address among the offered ones; empty when there is none.
std::string FirstIPv6(const std::vector<LocalAddress>& lan);

// The screen's inputs for one result of asking the router: the internet line,
// and the outside address and port when the router mapped the port.
void ShowMapping(const MappingResult& result, WaitingInputs& inputs);
