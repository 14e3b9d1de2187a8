/*
 * Steps one port mapping through its life, at most one step per Pulse. The usual path is Idle,
 * AskingAddress, AskingMapping, Mapped, then Renewing and back to Mapped. Each question sets
 * _deadline, and the matching Read method either takes the answer or gives up once that moment has
 * passed. Pulses with wanted false lead through Removing, where a mapping may exist, back to Idle.
 * The router handle is open from Start until Close, which every path to Idle or Failed goes
 * through.
 */
#include "net/mapping/NatPmpMapping.h"

NatPmpMapping::NatPmpMapping(NatPmpCalls calls) : _calls(calls) {}

// Closes the handle without asking for removal; only pulses with wanted false do that, otherwise
// the mapping stays until its lease ends.
NatPmpMapping::~NatPmpMapping() {
    Close();
}

ProtocolStatus NatPmpMapping::Pulse(uint16_t port, bool wanted, MappingTime now) {
    if (!wanted) {
        switch (_step) {
            case Step::Idle: break;
            // Only the address was asked: nothing can be mapped, nothing to take away.
            case Step::AskingAddress:
            case Step::Failed:
                Close();
                _step = Step::Idle;
                break;
            case Step::Removing: ReadRemoval(now); break;
            // A question in flight may still map the port: take it away too.
            default: Remove(port, now); break;
        }
        return Status();
    }
    switch (_step) {
        case Step::Idle: Start(now); break;
        case Step::AskingAddress: ReadAddress(port, now); break;
        case Step::AskingMapping: ReadMapping(now); break;
        case Step::Mapped:
            // A lease that ran out with every renewal unanswered: the port is closed.
            if (LeaseOver(_lease, now)) {
                Fail(ProtocolState::NoAnswer);
            } else if (_renewAt && now >= *_renewAt) {
                Renew(port, now);
            }
            break;
        case Step::Renewing: ReadRenewal(now); break;
        // Wanted again in the middle of a removal: the removal finishes first, and the pulse after
        // it starts afresh from Idle.
        case Step::Removing: ReadRemoval(now); break;
        case Step::Failed: break;
    }
    return Status();
}

void NatPmpMapping::Start(MappingTime now) {
    _router = _calls.open();
    if (!_router || !_calls.askAddress(_router)) return Fail(ProtocolState::NoAnswer);
    _step = Step::AskingAddress;
    _deadline = now + kNatPmpPatience;
}

void NatPmpMapping::ReadAddress(uint16_t port, MappingTime now) {
    const NatPmpAnswer answer = _calls.read(_router);
    if (answer.kind == NatPmpAnswer::Wait) {
        if (now >= _deadline) Fail(ProtocolState::NoAnswer);
        return;
    }
    if (answer.kind != NatPmpAnswer::Address) {
        return Fail(answer.kind == NatPmpAnswer::Failed ? answer.failure : ProtocolState::NoAnswer);
    }
    _outsideAddress = answer.address;
    // Behind a second router or a carrier's NAT a mapping here opens nothing
    // that players outside can reach: say so rather than hand out the address.
    if (!IsPublicIPv4(_outsideAddress)) return Fail(ProtocolState::NotPublic);
    // Asks for the same number outside as inside, but the router may grant another, so the port to
    // give out is the one in its answer.
    if (!_calls.askMapping(_router, port, port, kLeaseSeconds)) return Fail(ProtocolState::NoAnswer);
    _step = Step::AskingMapping;
    _deadline = now + kNatPmpPatience;
}

void NatPmpMapping::ReadMapping(MappingTime now) {
    const NatPmpAnswer answer = _calls.read(_router);
    if (answer.kind == NatPmpAnswer::Wait) {
        if (now >= _deadline) Fail(ProtocolState::NoAnswer);
        return;
    }
    // A lifetime of 0 in the answer means the router took nothing on.
    if (answer.kind != NatPmpAnswer::Mapping || answer.lifetime == 0 || answer.outsidePort == 0) {
        return Fail(answer.kind == NatPmpAnswer::Failed ? answer.failure : ProtocolState::Refused);
    }
    _outsidePort = answer.outsidePort;
    // The schedule follows the lease granted, not the one asked for: a grant of 600 seconds is
    // renewed after 300, though 3600 were requested.
    _lease = Lease{now, answer.lifetime};
    _renewAt = RenewalTime(_lease);
    _step = Step::Mapped;
}

// Asks for the outside port already granted, so that the address players were given can stay
// valid. If the question cannot even be sent, the step stays Mapped and only the next attempt
// moves.
void NatPmpMapping::Renew(uint16_t port, MappingTime now) {
    if (_calls.askMapping(_router, port, _outsidePort, kLeaseSeconds)) {
        _step = Step::Renewing;
        _deadline = now + kNatPmpPatience;
    } else {
        _renewAt = RetryTime(_lease, now);
    }
}

void NatPmpMapping::ReadRenewal(MappingTime now) {
    const NatPmpAnswer answer = _calls.read(_router);
    if (answer.kind == NatPmpAnswer::Mapping && answer.lifetime != 0 && answer.outsidePort != 0) {
        _outsidePort = answer.outsidePort;
        _lease = Lease{now, answer.lifetime};
        _renewAt = RenewalTime(_lease);
        _step = Step::Mapped;
        return;
    }
    if (answer.kind == NatPmpAnswer::Wait && now < _deadline) return;
    // No answer, or no: the old lease runs on; try again while it lasts.
    _step = Step::Mapped;
    // With a 3600 second lease, a renewal asked at 1800 and given up at 1802.5 is tried again at
    // 1832.5. Once no retry fits in the lease, _renewAt is empty and Mapped simply waits for
    // LeaseOver to fail it.
    _renewAt = RetryTime(_lease, now);
}

void NatPmpMapping::Remove(uint16_t port, MappingTime now) {
    // The lifetime of 0 is what makes this a removal; the port must be the one that was mapped.
    if (_router && _calls.askMapping(_router, port, 0, 0)) {
        _step = Step::Removing;
        _deadline = now + kNatPmpPatience;
    } else {
        Close();
        _step = Step::Idle;
    }
}

void NatPmpMapping::ReadRemoval(MappingTime now) {
    const NatPmpAnswer answer = _calls.read(_router);
    // Any answer ends the removal, even a refusal, and so does silence past the deadline, so
    // Removing cannot last for ever.
    if (answer.kind == NatPmpAnswer::Wait && now < _deadline) return;
    Close();
    _step = Step::Idle;
}

void NatPmpMapping::Fail(ProtocolState why) {
    Close();
    _failure = why;
    _step = Step::Failed;
}

// Clearing the pointer makes a second call harmless, as when a Failed step is closed again or the
// destructor follows.
void NatPmpMapping::Close() {
    if (_router) _calls.close(_router);
    _router = nullptr;
}

ProtocolStatus NatPmpMapping::Status() const {
    ProtocolStatus status;
    switch (_step) {
        case Step::Idle: status.state = ProtocolState::Idle; break;
        case Step::AskingAddress:
        case Step::AskingMapping: status.state = ProtocolState::Asking; break;
        case Step::Mapped:
        // A renewal in flight still reports Mapped, because the old lease holds meanwhile.
        case Step::Renewing: status.state = ProtocolState::Mapped; break;
        case Step::Removing: status.state = ProtocolState::Removing; break;
        case Step::Failed: status.state = _failure; break;
    }
    if (status.state == ProtocolState::Mapped || status.state == ProtocolState::NotPublic) {
        status.outsideAddress = _outsideAddress;
    }
    if (status.state == ProtocolState::Mapped) status.outsidePort = _outsidePort;
    return status;
}
