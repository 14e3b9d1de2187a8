// The UPnP machine against a fake router. Its calls block, so they run on
// the machine's worker thread: Pulse only hands over a job or takes its
// answer, and returns at once even while the router takes its time.

#include "net/mapping/FakeRouters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

namespace {

// Exercises UpnpMapping on two clocks: leases follow a MappingTime the test passes in, while the
// worker threads run on real time. That is why the helpers pulse in short sleeps with a real
// deadline and the fake time stands still within one call. FakeUpnp gives the answers set in its
// fields, can hold a call until Release(), and logs each question as text. Tests compare that log
// with the expected questions, mostly after RemoveAll, which also checks that an unwanted mapping
// ends up Idle.
constexpr uint16_t kPort = 5000;
const std::string kIPv6 = "2001:db8:77::10";

// Pulses (at the fake time `now`) until the state leaves `whileIn`; the
// worker runs on real time, so the wait is bounded on real time too.
ProtocolStatus PulseWhile(UpnpMapping& mapping, MappingTime now, ProtocolState whileIn, bool wanted = true,
                          bool ipv4 = true) {
    const Clock::time_point end = Clock::now() + seconds(5);
    return PulseWhile(
        whileIn, [&] { return mapping.Pulse(kPort, wanted, now, ipv4); },
        [&] {
            std::this_thread::sleep_for(milliseconds(1));
            return Clock::now() < end;
        });
}

// Pulses until the worker has been asked `count` things, for at most
// `patience` (short where the test expects nothing more to be asked).
void PulseUntilAsked(UpnpMapping& mapping, FakeUpnp& router, MappingTime now, size_t count,
                     milliseconds patience = milliseconds(5000)) {
    // Returns silently when the patience runs out, so callers check the count themselves. Reaching
    // the count shows only that the worker has put its question, not that Pulse has taken the
    // answer, and a lease's next renewal depends on that answer.
    const Clock::time_point end = Clock::now() + patience;
    while (router.Asked().size() < count && Clock::now() < end) {
        mapping.Pulse(kPort, true, now);
        std::this_thread::sleep_for(milliseconds(1));
    }
    // A few more pulses take the worker's answer once it is done.
    for (int i = 0; i < 20; ++i) {
        mapping.Pulse(kPort, true, now);
        std::this_thread::sleep_for(milliseconds(1));
    }
}

// How long to watch for a question that must not come. A passing test spends all of it, and what
// it proves is that nothing came within 200 ms.
constexpr milliseconds kNothingMore{200};

// The IPv4 mapping and the IPv6 pinhole are asked for on two workers: what
// each asks comes in its order, the two mixed in any order.
std::vector<std::string> Sorted(std::vector<std::string> asked) {
    // Sorting a copy keeps duplicates but gives up the order: tests that use it check which
    // questions were asked and how often, not which came first.
    std::sort(asked.begin(), asked.end());
    return asked;
}

// Pulses, not wanted, until everything is taken away.
void RemoveAll(UpnpMapping& mapping, MappingTime now) {
    const ProtocolStatus status = PulseWhile(mapping, now, ProtocolState::Removing, false);
    // An ASSERT leaves only this helper, not the test that called it, so the test goes on after a
    // failure here.
    ASSERT_EQ(ProtocolState::Idle, status.state);
}

TEST(UpnpMapping, DiscoversMapsAndRemoves) {
    FakeUpnp router;
    {
        UpnpMapping mapping(router.Calls(), "");
        const ProtocolStatus status = PulseWhile(mapping, MappingTime{}, ProtocolState::Asking);
        EXPECT_EQ(ProtocolState::Mapped, status.state);
        EXPECT_EQ("11.22.33.2", status.outsideAddress);
        EXPECT_EQ(kPort, status.outsidePort);
        EXPECT_FALSE(status.pinholeOpen);
        EXPECT_EQ(ProtocolState::Idle, PulseWhile(mapping, MappingTime{}, ProtocolState::Removing, false).state);
    }
    const std::vector<std::string> asked{"find ipv4 2000", "add 5000 5000 192.168.77.10 3600", "delete 5000"};
    // Compared after the mapping is gone, so that a question put by its destructor would show up
    // too.
    EXPECT_EQ(asked, router.Asked());
    EXPECT_TRUE(router.GatewaysReleased());
}

TEST(UpnpMapping, PulseNeverWaitsForASlowRouter) {
    FakeUpnp router;
    router.holdFind = true;
    UpnpMapping mapping(router.Calls(), "");
    Clock::duration longest{};
    for (int i = 0; i < 50; ++i) {
        const Clock::time_point before = Clock::now();
        EXPECT_EQ(ProtocolState::Asking, mapping.Pulse(kPort, true, MappingTime{}).state);
        // Keeps the slowest single pulse, not the average: one pulse that waits for the router
        // would make the game's loop stutter.
        longest = std::max(longest, Clock::now() - before);
        std::this_thread::sleep_for(milliseconds(2));
    }
    EXPECT_LT(longest, milliseconds(20));
    // Fifty pulses during one held discovery must not start a second.
    EXPECT_EQ(1, router.Finds());
    router.Release();
    EXPECT_EQ(ProtocolState::Mapped, PulseWhile(mapping, MappingTime{}, ProtocolState::Asking).state);
    RemoveAll(mapping, MappingTime{});
}

TEST(UpnpMapping, RouterThatTakesOnlyLeasesWithoutEndIsAskedAgainWithout) {
    FakeUpnp router;
    // The codes answer the "add" questions one after the other. When they are used up the fake
    // accepts, so here the second try succeeds.
    router.addCodes = {kUpnpOnlyPermanentLeases};
    UpnpMapping mapping(router.Calls(), "");
    EXPECT_EQ(ProtocolState::Mapped, PulseWhile(mapping, MappingTime{}, ProtocolState::Asking).state);
    const std::vector<std::string> asked{"find ipv4 2000", "add 5000 5000 192.168.77.10 3600",
                                         "add 5000 5000 192.168.77.10 0"};
    EXPECT_EQ(asked, router.Asked());
    // A mapping without end is never renewed.
    PulseUntilAsked(mapping, router, MappingTime{} + seconds(100000), 4, kNothingMore);
    // Still the discovery and the two tries, even 100000 s on.
    EXPECT_EQ(3u, router.Asked().size());
    RemoveAll(mapping, MappingTime{});
}

// A mapping without end is told as such (the waiting screen's line says so):
// if the game cannot take it away, it stays.
TEST(UpnpMapping, AMappingWithoutEndIsSaidSo) {
    FakeUpnp router;
    router.addCodes = {kUpnpOnlyPermanentLeases};
    UpnpMapping mapping(router.Calls(), "");
    const ProtocolStatus status = PulseWhile(mapping, MappingTime{}, ProtocolState::Asking);
    EXPECT_TRUE(status.permanent);
    RemoveAll(mapping, MappingTime{});
}

// What an earlier run left at the router (its removal stalled at the end,
// or a mapping without end it could not take away) goes before the new
// mapping is asked: the game's description, this computer, this port or no
// lease. Another computer's, another program's and another port's with a
// lease stay.
TEST(UpnpMapping, WhatAnEarlierRunLeftIsTakenAwayFirst) {
    FakeUpnp router;
    router.entries = {
        {5000, "192.168.77.10", 5000, "Kestrova", 3000},  // this port, left by a stalled removal
        {6000, "192.168.77.10", 6000, "Kestrova", 0},     // another port, without end
        {7000, "192.168.77.10", 7000, "Kestrova", 3000},  // another port with a lease: may be another server's
        {5001, "192.168.77.20", 5000, "Kestrova", 0},     // another computer's
        {5002, "192.168.77.10", 5000, "Other game", 0},   // another program's
    };
    UpnpMapping mapping(router.Calls(), "");
    EXPECT_EQ(ProtocolState::Mapped, PulseWhile(mapping, MappingTime{}, ProtocolState::Asking).state);
    const std::vector<std::string> asked{"find ipv4 2000", "delete 5000", "delete 6000",
                                         "add 5000 5000 192.168.77.10 3600"};
    EXPECT_EQ(asked, router.Asked());
    RemoveAll(mapping, MappingTime{});
}

TEST(UpnpMapping, PortTakenByAnotherComputerGetsAnotherOutsidePort) {
    FakeUpnp router;
    router.addCodes = {kUpnpConflictInMapping};
    // The port the router picks by itself when asked with "addany", in place of 5000, which
    // another computer holds.
    router.addAnyPort = 5001;
    UpnpMapping mapping(router.Calls(), "");
    const ProtocolStatus status = PulseWhile(mapping, MappingTime{}, ProtocolState::Asking);
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ(5001, status.outsidePort);
    EXPECT_EQ("addany 5000 5000 192.168.77.10 3600", router.Asked().back());
    RemoveAll(mapping, MappingTime{});
    // Deletes the port the router gave, 5001. Deleting 5000 would aim at the other computer's
    // mapping.
    EXPECT_EQ("delete 5001", router.Asked().back());
}

struct FailureCase {
    const char* name;
    UpnpGatewayKind kind;
    std::string wan;      // what the valid-gateway check told
    std::string outside;  // what GetExternalIPAddress told
    // Answers to successive "add" questions; when empty, the router would accept.
    std::deque<int> addCodes;
    ProtocolState state;
    std::string outsideAddress;
};

// The number of codes shows how many tries a row allows for. 606 is final at once, while 725 is
// given twice because the first makes the machine ask again for a lease without end. Unlike with
// NAT-PMP, a refusal here keeps the outside address learnt before it. A Disconnected gateway
// counts as NotPublic with no address to tell.
const FailureCase kFailures[] = {
    {"nothing answered", UpnpGatewayKind::None, "", "", {}, ProtocolState::NoAnswer, ""},
    {"a device that is no gateway", UpnpGatewayKind::NotGateway, "", "", {}, ProtocolState::NoAnswer, ""},
    {"carrier-grade NAT, newer library",
     UpnpGatewayKind::NotPublic,
     "100.64.0.2",
     "",
     {},
     ProtocolState::NotPublic,
     "100.64.0.2"},
    {"carrier-grade NAT, older library", UpnpGatewayKind::Disconnected, "", "", {}, ProtocolState::NotPublic, ""},
    {"double NAT", UpnpGatewayKind::Connected, "", "192.168.1.7", {}, ProtocolState::NotPublic, "192.168.1.7"},
    {"a port outside the router's rule",
     UpnpGatewayKind::Connected,
     "",
     "11.22.33.2",
     {606},
     ProtocolState::Refused,
     "11.22.33.2"},
    {"secure mode", UpnpGatewayKind::Connected, "", "11.22.33.2", {718, 718}, ProtocolState::Refused, "11.22.33.2"},
    {"no lease and no lease without end",
     UpnpGatewayKind::Connected,
     "",
     "11.22.33.2",
     {725, 725},
     ProtocolState::Refused,
     "11.22.33.2"},
};

TEST(UpnpMapping, SaysWhyNot) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        FakeUpnp router;
        router.v4.kind = c.kind;
        router.v4.wanAddress = c.wan;
        router.outside = c.outside;
        router.addCodes = c.addCodes;
        // Refuses the way out through another outside port in every row; without it the 718 row
        // could still end up Mapped.
        router.addAnyCode = 718;
        UpnpMapping mapping(router.Calls(), "");
        const ProtocolStatus status = PulseWhile(mapping, MappingTime{}, ProtocolState::Asking);
        EXPECT_EQ(c.state, status.state);
        EXPECT_EQ(c.outsideAddress, status.outsideAddress);
        for (const std::string& asked : router.Asked()) EXPECT_NE("delete 5000", asked);
        // A failed mapping must also reach Idle when no longer wanted.
        RemoveAll(mapping, MappingTime{});
        // Checked while `mapping` is still alive: the removal itself lets the gateway go and does
        // not leave that to the destructor.
        EXPECT_TRUE(router.GatewaysReleased());
        for (const std::string& asked : router.Asked())
            EXPECT_NE("delete 5000", asked) << "removed what was not mapped";
    }
}

