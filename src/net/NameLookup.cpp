/*
 * Runs a name lookup as a job on a worker, so that its owner can wait in short slices or just ask
 * whether it is done. Job and owner meet only in Shared, under its guard.
 */
#include "net/NameLookup.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// The job holds its own reference, so this lasts until the job has let go of it.
struct NameLookup::Shared {
    std::mutex guard;
    std::condition_variable finished;
    bool done = false;
    std::vector<SocketAddress> addresses;
};

// A thread the system cannot start leaves a lookup that found nothing.
NameLookup::NameLookup(const std::string& host, const LookupFunction& lookup, Worker::ThreadStart start)
    : _shared(std::make_shared<Shared>()), _worker(std::make_unique<Worker>(start)) {
    auto finish = [](Shared& shared, std::vector<SocketAddress> found) {
        std::lock_guard<std::mutex> lock(shared.guard);
        shared.addresses = std::move(found);
        shared.done = true;
        shared.finished.notify_all();
    };
    // The lookup runs before finish takes the lock, so Done never waits for a slow name.
    const bool posted = _worker->Post([shared = _shared, host, lookup, finish] { finish(*shared, lookup(host)); });
    if (!posted) finish(*_shared, {});
}

std::vector<SocketAddress> LookUpName(const std::string& host) {
    return ResolveAddresses(host, 0);
}

NameLookup::~NameLookup() = default;

bool NameLookup::Done() const {
    std::lock_guard<std::mutex> lock(_shared->guard);
    return _shared->done;
}

bool NameLookup::WaitDone(int milliseconds) const {
    std::unique_lock<std::mutex> lock(_shared->guard);
    // The condition is checked before waiting too, so a lookup that finished earlier returns true
    // at once.
    return _shared->finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return _shared->done; });
}

std::vector<SocketAddress> NameLookup::Addresses() const {
    std::lock_guard<std::mutex> lock(_shared->guard);
    return _shared->addresses;
}
