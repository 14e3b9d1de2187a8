#include "net/mapping/PcpMapping.h"

#include <random>

using std::chrono::duration_cast;
using std::chrono::seconds;

namespace {

// A datagram a pulse reads at most: a router flooding its socket cannot
// hold the window's thread.
constexpr int kReadsPerPulse = 16;

PcpNonce NewNonce() {
    std::random_device source;
    PcpNonce nonce;
    for (std::uint8_t& byte : nonce) byte = static_cast<std::uint8_t>(source());
    return nonce;
}

}  // namespace

PcpMapping::PcpMapping(PcpCalls calls, std::string ipv6Address)
    : _calls(calls), _ipv4(_calls, false, ""), _ipv6(_calls, true, ipv6Address), _pinholeWanted(!ipv6Address.empty()) {}

PcpMapping::~PcpMapping() = default;

ProtocolStatus PcpMapping::Pulse(std::uint16_t port, bool wanted, MappingTime now) {
    _ipv4.Pulse(port, wanted, now);
    _ipv6.Pulse(port, wanted && _pinholeWanted, now);
    ProtocolStatus status = _ipv4.Status();
    const ProtocolStatus pinhole = _ipv6.Status();
    status.pinholeOpen = pinhole.state == ProtocolState::Mapped;
    if (status.state == ProtocolState::Idle && pinhole.state == ProtocolState::Removing) {
        status.state = ProtocolState::Removing;
    }
    status.remaps += pinhole.remaps;
    return status;
}

PcpMapping::Leg::Leg(const PcpCalls& calls, bool ipv6, std::string from)
    : _calls(calls), _ipv6(ipv6), _from(std::move(from)) {}

PcpMapping::Leg::~Leg() {
    Close();
}

void PcpMapping::Leg::Pulse(std::uint16_t port, bool wanted, MappingTime now) {
    if (!wanted) {
        switch (_step) {
            case Step::Idle: break;
            case Step::Failed:
                Close();
                _step = Step::Idle;
                break;
            case Step::Removing:
                Read(now);
                if (_question != Question::None) Resend(now);
                break;
            // A question in flight may still map the port: take it away too.
            default: Remove(now); break;
        }
        return;
    }
    switch (_step) {
        case Step::Idle: Start(port, now); break;
        case Step::Failed: break;
        case Step::Mapped:
            if (LeaseOver(_lease, now)) {
                // Every renewal went unanswered and the router has let the
                // port go: ask again from the start.
                ++_remaps;
                _leased = false;
                _step = Step::Asking;
                return Ask(_natpmp ? Question::NatAddress : Question::PcpMap, now);
            }
            if (_question != Question::None) break;
            if (_renewAt && now >= *_renewAt) Ask(_natpmp ? Question::NatAddress : Question::PcpMap, now);
            return;
        default: break;
    }
    if (_question != Question::None) {
        Read(now);
        if (_question != Question::None) Resend(now);
    }
}

void PcpMapping::Leg::Start(std::uint16_t port, MappingTime now) {
    _leased = false;
    _addressKnown = false;
    _natpmp = false;
    _epochAt.reset();
    _failAfterRemoval.reset();
    // Port 0 is never sent: to NAT-PMP, internal port 0 with lifetime 0 means
    // "every mapping of this computer".
    if (port == 0) return Fail(ProtocolState::NoAnswer);
    _socket = _calls.open(_ipv6, _from);
    WireAddress client{};
    if (!_socket || !_calls.local(_socket, client)) return Fail(ProtocolState::NoAnswer);
    _request = PcpMapRequest{NewNonce(), client, port, port, NoAddress(_ipv6), kLeaseSeconds};
    _mapsSent = 0;
    _step = Step::Asking;
    Ask(Question::PcpMap, now);
}

void PcpMapping::Leg::Ask(Question question, MappingTime now) {
    // What came before this question (a late second answer to the last one)
    // answers nothing now: each reply is read only against the question in flight.
    std::vector<std::uint8_t> stale;
    for (int i = 0; i < kReadsPerPulse && _calls.receive(_socket, stale) == PcpCalls::Datagram; ++i) {
    }
    _heard = false;
    _question = question;
    const bool pinhole = _ipv6 && question == Question::PcpMap;
    _interval = pinhole ? kPinholeFirstResend : kPcpFirstResend;
    _deadline = now + (pinhole ? kPinholePatience : kPcpPatience);
    _nextSend = now + _interval;
    Send(now);
}

