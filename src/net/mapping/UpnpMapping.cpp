#include "net/mapping/UpnpMapping.h"

#include "net/Worker.h"

#include <mutex>
#include <vector>

namespace {

enum class Job { None, Map, Pinhole, Renew, Remove };

struct Done {
    explicit Done(Job j = Job::None) : job(j) {}
    Job job;
    ProtocolState state = ProtocolState::Idle;  // Map
    std::string outsideAddress;                 // Map
    std::uint16_t outsidePort = 0;              // Map
    std::uint32_t lease = 0;                    // Map, Pinhole, Renew: 0 for none (Map: without end)
    bool ok = false;                            // Renew: the router took it
    bool pinholeOpen = false;                   // Pinhole
    bool addressRead = false;                   // Renew: outsideAddress is the router's now
};

}  // namespace

// Everything the worker touches. The worker holds it too, so a worker still
// inside a call when the machine goes away finishes with it intact.
struct UpnpMapping::Shared {
    UpnpCalls calls;
    std::string ipv6Address;

    std::mutex lock;
    std::optional<Done> done;  // the worker's answer, not yet taken
    bool removing = false;     // the program is ending: open nothing more
    bool adding = false;       // the job under way has passed Commit: it may open something

    // The worker's alone.
    void* gateway = nullptr;
    void* gateway6 = nullptr;
    std::string lanAddress;
    bool mapped = false;
    std::uint16_t outsidePort = 0;
    std::string pinholeId;
};

namespace {

using Shared = UpnpMapping::Shared;

// Where a job that opens something at the router passes the point of no
// return. Before it, a removal under way lets the job go with nothing opened,
// so the program need not wait for the job's discovery to end.
bool Commit(Shared& s) {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.removing) return false;
    s.adding = true;
    return true;
}

// Asks with a lease first; a router that takes only mappings without end
// (725) is asked again without one.
template <typename Add>
int AddWithLease(Add add, std::uint32_t* lease) {
    *lease = kLeaseSeconds;
    int code = add(*lease);
    if (code == kUpnpOnlyPermanentLeases) {
        *lease = 0;
        code = add(*lease);
    }
    return code;
}

// The mappings an earlier run could not take away (its call stalled at the
// end, or the program was killed): the game's own description, for this
// computer, on this port or without end. Taken away before asking again.
void TakeAwayLeftovers(Shared& s, std::uint16_t port) {
    std::vector<std::uint16_t> leftovers;
    for (int index = 0; index < kUpnpEntriesLooked; ++index) {
        UpnpEntry entry;
        if (s.calls.mappingAt(s.gateway, index, &entry) != 0) break;
        const bool ours = entry.description == kUpnpDescription && entry.lanAddress == s.lanAddress;
        if (ours && (entry.port == port || entry.lease == 0)) leftovers.push_back(entry.outsidePort);
    }
    for (std::uint16_t outsidePort : leftovers) s.calls.deleteMapping(s.gateway, outsidePort);
}

Done Map(Shared& s, std::uint16_t port) {
    Done done(Job::Map);
    UpnpGatewayFound found;
    // Asked again (the other protocol's mapping lapsed): the router found
    // the first time, by a job let go, is let go first.
    if (s.gateway) s.calls.release(s.gateway);
    s.gateway = s.calls.find(kUpnpDiscoveryMilliseconds, false, &found);
    // The program ending while the router was found: map nothing.
    if (!s.gateway || found.kind == UpnpGatewayKind::None || found.kind == UpnpGatewayKind::NotGateway || !Commit(s)) {
        done.state = ProtocolState::NoAnswer;
        return done;
    }
    s.lanAddress = found.lanAddress;
    std::string outside;
    if (found.kind != UpnpGatewayKind::NotPublic && s.calls.outsideAddress(s.gateway, &outside) != 0) outside.clear();
    if (outside.empty()) outside = found.wanAddress;
    // Text from the network: believed only in canonical form, and shown as
    // written again from its octets. Anything else is no address at all.
    outside = CanonicalIPv4(outside);
    done.outsideAddress = outside;
    // A router behind another NAT, or one that cannot tell its outside
    // address at all (older libraries report a reserved one so): a mapping
    // there would open nothing the players outside can reach.
    if (found.kind == UpnpGatewayKind::NotPublic || !IsPublicIPv4(outside)) {
        done.state = ProtocolState::NotPublic;
        return done;
    }
    TakeAwayLeftovers(s, port);
    std::uint16_t given = port;
    int code = AddWithLease(
        [&](std::uint32_t lease) { return s.calls.addMapping(s.gateway, port, port, s.lanAddress, lease); },
        &done.lease);
    if (code == kUpnpConflictInMapping) {
        code = AddWithLease(
            [&](std::uint32_t lease) {
                return s.calls.addAnyMapping(s.gateway, port, port, s.lanAddress, lease, &given);
            },
            &done.lease);
    }
    if (code != 0 || given == 0) {
        done.state = ProtocolState::Refused;
        return done;
    }
    s.mapped = true;
    s.outsidePort = given;
    done.state = ProtocolState::Mapped;
    done.outsidePort = given;
    return done;
}

