#include "net/mapping/UpnpMapping.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

enum class Job { None, Map, Pinhole, Renew, Remove };

struct Done {
    explicit Done(Job j = Job::None) : job(j) {}
    Job job;
    ProtocolState state = ProtocolState::Idle;  // Map
    std::string outsideAddress;                 // Map
    uint16_t outsidePort = 0;                   // Map
    uint32_t lease = 0;                         // Map, Renew
    bool ok = false;                            // Renew: the router took it
    bool pinholeOpen = false;                   // Pinhole
};

}  // namespace

// Everything the worker touches. The worker holds it too, so a worker still
// inside a call when the machine goes away finishes with it intact.
struct UpnpMapping::Shared {
    UpnpCalls calls;
    std::string ipv6Address;

    std::mutex lock;
    std::condition_variable wake;
    Job posted = Job::None;  // a job for the worker
    uint16_t port = 0;
    std::optional<Done> done;  // the worker's answer, not yet taken
    bool quit = false;
    std::atomic<bool> removing{false};  // skip what is not removal
    bool workerRunning = false;

    // The worker's alone.
    void* gateway = nullptr;
    void* gateway6 = nullptr;
    std::string lanAddress;
    bool mapped = false;
    uint16_t outsidePort = 0;
    std::string pinholeId;
};