void PcpMapping::Leg::Send(MappingTime now) {
    if (_question == Question::PcpMap) ++_mapsSent;
    if (!_calls.send(_socket, Bytes())) Unanswered(now);
}

std::vector<std::uint8_t> PcpMapping::Leg::Bytes() const {
    switch (_question) {
        case Question::NatAddress: return EncodeNatPmpAddressRequest();
        case Question::NatMap: return EncodeNatPmpMap(_request.port, _request.suggestedPort, kLeaseSeconds);
        case Question::Delete: return _natpmp ? EncodeNatPmpMap(_request.port, 0, 0) : EncodePcpMap(_request);
        default: return EncodePcpMap(_request);
    }
}

void PcpMapping::Leg::Resend(MappingTime now) {
    if (now >= _deadline) return Unanswered(now);
    if (now < _nextSend) return;
    _interval *= 2;
    _nextSend = now + _interval;
    Send(now);
}

void PcpMapping::Leg::Read(MappingTime now) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < kReadsPerPulse; ++i) {
        const PcpCalls::Received received = _calls.receive(_socket, bytes);
        if (received == PcpCalls::Nothing) return;
        if (received == PcpCalls::Gone) return Unanswered(now);
        _heard = true;
        std::optional<RouterReply> reply;
        const bool natpmpMap = _question == Question::NatMap || (_question == Question::Delete && _natpmp);
        if (_question == Question::NatAddress) {
            reply = DecodeNatPmpAddress(bytes.data(), bytes.size());
        } else if (natpmpMap) {
            reply = DecodeNatPmpMap(bytes.data(), bytes.size(), _request.port);
        } else {
            reply = DecodePcpMap(bytes.data(), bytes.size(), _request);
        }
        // Anything else (a late answer to an earlier question, a stranger's
        // packet, a reply cut short) is no answer: the question stays asked.
        if (reply) return Answered(*reply, now);
    }
}

void PcpMapping::Leg::Answered(const RouterReply& reply, MappingTime now) {
    CheckEpoch(reply.epoch, now);
    if (_question == Question::Delete && !_natpmp && reply.verdict == RouterReply::Refused && _mapsSent > 1) {
        // Refused with the mapping's own nonce: miniupnpd 2.3.1 does so for
        // a pinhole whose request came twice (a resend, a renewal). It still
        // takes a new lease: the shortest it grants, so the hole closes soon.
        // Asked once only, the refusal is someone else's (UPnP updated the
        // same pinhole, and takes it away itself): nothing is asked again.
        _request.lifetime = 1;
        return Ask(Question::Shorten, now);
    }
    if (_question == Question::Delete || _question == Question::Shorten) return Removed();
    switch (reply.verdict) {
        case RouterReply::Granted: return Granted(reply, now);
        case RouterReply::OldVersion:
            // A NAT-PMP router; there is no NAT-PMP over IPv6.
            if (_question == Question::PcpMap && !_ipv6) {
                _natpmp = true;
                return Ask(Question::NatAddress, now);
            }
            return _leased ? Unanswered(now) : Fail(ProtocolState::NoAnswer);
        case RouterReply::NoOutside: return _leased ? Unanswered(now) : Fail(ProtocolState::NotPublic);
        case RouterReply::Refused: return _leased ? Unanswered(now) : Fail(ProtocolState::Refused);
    }
}

