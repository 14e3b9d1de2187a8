// The mapping's lease on a fake clock: renewed half way through, tried again
// 30 s after a renewal that failed while the lease still runs, never for a
// lease without end.

#include "net/mapping/LeaseSchedule.h"

#include <gtest/gtest.h>

using std::chrono::seconds;

namespace {

const MappingTime t0{};  // the fake clock's zero

struct RenewalCase {
    const char* name;
    uint32_t lease;
    long long renewAfter;  // seconds after the grant; -1: never
};

const RenewalCase kRenewals[] = {
    {"an hour is renewed at half an hour", 3600, 1800},
    {"a router's two minutes at one", 120, 60},
    {"an odd lease at its half, rounded down", 7, 3},
    {"a lease of a second no sooner than a second", 1, 1},
    {"a lease without end never", 0, -1},
};

TEST(LeaseSchedule, RenewsHalfWay) {
    for (const RenewalCase& c : kRenewals) {
        SCOPED_TRACE(c.name);
        const MappingTime granted = t0 + seconds(1000);
        const auto renewal = RenewalTime(Lease{granted, c.lease});
        if (c.renewAfter < 0) {
            EXPECT_FALSE(renewal.has_value());
        } else {
            ASSERT_TRUE(renewal.has_value());
            EXPECT_EQ(seconds(c.renewAfter), *renewal - granted);
        }
    }
}

struct RetryCase {
    const char* name;
    uint32_t lease;
    long long failedAfter;  // seconds after the grant
    long long retryAfter;   // seconds after the grant; -1: never
};

const RetryCase kRetries[] = {
    {"half way through an hour: 30 s later", 3600, 1800, 1830},
    {"a second failure: 30 s later again", 3600, 1830, 1860},
    {"the last retry that still fits", 3600, 3569, 3599},
    {"one that would come as the lease ends: none", 3600, 3570, -1},
    {"past the end: none", 3600, 4000, -1},
    {"a lease without end is never renewed", 0, 10, -1},
};

TEST(LeaseSchedule, RetriesWhileTheLeaseRuns) {
    for (const RetryCase& c : kRetries) {
        SCOPED_TRACE(c.name);
        const Lease lease{t0, c.lease};
        const auto retry = RetryTime(lease, t0 + seconds(c.failedAfter));
        if (c.retryAfter < 0) {
            EXPECT_FALSE(retry.has_value());
        } else {
            ASSERT_TRUE(retry.has_value());
            EXPECT_EQ(seconds(c.retryAfter), *retry - t0);
        }
    }
}

struct OverCase {
    const char* name;
    uint32_t lease;
    long long at;
    bool over;
};

const OverCase kOver[] = {
    {"just granted", 3600, 0, false},
    {"a second before its end", 3600, 3599, false},
    {"at its end", 3600, 3600, true},
    {"a lease without end, a day on", 0, 86400, false},
};

TEST(LeaseSchedule, EndsWithItsLength) {
    for (const OverCase& c : kOver) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.over, LeaseOver(Lease{t0, c.lease}, t0 + seconds(c.at)));
    }
}

}  // namespace