// The pinhole comes from a discovery of its own: routers take pinholes only
// on their IPv6 control address.
Done Pinhole(Shared& s, std::uint16_t port) {
    Done done(Job::Pinhole);
    if (s.ipv6Address.empty()) return done;
    UpnpGatewayFound found;
    s.gateway6 = s.calls.find(kUpnpDiscoveryMilliseconds, true, &found);
    if (!s.gateway6 || !found.hasPinholes || !Commit(s)) return done;
    std::string id;
    if (s.calls.addPinhole(s.gateway6, s.ipv6Address, port, kLeaseSeconds, &id) == 0 && !id.empty()) {
        s.pinholeId = id;
        done.pinholeOpen = true;
        done.lease = kLeaseSeconds;
    }
    return done;
}

Done Renew(Shared& s, std::uint16_t port) {
    Done done(Job::Renew);
    done.lease = kLeaseSeconds;
    done.ok = true;
    if (s.mapped && s.calls.addMapping(s.gateway, s.outsidePort, port, s.lanAddress, kLeaseSeconds) != 0) {
        done.ok = false;
    }
    // The outside address again: the provider may have given the router
    // another since (a new lease, a reconnection).
    std::string outside;
    if (s.mapped && done.ok && s.calls.outsideAddress(s.gateway, &outside) == 0) {
        done.addressRead = true;
        done.outsideAddress = CanonicalIPv4(outside);
    }
    if (!s.pinholeId.empty() && s.calls.updatePinhole(s.gateway6, s.pinholeId, kLeaseSeconds) != 0) done.ok = false;
    return done;
}

Done Remove(Shared& s) {
    if (s.mapped) s.calls.deleteMapping(s.gateway, s.outsidePort);
    if (!s.pinholeId.empty()) s.calls.deletePinhole(s.gateway6, s.pinholeId);
    s.mapped = false;
    s.pinholeId.clear();
    for (void** gateway : {&s.gateway, &s.gateway6}) {
        if (*gateway) s.calls.release(*gateway);
        *gateway = nullptr;
    }
    return Done(Job::Remove);
}

Done Run(Shared& s, Job job, std::uint16_t port) {
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.adding = false;
    }
    switch (job) {
        case Job::Map: return Map(s, port);
        case Job::Pinhole: return Pinhole(s, port);
        case Job::Renew: return Renew(s, port);
        default: return Remove(s);
    }
}

}  // namespace

struct UpnpMapping::Lane {
    explicit Lane(Worker::ThreadStart start) : worker(start) {
        // Gone with something still at the router (the machine went away
        // without removing): the thread takes it away before it ends.
        worker.SetFarewell([s = shared] { Remove(*s); });
    }

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    Worker worker;
    bool started = false;    // asked since its last removal
    bool busy = false;       // its worker has a job of ours
    bool removing = false;   // its removal is posted
    bool abandoned = false;  // its job under way was let go: its answer is not waited for
    Job job = Job::None;     // the last job posted
    Lease lease{};
    std::optional<MappingTime> renewAt;

    void Post(Job next, std::uint16_t port) {
        job = next;
        busy = true;
        started = true;
        const bool posted = worker.Post([s = shared, next, port] {
            Done done = Run(*s, next, port);
            std::lock_guard<std::mutex> hold(s->lock);
            s->done = done;
        });
        if (posted) return;
        // No thread for UPnP: nothing was asked, nothing is held.
        Done none(next);
        none.state = ProtocolState::NotStarted;
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->done = none;
    }

    // Tells the worker the program is ending. True when the job under way
    // (if any) can open nothing more at the router.
    bool SetRemoving() {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->removing = true;
        return !shared->adding;
    }

    void SetWanted() {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->removing = false;
    }

    std::optional<Done> Take() {
        std::optional<Done> done;
        std::lock_guard<std::mutex> hold(shared->lock);
        done.swap(shared->done);
        if (done) busy = false;
        return done;
    }

    // Before the worker is let go: whatever it is finding, it opens nothing.
    void Quit() {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->removing = true;
    }
};

UpnpMapping::UpnpMapping(UpnpCalls calls, std::string ipv6Address)
    : _ipv4(std::make_unique<Lane>(calls.startThread)),
      _ipv6(std::make_unique<Lane>(calls.startThread)),
      _ipv6Address(std::move(ipv6Address)) {
    for (Lane* lane : {_ipv4.get(), _ipv6.get()}) {
        lane->shared->calls = calls;
        lane->shared->ipv6Address = _ipv6Address;
    }
}