namespace {

using Shared = UpnpMapping::Shared;

// Asks with a lease first; a router that takes only mappings without end
// (725) is asked again without one.
template <typename Add>
int AddWithLease(Add add, uint32_t* lease) {
    *lease = kLeaseSeconds;
    int code = add(*lease);
    if (code == kUpnpOnlyPermanentLeases) {
        *lease = 0;
        code = add(*lease);
    }
    return code;
}

Done Map(Shared& s, uint16_t port) {
    Done done(Job::Map);
    UpnpGatewayFound found;
    s.gateway = s.calls.find(kUpnpDiscoveryMilliseconds, false, &found);
    // The program ending while the router was found: map nothing more.
    if (!s.gateway || found.kind == UpnpGatewayKind::None || found.kind == UpnpGatewayKind::NotGateway || s.removing) {
        done.state = ProtocolState::NoAnswer;
        return done;
    }
    s.lanAddress = found.lanAddress;
    std::string outside;
    if (found.kind != UpnpGatewayKind::NotPublic && s.calls.outsideAddress(s.gateway, &outside) != 0) outside.clear();
    if (outside.empty()) outside = found.wanAddress;
    done.outsideAddress = outside;
    // A router behind another NAT, or one that cannot tell its outside
    // address at all (older libraries report a reserved one so): a mapping
    // there would open nothing the players outside can reach.
    if (found.kind == UpnpGatewayKind::NotPublic || !IsPublicIPv4(outside)) {
        done.state = ProtocolState::NotPublic;
        return done;
    }
    uint16_t given = port;
    int code = AddWithLease(
        [&](uint32_t lease) { return s.calls.addMapping(s.gateway, port, port, s.lanAddress, lease); }, &done.lease);
    if (code == kUpnpConflictInMapping) {
        code = AddWithLease(
            [&](uint32_t lease) { return s.calls.addAnyMapping(s.gateway, port, port, s.lanAddress, lease, &given); },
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

// The pinhole comes after the IPv4 mapping, from a discovery of its own:
// routers take pinholes only on their IPv6 control address.
Done Pinhole(Shared& s, uint16_t port) {
    Done done(Job::Pinhole);
    if (s.ipv6Address.empty()) return done;
    UpnpGatewayFound found;
    s.gateway6 = s.calls.find(kUpnpDiscoveryMilliseconds, true, &found);
    if (!s.gateway6 || !found.hasPinholes || s.removing) return done;
    std::string id;
    if (s.calls.addPinhole(s.gateway6, s.ipv6Address, port, kLeaseSeconds, &id) == 0 && !id.empty()) {
        s.pinholeId = id;
        done.pinholeOpen = true;
    }
    return done;
}

Done Renew(Shared& s, uint16_t port) {
    Done done(Job::Renew);
    done.lease = kLeaseSeconds;
    done.ok = true;
    if (s.mapped && s.calls.addMapping(s.gateway, s.outsidePort, port, s.lanAddress, kLeaseSeconds) != 0) {
        done.ok = false;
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

void Work(std::shared_ptr<Shared> s) {
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        s->wake.wait(hold, [&] { return s->posted != Job::None || s->quit; });
        if (s->posted == Job::None) break;
        const Job job = s->posted;
        const uint16_t port = s->port;
        s->posted = Job::None;
        hold.unlock();
        Done done;
        switch (job) {
            case Job::Map: done = Map(*s, port); break;
            case Job::Pinhole: done = Pinhole(*s, port); break;
            case Job::Renew: done = Renew(*s, port); break;
            default: done = Remove(*s); break;
        }
        hold.lock();
        s->done = done;
    }
    // Quitting with something still at the router (the machine went away
    // without removing): take it away before the thread ends.
    hold.unlock();
    Remove(*s);
}

}  // namespace

UpnpMapping::UpnpMapping(UpnpCalls calls, std::string ipv6Address) : _shared(std::make_shared<Shared>()) {
    _shared->calls = calls;
    _shared->ipv6Address = std::move(ipv6Address);
}

UpnpMapping::~UpnpMapping() {
    std::lock_guard<std::mutex> hold(_shared->lock);
    _shared->quit = true;
    _shared->removing = true;
    _shared->wake.notify_one();
}

ProtocolStatus UpnpMapping::Pulse(uint16_t port, bool wanted, MappingTime now, bool ipv4) {
    Take(now);
    // A lease that ran out with every renewal unanswered: the port is closed.
    if (_status.state == ProtocolState::Mapped && LeaseOver(_lease, now)) _status.state = ProtocolState::NoAnswer;
    if (!wanted && _started) {
        _shared->removing = true;
        _status.state = ProtocolState::Removing;
    }
    if (_busy) return _status;
    Job next = Job::None;
    if (!wanted) {
        if (!_started) return _status;
        if (_removed) {
            _started = false;
            _status = ProtocolStatus{};
            return _status;
        }
        next = Job::Remove;
    } else if (!_started) {
        if (!ipv4 && _shared->ipv6Address.empty()) return _status;
        _started = true;
        _removed = false;
        _shared->removing = false;
        next = ipv4 ? Job::Map : Job::Pinhole;
        if (ipv4) _status.state = ProtocolState::Asking;
    } else if ((_status.state == ProtocolState::Mapped || _status.pinholeOpen) && _renewAt && now >= *_renewAt) {
        next = Job::Renew;
    }
    if (next == Job::None) return _status;

    std::lock_guard<std::mutex> hold(_shared->lock);
    _shared->posted = next;
    _shared->port = port;
    _busy = true;
    if (!_shared->workerRunning) {
        _shared->workerRunning = true;
        std::thread(Work, _shared).detach();
    }
    _shared->wake.notify_one();
    return _status;
}

void UpnpMapping::Take(MappingTime now) {
    std::optional<Done> done;
    {
        std::lock_guard<std::mutex> hold(_shared->lock);
        done.swap(_shared->done);
    }
    if (!done) return;
    _busy = false;
    switch (done->job) {
        case Job::Map:
            _status.state = done->state;
            _status.outsideAddress = done->outsideAddress;
            _status.outsidePort = done->outsidePort;
            if (done->state == ProtocolState::Mapped) {
                _lease = Lease{now, done->lease};
                _renewAt = RenewalTime(_lease);
            }
            // Then the IPv6 pinhole, whatever IPv4 gave.
            if (!_shared->ipv6Address.empty()) {
                std::lock_guard<std::mutex> hold(_shared->lock);
                _shared->posted = Job::Pinhole;
                _shared->wake.notify_one();
                _busy = true;
            }
            break;
        case Job::Pinhole:
            _status.pinholeOpen = done->pinholeOpen;
            // A pinhole alone (NAT-PMP mapped IPv4) keeps a lease of its own.
            if (done->pinholeOpen && _status.state != ProtocolState::Mapped) {
                _lease = Lease{now, kLeaseSeconds};
                _renewAt = RenewalTime(_lease);
            }
            break;
        case Job::Renew:
            if (done->ok) {
                _lease = Lease{now, done->lease};
                _renewAt = RenewalTime(_lease);
            } else {
                _renewAt = RetryTime(_lease, now);
            }
            break;
        default:
            _removed = true;
            _status = ProtocolStatus{};
            break;
    }
}
