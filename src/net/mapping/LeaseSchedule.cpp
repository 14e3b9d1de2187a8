/*
 * Works out from a lease's grant time and length when to renew, when to retry and when it has run
 * out.
 */
#include "net/mapping/LeaseSchedule.h"

#include <algorithm>

using std::chrono::seconds;

namespace {

MappingTime End(const Lease& lease) {
    return lease.granted + seconds(lease.seconds);
}

}  // namespace

std::optional<MappingTime> RenewalTime(const Lease& lease) {
    if (lease.seconds == 0) return std::nullopt;
    return lease.granted + std::max(seconds(1), seconds(lease.seconds / 2));
}

std::optional<MappingTime> RetryTime(const Lease& lease, MappingTime failedAt) {
    if (lease.seconds == 0) return std::nullopt;
    const MappingTime again = failedAt + kRenewalRetry;
    // A 60 s lease whose renewal fails at 30 s would retry at 60 s, its very end, so none is due.
    if (again >= End(lease)) return std::nullopt;
    return again;
}

bool LeaseOver(const Lease& lease, MappingTime now) {
    return lease.seconds != 0 && now >= End(lease);
}