TEST(UpnpMapping, RenewsAtHalfTime) {
    FakeUpnp router;
    UpnpMapping mapping(router.Calls(), "");
    const MappingTime mapped{};
    PulseWhile(mapping, mapped, ProtocolState::Asking);
    // One second before half of 3600 s. The count of 3 is not expected to be reached, so this call
    // runs out its short patience.
    PulseUntilAsked(mapping, router, mapped + seconds(1799), 3, kNothingMore);
    EXPECT_EQ(2u, router.Asked().size()) << "renewed before half time";
    PulseUntilAsked(mapping, router, mapped + seconds(1800), 3);
    // ASSERT, because the next line reads the third entry and must not run without it.
    ASSERT_EQ(3u, router.Asked().size()) << "not renewed at half time";
    EXPECT_EQ("add 5000 5000 192.168.77.10 3600", router.Asked()[2]);
    // The next one half an hour after the renewal's answer.
    PulseUntilAsked(mapping, router, mapped + seconds(3599), 4, kNothingMore);
    EXPECT_EQ(3u, router.Asked().size());
    // The renewal was answered at 1800 s, so its own half comes at 1800 + 1800 = 3600 s. That is
    // also where the first lease would have ended; the renewed one runs until 5400 s, so the
    // machine asks again instead of reporting the mapping lost.
    PulseUntilAsked(mapping, router, mapped + seconds(3600), 4);
    EXPECT_EQ(4u, router.Asked().size());
    RemoveAll(mapping, MappingTime{});
}