UpnpMapping::~UpnpMapping() {
    _ipv4->Quit();
    _ipv6->Quit();
}

// Takes away what the lane holds, or lets its first job go where it has
// opened nothing yet. True once the lane holds nothing.
bool UpnpMapping::Drop(Lane& lane, std::uint16_t port) {
    if (!lane.started) return true;
    const bool quiet = lane.SetRemoving();
    if (lane.busy) {
        // A lane's first job, still discovering: it holds nothing and will
        // open nothing, and what it found it lets go by itself.
        const bool first = lane.job == Job::Map || lane.job == Job::Pinhole;
        if (quiet && first) {
            lane.abandoned = true;
            lane.started = false;
        }
        return !lane.started;
    }
    if (!lane.removing) {
        lane.removing = true;
        lane.Post(Job::Remove, port);
    }
    return false;
}

ProtocolStatus UpnpMapping::Pulse(std::uint16_t port, bool wanted, MappingTime now, bool ipv4) {
    Take(now);
    // A lease that ran out with every renewal unanswered: the port is closed.
    if (_status.state == ProtocolState::Mapped && LeaseOver(_ipv4->lease, now)) {
        _status.state = ProtocolState::NoAnswer;
    }
    if (!wanted) {
        const bool gone4 = Drop(*_ipv4, port);
        const bool gone6 = Drop(*_ipv6, port);
        if (gone4 && gone6) {
            _status = ProtocolStatus{};
            _started = false;
        } else {
            _status.state = ProtocolState::Removing;
        }
        return _status;
    }
    if (!_started) {
        _started = true;
        for (Lane* lane : {_ipv4.get(), _ipv6.get()}) lane->SetWanted();
        // The IPv4 mapping and the IPv6 pinhole each on a worker of its own:
        // ending never waits for the other family's discovery.
        if (!_ipv6Address.empty()) _ipv6->Post(Job::Pinhole, port);
    }
    if (!ipv4) {
        // Another protocol maps IPv4: what this one mapped too is taken away,
        // the pinhole stays.
        Drop(*_ipv4, port);
        _status.state = ProtocolState::Idle;
        _status.outsideAddress.clear();
        _status.outsidePort = 0;
    } else if (!_ipv4->started) {
        // Asked at the start, or again once the other protocol's mapping has
        // lapsed (its router rebooted).
        _ipv4->SetWanted();
        _ipv4->removing = false;
        _status.state = ProtocolState::Asking;
        _ipv4->Post(Job::Map, port);
    }
    const bool mapped = _status.state == ProtocolState::Mapped;
    for (Lane* lane : {_ipv4.get(), _ipv6.get()}) {
        const bool holds = lane == _ipv4.get() ? mapped : _status.pinholeOpen;
        if (holds && !lane->busy && lane->renewAt && now >= *lane->renewAt) lane->Post(Job::Renew, port);
    }
    return _status;
}

void UpnpMapping::Take(MappingTime now) {
    for (Lane* lane : {_ipv4.get(), _ipv6.get()}) {
        const std::optional<Done> done = lane->Take();
        if (!done) continue;
        if (lane->abandoned) {
            lane->abandoned = false;
            continue;
        }
        switch (done->job) {
            case Job::Map:
                _status.state = done->state;
                _status.outsideAddress = done->outsideAddress;
                _status.outsidePort = done->outsidePort;
                _status.permanent = done->state == ProtocolState::Mapped && done->lease == 0;
                break;
            case Job::Pinhole: _status.pinholeOpen = done->pinholeOpen; break;
            case Job::Renew:
                if (!done->ok) {
                    lane->renewAt = RetryTime(lane->lease, now);
                    continue;
                }
                // The line follows a changed outside address; one that is no
                // longer public (or unreadable) reaches no one from outside.
                if (done->addressRead && done->outsideAddress != _status.outsideAddress &&
                    _status.state == ProtocolState::Mapped) {
                    _status.outsideAddress = done->outsideAddress;
                    if (!IsPublicIPv4(done->outsideAddress)) _status.state = ProtocolState::NotPublic;
                }
                break;
            default:
                lane->started = false;
                lane->removing = false;
                if (lane == _ipv6.get()) _status.pinholeOpen = false;
                continue;
        }
        const bool holds = done->job == Job::Map       ? done->state == ProtocolState::Mapped
                           : done->job == Job::Pinhole ? done->pinholeOpen
                                                       : true;
        if (holds) {
            lane->lease = Lease{now, done->lease};
            lane->renewAt = RenewalTime(lane->lease);
        }
    }
}
