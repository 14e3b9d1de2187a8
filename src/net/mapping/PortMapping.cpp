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
    return Calls{LibNatPmpCalls(), MiniupnpcCalls()};
}

PortMapping::PortMapping(uint16_t port, std::string ipv6Address, Calls calls)
    : _port(port), _socketLayer(StartSocketLayer()), _natpmp(calls.natpmp), _upnp(calls.upnp, std::move(ipv6Address)) {}

PortMapping::~PortMapping() {
    // An ending that already took its turn at removing keeps to its own deadline.
    if (!_removalTried) Remove(MappingClock::now() + kRemovalPatience);
    if (_socketLayer) StopSocketLayer();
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
    // the IPv6 pinhole, which only it offers). A winner whose mapping lapsed
    // (its router rebooted) hands back to the other.
    if (_winner != MappingProtocol::None && !Mapped(_winner)) _winner = MappingProtocol::None;
    _natpmpStatus = PulseNatPmp(_winner != MappingProtocol::Upnp, now);
    if (_winner == MappingProtocol::None && _natpmpStatus.state == ProtocolState::Mapped) {
        _winner = MappingProtocol::NatPmp;
    }
    _upnpStatus = _upnp.Pulse(_port, true, now, _winner != MappingProtocol::NatPmp);
    if (_winner == MappingProtocol::None && _upnpStatus.state == ProtocolState::Mapped) {
        _winner = MappingProtocol::Upnp;
    }
    return Combine();
}

bool PortMapping::Mapped(MappingProtocol protocol) const {
    const ProtocolStatus& status = protocol == MappingProtocol::NatPmp ? _natpmpStatus : _upnpStatus;
    return status.state == ProtocolState::Mapped;
}

// The one place that calls the NAT-PMP machine.
ProtocolStatus PortMapping::PulseNatPmp(bool wanted, MappingTime now) {
    return _natpmp.Pulse(_port, wanted, now);
}

MappingResult PortMapping::Combine() const {
    MappingResult result;
    const ProtocolStatus& natpmp = _natpmpStatus;
    const ProtocolStatus& upnp = _upnpStatus;
    // A pinhole opened by either protocol.
    result.pinholeOpen = upnp.pinholeOpen || natpmp.pinholeOpen;
    if (_winner != MappingProtocol::None) {
        const bool byNatPmp = _winner == MappingProtocol::NatPmp;
        const ProtocolStatus& mapped = byNatPmp ? natpmp : upnp;
        result.outcome = MappingOutcome::Mapped;
        result.protocol = byNatPmp ? MappingProtocol::NatPmp : MappingProtocol::Upnp;
        // Whichever protocol told it, the address goes out in one form only.
        result.outsideAddress = CanonicalIPv4(mapped.outsideAddress);
        result.outsidePort = mapped.outsidePort;
        result.permanent = mapped.permanent;
    } else if (Failed(natpmp.state) && Failed(upnp.state)) {
        result.outcome = OutcomeOf(Worse(natpmp.state, upnp.state));
        // The address a router behind another NAT told.
        for (const ProtocolStatus* status : {&upnp, &natpmp}) {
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
        _natpmpStatus = PulseNatPmp(false, now);
        _upnpStatus = _upnp.Pulse(_port, false, now);
        if (_natpmpStatus.state == ProtocolState::Idle && _upnpStatus.state == ProtocolState::Idle) return true;
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
