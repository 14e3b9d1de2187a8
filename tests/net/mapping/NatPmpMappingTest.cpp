// The NAT-PMP machine against a fake router: each pulse sends or reads and
// never waits; the outside address first, then the mapping; a silent router
// given up after 2.5 s; renewal at half time; removal with a lifetime of 0.

#include "net/mapping/FakeRouters.h"

#include <natpmp.h>

#include <gtest/gtest.h>

using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The expected log texts spell this port out, as in "map 5000 5000 3600", so they have to change
// along with it.
constexpr uint16_t kPort = 5000;

// Pulses on a fake clock, 50 ms apart, until the state is not `whileIn`
// or `limit` has passed on it.
ProtocolStatus PulseWhile(NatPmpMapping& mapping, MappingTime& now, ProtocolState whileIn, bool wanted = true,
                          milliseconds limit = milliseconds(10000)) {
    // `now` belongs to the caller and stays at the pulse that ended the wait, so a test can go on
    // from that moment. The first pulse comes before any time passes. A machine that is stuck
    // comes back still in `whileIn` after 10 s, 200 steps of 50 ms, and the caller's check on the
    // state fails instead of the test hanging.
    const MappingTime end = now + limit;
    ProtocolStatus status = mapping.Pulse(kPort, wanted, now);
    while (status.state == whileIn && now < end) {
        now += milliseconds(50);
        status = mapping.Pulse(kPort, wanted, now);
    }
    return status;
}

TEST(NatPmpMapping, AsksTheAddressThenMapsThePort) {
    FakeNatPmp router;
    NatPmpMapping mapping(router.Calls());
    MappingTime now{};
    const ProtocolStatus status = PulseWhile(mapping, now, ProtocolState::Asking);
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ("11.22.33.2", status.outsideAddress);
    EXPECT_EQ(kPort, status.outsidePort);
    // The log holds the order as well as the content: the address first, then the mapping with the
    // port, the same port suggested outside, and an hour's lifetime.
    const std::vector<std::string> asked{"address", "map 5000 5000 3600"};
    EXPECT_EQ(asked, router.asked);
}

TEST(NatPmpMapping, CarriesTheOutsidePortTheRouterGave) {
    FakeNatPmp router;
    // Different from kPort, so a machine that reported the port it asked for would fail.
    router.mapping.outsidePort = 40123;
    NatPmpMapping mapping(router.Calls());
    MappingTime now{};
    EXPECT_EQ(40123, PulseWhile(mapping, now, ProtocolState::Asking).outsidePort);
}

TEST(NatPmpMapping, GivesUpOnASilentRouterWithinItsPatience) {
    FakeNatPmp router;
    router.silent = true;
    NatPmpMapping mapping(router.Calls());
    const MappingTime start{};
    MappingTime now = start;
    const ProtocolStatus status = PulseWhile(mapping, now, ProtocolState::Asking);
    EXPECT_EQ(ProtocolState::NoAnswer, status.state);
    EXPECT_GE(now - start, kNatPmpPatience);
    // Time moves in steps of 50 ms, so giving up may be seen up to one step late.
    EXPECT_LE(now - start, kNatPmpPatience + milliseconds(50));
    EXPECT_EQ(router.opened, router.closed);
}

TEST(NatPmpMapping, NoGatewayIsNoAnswerAtOnce) {
    FakeNatPmp router;
    router.gateway = false;
    NatPmpMapping mapping(router.Calls());
    // A single pulse with the clock standing still: the answer has to come from the missing
    // gateway, not from patience running out.
    EXPECT_EQ(ProtocolState::NoAnswer, mapping.Pulse(kPort, true, MappingTime{}).state);
    EXPECT_TRUE(router.asked.empty());
}

// The answers of a router where all goes well; a failure row replaces one and keeps the other, so
// only one thing goes wrong at a time.
constexpr Answer kGoodAddress{NatPmpAnswer::Address, "11.22.33.2", 0, 0, ProtocolState::NoAnswer};
constexpr Answer kGoodMapping{NatPmpAnswer::Mapping, "", 0, 3600, ProtocolState::NoAnswer};

struct FailureCase {
    const char* name;
    Answer address;
    Answer mapping;
    ProtocolState state;
    const char* outsideAddress;
    // Requests the router should have logged: 1 when the address already settles it, 2 when the
    // mapping was asked for too.
    size_t questions;
};

