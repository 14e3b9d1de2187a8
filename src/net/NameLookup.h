#pragma once

// The client's name lookup, off the window's thread. The system's lookup can
// only block, for as long as a slow DNS server takes, so it runs on a thread
// of its own; the client looks whether it is done between the slices of its
// wait. Giving up never waits for it (the Worker's rule): the thread is left
// to finish on its own and its result, shared with it, is dropped then.

#include "net/SocketPlatform.h"
#include "net/Worker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The lookup itself, giving addresses with port 0; tests hand in a slow or scripted one.
using LookupFunction = std::function<std::vector<SocketAddress>(const std::string& host)>;
std::vector<SocketAddress> LookUpName(const std::string& host);

class NameLookup {
public:
    explicit NameLookup(const std::string& host, const LookupFunction& lookup = LookUpName,
                        Worker::ThreadStart start = Worker::StartThread);
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Never waits.
    bool Done() const;
    // Waits until the lookup is done, at most `milliseconds`; true when it is.
    bool WaitDone(int milliseconds) const;
    // The addresses found, once Done; none before, or when the name does not resolve.
    std::vector<SocketAddress> Addresses() const;

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
    std::unique_ptr<Worker> _worker;
};
