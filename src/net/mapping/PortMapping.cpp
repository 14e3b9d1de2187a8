#include "net/mapping/PortMapping.h"

#include "net/SocketPlatform.h"

#include <thread>

namespace {

bool Failed(ProtocolState state) {
    return state == ProtocolState::NoAnswer || state == ProtocolState::Refused || state == ProtocolState::NotPublic;
}

// The more telling of two failures: a router behind another NAT says more
// than a refusal, a refusal more than silence.
ProtocolState Worse(ProtocolState a, ProtocolState b) {
    for (ProtocolState s : {ProtocolState::NotPublic, ProtocolState::Refused}) {
        if (a == s || b == s) return s;
    }
    return ProtocolState::NoAnswer;
}

MappingOutcome OutcomeOf(ProtocolState failure) {
    switch (failure) {
        case ProtocolState::NotPublic: return MappingOutcome::NotPublic;
        case ProtocolState::Refused: return MappingOutcome::Refused;
        default: return MappingOutcome::NoRouter;
    }
}

}  // namespace

PortMapping::Calls PortMapping::Libraries() {
    return Calls{SystemPcpCalls(), MiniupnpcCalls()};
}

PortMapping::PortMapping(uint16_t port, std::string ipv6Address, Calls calls)
    : _port(port),
      _socketLayer(StartSocketLayer()),
      _pcp(calls.pcp, ipv6Address),
      _upnp(calls.upnp, std::move(ipv6Address)) {}

PortMapping::~PortMapping() {
    // An ending that already took its turn at removing keeps to its own deadline.
    if (!_removalTried) Remove(MappingClock::now() + kRemovalPatience);
    if (_socketLayer) StopSocketLayer();
}

MappingResult PortMapping::Pulse(MappingTime now) {
    _pcpStatus = _pcp.Pulse(_port, true, now);
    // UPnP's turn comes once PCP has failed. It also opens the IPv6 pinhole
    // where a router offers it over UPnP alone, so with PCP mapping IPv4 it
    // still runs for that.
    const bool pcpFailed = Failed(_pcpStatus.state);
    const bool upnpWanted = pcpFailed || _pcpStatus.state == ProtocolState::Mapped;
    _upnpStatus = _upnp.Pulse(_port, upnpWanted, now, pcpFailed);
    return Combine();
}

MappingResult PortMapping::Combine() const {
    MappingResult result;
    const ProtocolStatus& pcp = _pcpStatus;
    const ProtocolStatus& upnp = _upnpStatus;
    result.pinholeOpen = pcp.pinholeOpen || upnp.pinholeOpen;
    if (pcp.state == ProtocolState::Mapped || upnp.state == ProtocolState::Mapped) {
        const bool byPcp = pcp.state == ProtocolState::Mapped;
        const ProtocolStatus& mapped = byPcp ? pcp : upnp;
        result.outcome = MappingOutcome::Mapped;
        result.protocol = byPcp ? pcp.protocol : MappingProtocol::Upnp;
        result.outsideAddress = mapped.outsideAddress;
        result.outsidePort = mapped.outsidePort;
    } else if (Failed(pcp.state) && Failed(upnp.state)) {
        result.outcome = OutcomeOf(Worse(pcp.state, upnp.state));
        // The address a router behind another NAT told.
        for (const ProtocolStatus* status : {&upnp, &pcp}) {
            if (status->state == ProtocolState::NotPublic && result.outsideAddress.empty()) {
                result.outsideAddress = status->outsideAddress;
            }
        }
    }
    return result;
}

bool PortMapping::Remove(MappingTime deadline) {
    _removalTried = true;
    for (;;) {
        const MappingTime now = MappingClock::now();
        _pcpStatus = _pcp.Pulse(_port, false, now);
        _upnpStatus = _upnp.Pulse(_port, false, now);
        if (_pcpStatus.state == ProtocolState::Idle && _upnpStatus.state == ProtocolState::Idle) return true;
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