// A private outside address is reported along with NotPublic, while a failure code leaves the
// address empty. A mapping granted with a lifetime of 0 counts as refused, even though it names a
// port.
const FailureCase kFailures[] = {
    {"a carrier's NAT", AddressIs("100.64.0.2"), kGoodMapping, ProtocolState::NotPublic, "100.64.0.2", 1},
    {"a second router", AddressIs("192.168.1.5"), kGoodMapping, ProtocolState::NotPublic, "192.168.1.5", 1},
    {"network failure on the address", Failed(ProtocolState::NotPublic), kGoodMapping, ProtocolState::NotPublic, "", 1},
    {"mapping refused", kGoodAddress, Failed(ProtocolState::Refused), ProtocolState::Refused, "", 2},
    {"mapping granted for no time", kGoodAddress, Answer{NatPmpAnswer::Mapping, "", 5000, 0, ProtocolState::NoAnswer},
     ProtocolState::Refused, "", 2},
    {"port unreachable", Failed(ProtocolState::NoAnswer), kGoodMapping, ProtocolState::NoAnswer, "", 1},
};

TEST(NatPmpMapping, SaysWhyNot) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        // A fresh router for each row, so the log and the socket counts start from nothing.
        FakeNatPmp router;
        router.address = c.address.Made();
        router.mapping = c.mapping.Made();
        NatPmpMapping mapping(router.Calls());
        MappingTime now{};
        const ProtocolStatus status = PulseWhile(mapping, now, ProtocolState::Asking);
        EXPECT_EQ(c.state, status.state);
        EXPECT_EQ(c.outsideAddress, status.outsideAddress);
        EXPECT_EQ(c.questions, router.asked.size());
        // A failure stays put while wanted: no second round of questions.
        now += seconds(60);
        EXPECT_EQ(c.state, mapping.Pulse(kPort, true, now).state);
        EXPECT_EQ(c.questions, router.asked.size());
        EXPECT_EQ(router.opened, router.closed);
    }
}

TEST(NatPmpMapping, RenewsAtHalfTheLeaseTheRouterGranted) {
    FakeNatPmp router;
    router.mapping.lifetime = 120;
    NatPmpMapping mapping(router.Calls());
    MappingTime now{};
    PulseWhile(mapping, now, ProtocolState::Asking);
    // PulseWhile left the clock at the pulse that reported the mapping, so the lease is counted
    // from here: of 120 s, half is 60.
    const MappingTime mapped = now;
    ASSERT_EQ(2u, router.asked.size());
    mapping.Pulse(kPort, true, mapped + seconds(59));
    EXPECT_EQ(2u, router.asked.size()) << "renewed before half time";
    now = mapped + seconds(60);
    mapping.Pulse(kPort, true, now);
    ASSERT_EQ(3u, router.asked.size()) << "not renewed at half time";
    // The renewal asks for the full 3600 again, not for the 120 the router granted last time.
    EXPECT_EQ("map 5000 5000 3600", router.asked[2]);
    EXPECT_EQ(ProtocolState::Mapped, PulseWhile(mapping, now, ProtocolState::Asking).state);
}

TEST(NatPmpMapping, RenewalThatFailsIsTriedAgainAndTheLeaseRunsOut) {
    FakeNatPmp router;
    router.mapping.lifetime = 120;
    // Only the renewals fail; the first mapping still succeeds, so there is a lease to run out.
    router.renewal = NatPmpAnswer{NatPmpAnswer::Failed, "", 0, 0, ProtocolState::Refused};
    NatPmpMapping mapping(router.Calls());
    MappingTime now{};
    PulseWhile(mapping, now, ProtocolState::Asking);
    const MappingTime mapped = now;
    // The mapping has to stay reported through both failed renewals, since the lease still runs.
    // ASSERT stops at the first wrong pulse instead of repeating the failure for up to 2380 of
    // them.
    for (now = mapped; now < mapped + seconds(119); now += milliseconds(50)) {
        ASSERT_EQ(ProtocolState::Mapped, mapping.Pulse(kPort, true, now).state);
    }
    // At 60 s, then 30 s after each failure while the lease lasts: 60 and 90.
    EXPECT_EQ(4u, router.asked.size());
    // After 60 and 90 the next try would fall at 120, just as the lease ends, so there is none and
    // the mapping is given up.
    EXPECT_EQ(ProtocolState::NoAnswer, mapping.Pulse(kPort, true, mapped + seconds(120)).state);
}