void PcpMapping::Leg::Granted(const RouterReply& reply, MappingTime now) {
    const bool addressCarried = _question != Question::NatMap;
    if (addressCarried) {
        if (_leased && _addressKnown && reply.outsideAddress != _outsideAddress) ++_remaps;
        _outsideAddress = reply.outsideAddress;
        _addressKnown = true;
    }
    // Behind a second router or a carrier's NAT a mapping here opens nothing
    // that players outside can reach: say so rather than hand out the address.
    const bool reachable = _ipv6 || IsPublicIPv4(AddressText(_outsideAddress));
    if (_question == Question::NatAddress) {
        if (!reachable && !_leased) return Fail(ProtocolState::NotPublic);
        if (reachable) return Ask(Question::NatMap, now);
    } else if (reply.lifetime == 0 || reply.outsidePort == 0) {
        // A "yes" that maps nothing.
        return _leased ? Unanswered(now) : Fail(ProtocolState::Refused);
    } else {
        _outsidePort = reply.outsidePort;
        _lease = Lease{now, reply.lifetime};
        _leased = true;
        _renewAt = RenewalTime(_lease);
        // Renewals ask for what was granted.
        _request.suggestedPort = _outsidePort;
        if (!_natpmp) _request.suggestedAddress = _outsideAddress;
        _question = Question::None;
        _step = Step::Mapped;
    }
    if (!reachable) {
        _failAfterRemoval = ProtocolState::NotPublic;
        Remove(now);
    }
}

void PcpMapping::Leg::Unanswered(MappingTime now) {
    if (_question == Question::Delete || _question == Question::Shorten) return Removed();
    if (!_leased) {
        // The gateway sent something, if nothing that could be read: it may
        // have mapped the port all the same, so it is asked to take it away.
        const bool mayBeMapped = _question == Question::PcpMap || _question == Question::NatMap;
        if (!_heard || !mayBeMapped) return Fail(ProtocolState::NoAnswer);
        _failAfterRemoval = ProtocolState::NoAnswer;
        return Remove(now);
    }
    // A renewal unanswered or refused: the old lease runs on; try again while it lasts.
    _question = Question::None;
    _step = Step::Mapped;
    _renewAt = RetryTime(_lease, now);
}

// RFC 6887, 8.5: the router's clock must have run about as fast as ours
// since its last answer; one that went back, or jumped, restarted and lost
// its mappings. The answer in hand maps again in any case (a renewal is a
// full request), so the loss is counted and the new values taken.
void PcpMapping::Leg::CheckEpoch(std::uint32_t epoch, MappingTime now) {
    if (_epochAt && _leased) {
        const long long ours = duration_cast<seconds>(now - *_epochAt).count();
        const long long theirs = static_cast<long long>(epoch) - static_cast<long long>(_epoch);
        const bool lost = epoch + 1ll < _epoch || ours + 2 < theirs - theirs / 16 || theirs + 2 < ours - ours / 16;
        if (lost) ++_remaps;
    }
    _epochAt = now;
    _epoch = epoch;
}

void PcpMapping::Leg::Remove(MappingTime now) {
    const bool mayBeMapped = _leased || _question == Question::PcpMap || _question == Question::NatMap;
    if (_socket && mayBeMapped) {
        _request.lifetime = 0;
        _step = Step::Removing;
        return Ask(Question::Delete, now);
    }
    Removed();
}

// Gone from the router, or given up: a router behind another NAT is said so.
void PcpMapping::Leg::Removed() {
    Close();
    _question = Question::None;
    _leased = false;
    _step = _failAfterRemoval ? Step::Failed : Step::Idle;
    if (_failAfterRemoval) _failure = *_failAfterRemoval;
}

void PcpMapping::Leg::Fail(ProtocolState why) {
    Close();
    _failure = why;
    _step = Step::Failed;
    _question = Question::None;
    _leased = false;
}

void PcpMapping::Leg::Close() {
    if (_socket) _calls.close(_socket);
    _socket = nullptr;
}

ProtocolStatus PcpMapping::Leg::Status() const {
    ProtocolStatus status;
    switch (_step) {
        case Step::Idle: status.state = ProtocolState::Idle; break;
        case Step::Asking: status.state = ProtocolState::Asking; break;
        case Step::Mapped: status.state = ProtocolState::Mapped; break;
        case Step::Removing: status.state = ProtocolState::Removing; break;
        case Step::Failed: status.state = _failure; break;
    }
    const bool told = status.state == ProtocolState::Mapped || status.state == ProtocolState::NotPublic;
    if (told && _addressKnown) status.outsideAddress = AddressText(_outsideAddress);
    if (status.state == ProtocolState::Mapped) {
        status.outsidePort = _outsidePort;
        status.protocol = _natpmp ? MappingProtocol::NatPmp : MappingProtocol::Pcp;
    }
    status.remaps = _remaps;
    return status;
}
