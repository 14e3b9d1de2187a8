#pragma once

#include "net/mapping/MappingResult.h"

#include <chrono>
#include <cstdint>
#include <optional>

// A mapping is asked for with a lease of about an hour and asked for again
// half way through it while the server runs, so a server that stops without
// a word (a crash, a cut cable) leaves the port open an hour at most.
constexpr std::uint32_t kLeaseSeconds = 3600;
// A renewal that got no answer is tried again this much later, while the
// lease still runs.
constexpr std::chrono::seconds kRenewalRetry{30};

struct Lease {
    MappingTime granted;    // when the router's answer came
    std::uint32_t seconds;  // what the router granted; 0 is a lease without end
};

// When to renew: half way through the lease, at least a second after it was
// granted; never for a lease without end.
std::optional<MappingTime> RenewalTime(const Lease& lease);
// After a renewal failed at failedAt: kRenewalRetry later, or never once the
// lease will have ended by then (the port is closed: the mapping is lost),
// and never for a lease without end, which is never renewed.
std::optional<MappingTime> RetryTime(const Lease& lease, MappingTime failedAt);
// True once a lease with an end has run out.
bool LeaseOver(const Lease& lease, MappingTime now);