TEST(NatPmpMapping, RemovesWithALifetimeOfZero) {
    FakeNatPmp router;
    NatPmpMapping mapping(router.Calls());
    MappingTime now{};
    PulseWhile(mapping, now, ProtocolState::Asking);
    const ProtocolStatus status = PulseWhile(mapping, now, ProtocolState::Removing, false);
    EXPECT_EQ(ProtocolState::Idle, status.state);
    // A removal names the inside port but suggests no outside port: both the suggestion and the
    // lifetime are 0.
    EXPECT_EQ("map 5000 0 0", router.asked.back());
    EXPECT_EQ(router.opened, router.closed);
}

TEST(NatPmpMapping, RemovesAQuestionStillInFlight) {
    FakeNatPmp router;
    router.readsBeforeAnswer = 1;
    NatPmpMapping mapping(router.Calls());
    MappingTime now{};
    // Pulses without moving the clock, and stops as soon as the mapping request is logged, before
    // its answer is read. The cap of 10 keeps a machine that never asks from looping for ever.
    for (int i = 0; i < 10 && router.asked.size() < 2; ++i) mapping.Pulse(kPort, true, now);
    ASSERT_EQ("map 5000 5000 3600", router.asked.back());
    // At one read per 50 ms pulse, 1000 empty reads would last 50 s, far beyond the patience, so
    // the removal is never answered.
    router.readsBeforeAnswer = 1000;
    // The router may have granted the mapping though its answer was never read, so a removal has
    // to go out all the same.
    EXPECT_EQ(ProtocolState::Removing, mapping.Pulse(kPort, false, now).state);
    EXPECT_EQ("map 5000 0 0", router.asked.back());
    // A router that never answers the removal is left after the patience.
    EXPECT_EQ(ProtocolState::Idle, PulseWhile(mapping, now, ProtocolState::Removing, false).state);
    EXPECT_EQ(router.opened, router.closed);
}

// Only the outside address was asked: nothing can be mapped, so letting go
// sends nothing (the other protocol mapped first, or the program ends).
TEST(NatPmpMapping, AnAddressQuestionIsLetGoWithoutARemoval) {
    FakeNatPmp router;
    // Keeps the address answer from arriving, so the machine can't move on to the mapping.
    router.readsBeforeAnswer = 1000;
    NatPmpMapping mapping(router.Calls());
    MappingTime now{};
    mapping.Pulse(kPort, true, now);
    now += milliseconds(50);
    mapping.Pulse(kPort, true, now);
    // Idle on the very pulse that lets go, without passing through Removing.
    EXPECT_EQ(ProtocolState::Idle, mapping.Pulse(kPort, false, now).state);
    const std::vector<std::string> asked{"address"};
    EXPECT_EQ(asked, router.asked);
    EXPECT_EQ(router.opened, router.closed);
}

TEST(NatPmpMapping, NothingAskedWhileNotWanted) {
    FakeNatPmp router;
    NatPmpMapping mapping(router.Calls());
    EXPECT_EQ(ProtocolState::Idle, mapping.Pulse(kPort, false, MappingTime{}).state);
    // No socket is opened either, so an unwanted mapping leaves nothing to close.
    EXPECT_EQ(0, router.opened);
}

struct CodeCase {
    int code;
    ProtocolState state;
};

// Three groups: the router's own refusals read as Refused, a network failure as NotPublic, and the
// rest, from receive errors to an unsupported version, as NoAnswer.
const CodeCase kCodes[] = {
    {NATPMP_ERR_NOTAUTHORIZED, ProtocolState::Refused},      {NATPMP_ERR_OUTOFRESOURCES, ProtocolState::Refused},
    {NATPMP_ERR_UNSUPPORTEDOPCODE, ProtocolState::Refused},  {NATPMP_ERR_NETWORKFAILURE, ProtocolState::NotPublic},
    {NATPMP_ERR_RECVFROM, ProtocolState::NoAnswer},          {NATPMP_ERR_NOGATEWAYSUPPORT, ProtocolState::NoAnswer},
    {NATPMP_ERR_WRONGPACKETSOURCE, ProtocolState::NoAnswer}, {NATPMP_ERR_UNSUPPORTEDVERSION, ProtocolState::NoAnswer},
    {NATPMP_ERR_UNDEFINEDERROR, ProtocolState::NoAnswer},
};

TEST(NatPmpMapping, LibraryCodesReadForThePlayer) {
    for (const CodeCase& c : kCodes) {
        // The number is the row's only label: a failure has to be matched to its constant in
        // natpmp.h.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.state, NatPmpFailure(c.code));
    }
}

}  // namespace
