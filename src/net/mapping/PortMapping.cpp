#include "net/mapping/PortMapping.h"

#include "net/SocketPlatform.h"

#include <thread>

namespace {

bool Failed(ProtocolState state) {
    return state == ProtocolState::NoAnswer || state == ProtocolState::Refused || state == ProtocolState::NotPublic ||
           state == ProtocolState::NotStarted;
}

// The more telling of two failures: a router behind another NAT says more
// than a refusal, a refusal more than a protocol that could not be asked,
// and that more than silence.
ProtocolState Worse(ProtocolState a, ProtocolState b) {
    for (ProtocolState s : {ProtocolState::NotPublic, ProtocolState::Refused, ProtocolState::NotStarted}) {
        if (a == s || b == s) return s;
    }
    return ProtocolState::NoAnswer;
}

MappingOutcome OutcomeOf(ProtocolState failure) {
    switch (failure) {
        case ProtocolState::NotPublic: return MappingOutcome::NotPublic;
        case ProtocolState::Refused: return MappingOutcome::Refused;
        case ProtocolState::NotStarted: return MappingOutcome::NotStarted;
        default: return MappingOutcome::NoRouter;
    }
}

}  // namespace

PortMapping::Calls PortMapping::Libraries() {
    return Calls{SystemPcpCalls(), MiniupnpcCalls()};
}

PortMapping::PortMapping(std::uint16_t port, std::string ipv6Address, Calls calls)
    : _port(port), _pcp(calls.pcp, ipv6Address), _upnp(calls.upnp, std::move(ipv6Address)) {}

PortMapping::~PortMapping() {
    // An ending that already took its turn at removing keeps to its own deadline.
    if (!_removalTried) Remove(MappingClock::now() + kRemovalPatience);
}

MappingResult PortMapping::Pulse(MappingTime now) {
    // Port 0 is no port: NAT-PMP reads internal port 0 with lifetime 0 as
    // "delete every mapping of this computer". Nothing is asked.
    if (_port == 0) {
        MappingResult none;
        none.outcome = MappingOutcome::NoPort;
        return none;
    }
    // Both protocols are asked at once, and the first to map is the one the
    // screen shows: the other is then taken away if it mapped too (UPnP keeps
    // its IPv6 pinhole). A winner whose mapping lapsed (its router rebooted)
    // hands back to the other.
    if (_winner != MappingProtocol::None && !Mapped(_winner)) _winner = MappingProtocol::None;
    _pcpStatus = PulsePcp(_winner != MappingProtocol::Upnp, now);
    if (_winner == MappingProtocol::None && _pcpStatus.state == ProtocolState::Mapped) {
        _winner = MappingProtocol::Pcp;
    }
    _upnpStatus = _upnp.Pulse(_port, true, now, _winner != MappingProtocol::Pcp);
    if (_winner == MappingProtocol::None && _upnpStatus.state == ProtocolState::Mapped) {
        _winner = MappingProtocol::Upnp;
    }
    return Combine();
}

bool PortMapping::Mapped(MappingProtocol protocol) const {
    const ProtocolStatus& status = protocol == MappingProtocol::Upnp ? _upnpStatus : _pcpStatus;
    return status.state == ProtocolState::Mapped;
}

// The one place that calls PCP's machine (PCP, or NAT-PMP on a router that
// speaks only that). Told it is not wanted, it takes its IPv6 pinhole away
// too: UPnP, which won IPv4, then keeps its own.
ProtocolStatus PortMapping::PulsePcp(bool wanted, MappingTime now) {
    return _pcp.Pulse(_port, wanted, now);
}

MappingResult PortMapping::Combine() const {
    MappingResult result;
    const ProtocolStatus& pcp = _pcpStatus;
    const ProtocolStatus& upnp = _upnpStatus;
    // A pinhole opened by either protocol.
    result.pinholeOpen = upnp.pinholeOpen || pcp.pinholeOpen;
    if (_winner != MappingProtocol::None) {
        const bool byPcp = _winner == MappingProtocol::Pcp;
        const ProtocolStatus& mapped = byPcp ? pcp : upnp;
        result.outcome = MappingOutcome::Mapped;
        result.protocol = byPcp ? pcp.protocol : MappingProtocol::Upnp;
        // Whichever protocol told it, the address goes out in one form only.
        result.outsideAddress = CanonicalIPv4(mapped.outsideAddress);
        result.outsidePort = mapped.outsidePort;
        result.permanent = mapped.permanent;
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
        _pcpStatus = PulsePcp(false, now);
        _upnpStatus = _upnp.Pulse(_port, false, now);
        if (_pcpStatus.state == ProtocolState::Idle && _upnpStatus.state == ProtocolState::Idle) return true;
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