// The router's outside address changes (its provider gave it another): the
// renewal reads it again and the line follows; an address no longer public,
// or no longer canonical, is no way in.
TEST(UpnpMapping, AChangedOutsideAddressIsFollowedAtTheRenewal) {
    const struct {
        const char* now;
        ProtocolState state;
        const char* shown;
    } cases[] = {
        {"11.22.33.9", ProtocolState::Mapped, "11.22.33.9"},
        {"100.64.0.2", ProtocolState::NotPublic, "100.64.0.2"},
        {"011.022.033.044", ProtocolState::NotPublic, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        FakeUpnp router;
        UpnpMapping mapping(router.Calls(), "");
        const MappingTime mapped{};
        EXPECT_EQ("11.22.33.2", PulseWhile(mapping, mapped, ProtocolState::Asking).outsideAddress);
        {
            std::lock_guard<std::mutex> hold(router.lock);
            router.outside = c.now;
        }
        PulseUntilAsked(mapping, router, mapped + seconds(1800), 3);
        ProtocolStatus status = mapping.Pulse(kPort, true, mapped + seconds(1800));
        for (int i = 0; i < 1000 && status.outsideAddress == "11.22.33.2"; ++i) {
            std::this_thread::sleep_for(milliseconds(1));
            status = mapping.Pulse(kPort, true, mapped + seconds(1800));
        }
        EXPECT_EQ(c.state, status.state);
        EXPECT_EQ(c.shown, status.outsideAddress);
        RemoveAll(mapping, MappingTime{});
    }
}

TEST(UpnpMapping, RenewalRefusedUntilTheLeaseRunsOut) {
    FakeUpnp router;
    // The leading 0 accepts the first mapping; the codes after it refuse the renewals, with more
    // of them than the test uses up.
    router.addCodes = {0, 501, 501, 501, 501, 501, 501};
    UpnpMapping mapping(router.Calls(), "");
    const MappingTime mapped{};
    PulseWhile(mapping, mapped, ProtocolState::Asking);
    PulseUntilAsked(mapping, router, mapped + seconds(1800), 3);
    PulseUntilAsked(mapping, router, mapped + seconds(1829), 4, kNothingMore);
    EXPECT_EQ(3u, router.Asked().size());
    // The refusal was taken at the fake time 1800 s, so the next try is due at 1830 s and not yet
    // at 1829 s, as checked above.
    PulseUntilAsked(mapping, router, mapped + seconds(1830), 4);
    EXPECT_EQ(4u, router.Asked().size());
    EXPECT_EQ(ProtocolState::Mapped, mapping.Pulse(kPort, true, mapped + seconds(3599)).state);
    // Refused renewals do not move the end of the lease: it was granted at 0 for 3600 s, so the
    // mapping holds at 3599 s and is lost at 3600 s.
    EXPECT_EQ(ProtocolState::NoAnswer, mapping.Pulse(kPort, true, mapped + seconds(3600)).state);
    RemoveAll(mapping, MappingTime{});
}

TEST(UpnpMapping, OpensAPinholeFromAnIPv6DiscoveryAndClosesIt) {
    FakeUpnp router;
    router.v6 = UpnpGatewayFound{UpnpGatewayKind::Connected, kIPv6, "", true};
    UpnpMapping mapping(router.Calls(), kIPv6);
    PulseWhile(mapping, MappingTime{}, ProtocolState::Asking);
    // Four questions: a discovery and an "add" for IPv4, a discovery and a "pinhole" for IPv6.
    PulseUntilAsked(mapping, router, MappingTime{}, 4);
    EXPECT_TRUE(mapping.Pulse(kPort, true, MappingTime{}).pinholeOpen);
    // Both leases began at 0, so both are due at 1800 s, which makes six. An open pinhole is
    // renewed by updating it under its number 7, not by opening a second one.
    PulseUntilAsked(mapping, router, MappingTime{} + seconds(1800), 6);
    RemoveAll(mapping, MappingTime{});
    const std::vector<std::string> asked{"find ipv4 2000",
                                         "add 5000 5000 192.168.77.10 3600",
                                         "find ipv6 2000",
                                         "pinhole 2001:db8:77::10 5000 3600",
                                         "add 5000 5000 192.168.77.10 3600",
                                         "update pinhole 7 3600",
                                         "delete 5000",
                                         "delete pinhole 7"};
    EXPECT_EQ(Sorted(asked), Sorted(router.Asked()));
    EXPECT_TRUE(router.GatewaysReleased());
}

// A program ending while the IPv6 discovery still waits for answers takes
// its IPv4 mapping away at once, and need not wait for that discovery: it
// has opened nothing and will open nothing.
TEST(UpnpMapping, RemovalDoesNotWaitForThePinholesDiscovery) {
    FakeUpnp router;
    router.v6 = UpnpGatewayFound{UpnpGatewayKind::Connected, kIPv6, "", true};
    // Holds only the IPv6 discovery; the IPv4 worker goes on and can map.
    router.holdFind6 = true;
    {
        UpnpMapping mapping(router.Calls(), kIPv6);
        EXPECT_EQ(ProtocolState::Mapped, PulseWhile(mapping, MappingTime{}, ProtocolState::Asking).state);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(ProtocolState::Idle, PulseWhile(mapping, MappingTime{}, ProtocolState::Removing, false).state);
        // The held discovery ends only at Release() further down, so a removal that waited for it
        // would stay in Removing until PulseWhile's 5 s were over.
        EXPECT_LT(Clock::now() - start, seconds(1));
        EXPECT_EQ("delete 5000", router.Asked().back());
    }
    // Let go, the pinhole's worker opens nothing and lets both routers go.
    router.Release();
    const Clock::time_point end = Clock::now() + seconds(2);
    while (router.Releases() < 2 && Clock::now() < end) std::this_thread::sleep_for(milliseconds(1));
    // One release for IPv4 and one for IPv6, the second from a worker that finished its call after
    // the mapping was destroyed.
    EXPECT_EQ(2, router.Releases());
    for (const std::string& asked : router.Asked()) EXPECT_EQ(std::string::npos, asked.find("pinhole")) << asked;
}

TEST(UpnpMapping, NoPinholeWhereTheRouterOffersNone) {
    FakeUpnp router;
    // The last field says whether the router lets pinholes be opened; false has to stop the
    // machine after the discovery.
    router.v6 = UpnpGatewayFound{UpnpGatewayKind::Connected, kIPv6, "", false};
    UpnpMapping mapping(router.Calls(), kIPv6);
    PulseWhile(mapping, MappingTime{}, ProtocolState::Asking);
    // The third question is the IPv6 discovery; the pulses after it would bring out a wrong
    // "pinhole" question.
    PulseUntilAsked(mapping, router, MappingTime{}, 3);
    EXPECT_FALSE(mapping.Pulse(kPort, true, MappingTime{}).pinholeOpen);
    RemoveAll(mapping, MappingTime{});
    const std::vector<std::string> asked{"find ipv4 2000", "add 5000 5000 192.168.77.10 3600", "find ipv6 2000",
                                         "delete 5000"};
    EXPECT_EQ(Sorted(asked), Sorted(router.Asked()));
    EXPECT_TRUE(router.GatewaysReleased());
}

TEST(UpnpMapping, PinholeAloneWhenAnotherProtocolMappedIPv4) {
    FakeUpnp router;
    router.v6 = UpnpGatewayFound{UpnpGatewayKind::Connected, kIPv6, "", true};
    UpnpMapping mapping(router.Calls(), kIPv6);
    const Clock::time_point end = Clock::now() + seconds(5);
    // The last argument turns the IPv4 part off. The loop waits on pinholeOpen because the state
    // tells nothing about the pinhole.
    while (!mapping.Pulse(kPort, true, MappingTime{}, false).pinholeOpen && Clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    // The state speaks for the IPv4 mapping alone, so it is Idle even with a pinhole open.
    EXPECT_EQ(ProtocolState::Idle, mapping.Pulse(kPort, true, MappingTime{}, false).state);
    RemoveAll(mapping, MappingTime{});
    const std::vector<std::string> asked{"find ipv6 2000", "pinhole 2001:db8:77::10 5000 3600", "delete pinhole 7"};
    // Compared in order, without Sorted, as only the pinhole's worker asks anything here. The
    // removal pulses leave `ipv4` at true, but an unwanted mapping starts no IPv4 discovery.
    EXPECT_EQ(asked, router.Asked());
}

TEST(UpnpMapping, NothingAskedWhileNotWanted) {
    FakeUpnp router;
    UpnpMapping mapping(router.Calls(), kIPv6);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ProtocolState::Idle, mapping.Pulse(kPort, false, MappingTime{}).state);
    // Gives a worker started by mistake the time to reach the router before the count is read.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(0, router.Finds());
}

}  // namespace
