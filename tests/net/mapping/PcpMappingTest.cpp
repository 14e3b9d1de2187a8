// PCP's machine against a fake router: PCP first, NAT-PMP after
// "unsupported version", the pinhole through the IPv6 gateway, one nonce from
// the request to the deletion, and every reply that does not answer the
// question left unbelieved. The test's clock is its own.

#include "net/mapping/FakeRouters.h"
#include "net/mapping/PcpMapping.h"

#include <gtest/gtest.h>

#include <algorithm>

using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr std::uint16_t kPort = 5000;
const std::string kIPv6 = "2001:db8:77::10";

// What the router was asked, in no particular order: the two families' legs
// ask at the same time.
std::vector<std::string> InAnyOrder(std::vector<std::string> asked) {
    std::sort(asked.begin(), asked.end());
    return asked;
}

struct Drive {
    FakePcp router;
    MappingTime now = MappingTime{} + seconds(100);

    // Pulses every 10 ms of the test's clock until the state is no longer
    // Asking (or `limit` passed).
    ProtocolStatus Settle(PcpMapping& mapping, milliseconds limit = seconds(5)) {
        const MappingTime end = now + limit;
        return PulseWhile(
            ProtocolState::Asking, [&] { return mapping.Pulse(kPort, true, now); },
            [&] {
                if (now >= end) return false;
                now += milliseconds(10);
                return true;
            });
    }
    ProtocolStatus At(PcpMapping& mapping, MappingTime when) {
        router.epoch += static_cast<uint32_t>(std::chrono::duration_cast<seconds>(when - now).count());
        now = when;
        return mapping.Pulse(kPort, true, now);
    }
    bool Remove(PcpMapping& mapping) {
        const MappingTime end = now + seconds(3);
        while (now < end) {
            if (mapping.Pulse(kPort, false, now).state == ProtocolState::Idle) return true;
            now += milliseconds(10);
        }
        return false;
    }
};

TEST(PcpMapping, PcpMapsAndDeletesWithItsNonce) {
    Drive run;
    PcpMapping mapping(run.router.Calls(), "");
    const ProtocolStatus status = run.Settle(mapping);
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ("11.22.33.2", status.outsideAddress);
    EXPECT_EQ(kPort, status.outsidePort);
    EXPECT_EQ(MappingProtocol::Pcp, status.protocol);
    EXPECT_FALSE(status.pinholeOpen);
    EXPECT_TRUE(run.Remove(mapping));
    const std::vector<std::string> asked{"pcp 5000 5000 3600", "pcp 5000 5000 0"};
    EXPECT_EQ(asked, run.router.asked);
    ASSERT_EQ(2u, run.router.nonces.size());
    EXPECT_EQ(run.router.nonces[0], run.router.nonces[1]) << "deleted with another nonce";
    EXPECT_EQ(run.router.opened, run.router.closed);
}

TEST(PcpMapping, NatPmpWhenTheRouterSpeaksOnlyVersion0) {
    Drive run;
    run.router.speaksPcp = false;
    run.router.outsidePort = 40000;
    PcpMapping mapping(run.router.Calls(), "");
    const ProtocolStatus status = run.Settle(mapping);
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ("11.22.33.2", status.outsideAddress);
    EXPECT_EQ(40000, status.outsidePort);
    EXPECT_EQ(MappingProtocol::NatPmp, status.protocol);
    EXPECT_TRUE(run.Remove(mapping));
    const std::vector<std::string> asked{"pcp 5000 5000 3600", "address", "map 5000 5000 3600", "map 5000 0 0"};
    EXPECT_EQ(asked, run.router.asked);
}

TEST(PcpMapping, PinholeThroughTheIPv6Gateway) {
    Drive run;
    PcpMapping mapping(run.router.Calls(), kIPv6);
    ProtocolStatus status = run.Settle(mapping);
    for (int i = 0; i < 10 && !status.pinholeOpen; ++i) status = run.At(mapping, run.now + milliseconds(10));
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_TRUE(status.pinholeOpen);
    EXPECT_TRUE(run.Remove(mapping));
    const std::vector<std::string> expected{"pcp 5000 5000 0", "pcp 5000 5000 3600", "pcp6 5000 5000 0",
                                            "pcp6 5000 5000 3600"};
    EXPECT_EQ(expected, InAnyOrder(run.router.asked));
}

// There is no NAT-PMP over IPv6: a NAT-PMP router maps the IPv4 port, and
// its "unsupported version" on IPv6 ends the pinhole, nothing asked there again.
TEST(PcpMapping, NoNatPmpPinhole) {
    Drive run;
    run.router.speaksPcp = false;
    PcpMapping mapping(run.router.Calls(), kIPv6);
    const ProtocolStatus status = run.Settle(mapping);
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ(MappingProtocol::NatPmp, status.protocol);
    EXPECT_FALSE(status.pinholeOpen);
    EXPECT_TRUE(run.Remove(mapping));
    const std::vector<std::string> expected{"address", "map 5000 0 0", "map 5000 5000 3600", "pcp 5000 5000 3600",
                                            "pcp6 5000 5000 3600"};
    EXPECT_EQ(expected, InAnyOrder(run.router.asked));
}

TEST(PcpMapping, NoIPv6GatewayLeavesIPv4Alone) {
    Drive run;
    run.router.gateway6 = false;
    PcpMapping mapping(run.router.Calls(), kIPv6);
    const ProtocolStatus status = run.Settle(mapping);
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_FALSE(status.pinholeOpen);
}

// Port 0 would read as "every mapping of this computer" in a deletion.
TEST(PcpMapping, PortZeroIsNeverSent) {
    Drive run;
    PcpMapping mapping(run.router.Calls(), kIPv6);
    EXPECT_EQ(ProtocolState::NoAnswer, mapping.Pulse(0, true, run.now).state);
    EXPECT_EQ(ProtocolState::Idle, mapping.Pulse(0, false, run.now).state);
    EXPECT_EQ(0, run.router.sent);
    EXPECT_EQ(0, run.router.opened);
}

// A silent router: asked at 0, 250, 750 and 1750 ms, given up at 2.5 s.
TEST(PcpMapping, SilentRouterIsAskedAgainThenGivenUp) {
    Drive run;
    run.router.silent = true;
    PcpMapping mapping(run.router.Calls(), "");
    const MappingTime start = run.now;
    const ProtocolStatus status = run.Settle(mapping);
    EXPECT_EQ(ProtocolState::NoAnswer, status.state);
    EXPECT_EQ(4, run.router.sent);
    EXPECT_GE(run.now - start, kPcpPatience);
    EXPECT_LT(run.now - start, kPcpPatience + milliseconds(20));
}

// The pinhole's request is sent again only after PCP's own 3 s.
TEST(PcpMapping, SilentIPv6GatewayIsAskedAgainAfterThreeSeconds) {
    Drive run;
    run.router.gateway = false;
    run.router.silent = true;
    PcpMapping mapping(run.router.Calls(), kIPv6);
    const MappingTime start = run.now;
    for (; run.now < start + kPinholePatience + milliseconds(20); run.now += milliseconds(10)) {
        mapping.Pulse(kPort, true, run.now);
        if (run.now < start + kPinholeFirstResend) {
            EXPECT_EQ(1, run.router.sent);
        }
    }
    EXPECT_EQ(2, run.router.sent);
    EXPECT_FALSE(mapping.Pulse(kPort, true, run.now).pinholeOpen);
}

TEST(PcpMapping, NothingListeningEndsAtOnce) {
    Drive run;
    run.router.gone = true;
    PcpMapping mapping(run.router.Calls(), "");
    EXPECT_EQ(ProtocolState::NoAnswer, mapping.Pulse(kPort, true, run.now).state);
}

std::vector<uint8_t> NatPmpAddressReply(uint8_t a) {
    return {0, 0x80, 0, 0, 0, 0, 0x13, 0x88, a, 1, 2, 3};
}

struct StrayCase {
    const char* name;
    bool pcp;
    std::vector<uint8_t> stray;
};

// Each comes before the true answer, which is the one taken.
const StrayCase kStrays[] = {
    {"PCP: 4 bytes", true, {2, 0x81, 0, 0}},
    {"PCP: a NAT-PMP address reply", true, NatPmpAddressReply(48)},
    {"PCP: another nonce", true,
     [] {
         std::vector<uint8_t> reply{2, 0x81, 0, 0, 0, 0, 0x0e, 0x10, 0, 0, 0, 1};
         reply.resize(24, 0);
         reply.resize(36, 9);  // nonce
         reply.insert(reply.end(),
                      {6, 0, 0, 0, 0x13, 0x88, 0x5e, 0x4f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 208, 96, 91, 222});
         return reply;
     }()},
    // The late second answer to a resent address question, while the
    // mapping is asked (libnatpmp took it for the mapping's answer).
    {"NAT-PMP: the address question's late answer", false, NatPmpAddressReply(11)},
    {"NAT-PMP: 4 bytes", false, {0, 0x82, 0, 0}},
    {"NAT-PMP: another port", false, {0, 0x82, 0, 0, 0, 0, 0, 9, 0x13, 0x89, 0x9c, 0x40, 0, 0, 0x0e, 0x10}},
};

TEST(PcpMapping, RepliesToOtherQuestionsAreNoAnswer) {
    for (const StrayCase& c : kStrays) {
        SCOPED_TRACE(c.name);
        Drive run;
        run.router.speaksPcp = c.pcp;
        PcpMapping mapping(run.router.Calls(), "");
        mapping.Pulse(kPort, true, run.now);
        if (!c.pcp) {
            // Through PCP's refusal and the address, to the mapping's question.
            for (int i = 0; i < 10 && run.router.asked.size() < 3; ++i) mapping.Pulse(kPort, true, run.now);
            ASSERT_EQ(3u, run.router.asked.size());
        }
        run.router.strays.push_back(c.stray);
        const ProtocolStatus status = run.Settle(mapping);
        EXPECT_EQ(ProtocolState::Mapped, status.state);
        EXPECT_EQ("11.22.33.2", status.outsideAddress);
        EXPECT_EQ(kPort, status.outsidePort);
    }
}

// A router that answers only with bytes that cannot be read has not
// answered; it may have mapped the port all the same, so it is asked to take
// it away.
TEST(PcpMapping, ShortRepliesAloneAreNoAnswer) {
    Drive run;
    run.router.silent = true;
    PcpMapping mapping(run.router.Calls(), "");
    for (int i = 0; i < 300; ++i) run.router.strays.push_back({2, 0x81, 0, 0});
    ProtocolStatus status = run.Settle(mapping);
    for (int i = 0; i < 400 && status.state == ProtocolState::Removing; ++i) {
        status = run.At(mapping, run.now + milliseconds(10));
    }
    EXPECT_EQ(ProtocolState::NoAnswer, status.state);
    EXPECT_EQ("", status.outsideAddress);
    EXPECT_EQ("pcp 5000 5000 0", run.router.asked.back());
}

// A late second answer to the first request, still waiting when the renewal
// is asked, is not the renewal's answer (its epoch would read as a restart).
TEST(PcpMapping, AnswersFromBeforeAQuestionAreForgotten) {
    Drive run;
    PcpMapping mapping(run.router.Calls(), "");
    run.Settle(mapping);
    std::vector<uint8_t> late{2, 0x81, 0, 0, 0, 0, 0x0e, 0x10, 0, 0, 0, 0};
    late.resize(24, 0);
    late.insert(late.end(), run.router.nonces[0].begin(), run.router.nonces[0].end());
    late.insert(late.end(),
                {6, 0, 0, 0, 0x13, 0x88, 0x13, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 11, 22, 33, 2});
    run.router.strays.push_back(late);
    run.At(mapping, run.now + seconds(kLeaseSeconds / 2));
    const ProtocolStatus status = run.At(mapping, run.now + milliseconds(10));
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ(0, status.remaps);
}

struct RefusalCase {
    const char* name;
    bool pcp;
    uint8_t result;
    const char* address;
    ProtocolState state;
};

const RefusalCase kRefusals[] = {
    {"PCP: not authorized", true, 2, "11.22.33.2", ProtocolState::Refused},
    {"PCP: network failure", true, 7, "11.22.33.2", ProtocolState::NotPublic},
    {"NAT-PMP: refused", false, 2, "11.22.33.2", ProtocolState::Refused},
    {"PCP: carrier-grade NAT", true, 0, "100.64.0.2", ProtocolState::NotPublic},
    {"NAT-PMP: double NAT", false, 0, "10.0.0.2", ProtocolState::NotPublic},
};

TEST(PcpMapping, RefusalsAndAddressesNobodyReaches) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        Drive run;
        run.router.speaksPcp = c.pcp;
        run.router.result = c.result;
        run.router.address = c.address;
        PcpMapping mapping(run.router.Calls(), "");
        ProtocolStatus status = run.Settle(mapping);
        for (int i = 0; i < 10 && status.state == ProtocolState::Removing; ++i) status = run.Settle(mapping);
        EXPECT_EQ(c.state, status.state);
        // A PCP router behind another NAT mapped before it told its address:
        // the mapping is taken away.
        if (c.pcp && c.result == 0) {
            EXPECT_EQ(c.address, status.outsideAddress);
            EXPECT_EQ("pcp 5000 5000 0", run.router.asked.back());
        }
    }
}

TEST(PcpMapping, RenewsAtHalfTheLeaseWithItsNonce) {
    Drive run;
    PcpMapping mapping(run.router.Calls(), "");
    run.Settle(mapping);
    const MappingTime granted = run.now;
    run.At(mapping, granted + seconds(kLeaseSeconds / 2) - seconds(1));
    EXPECT_EQ(1u, run.router.asked.size());
    ProtocolStatus status = run.At(mapping, granted + seconds(kLeaseSeconds / 2));
    status = run.At(mapping, run.now + milliseconds(10));
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ(0, status.remaps);
    ASSERT_EQ(2u, run.router.asked.size());
    EXPECT_EQ("pcp 5000 5000 3600", run.router.asked[1]);
    EXPECT_EQ(run.router.nonces[0], run.router.nonces[1]);
}

// A renewal refused: the lease granted runs on, and the renewal is asked
// again 30 s later.
TEST(PcpMapping, RefusedRenewalKeepsTheLease) {
    Drive run;
    PcpMapping mapping(run.router.Calls(), "");
    run.Settle(mapping);
    const MappingTime granted = run.now;
    run.router.result = 2;  // NOT_AUTHORIZED
    ProtocolStatus status = run.At(mapping, granted + seconds(kLeaseSeconds / 2));
    for (int i = 0; i < 10; ++i) status = run.At(mapping, run.now + milliseconds(10));
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ("11.22.33.2", status.outsideAddress);
    run.At(mapping, run.now + kRenewalRetry - seconds(1));
    EXPECT_EQ(2u, run.router.asked.size());
    run.At(mapping, run.now + seconds(1));
    EXPECT_EQ(3u, run.router.asked.size()) << "the renewal is not asked again";
}

// The router's restart (its epoch back to 0), with a new outside port; and
// its outside address changing: the renewal's answer says so, and is shown.
TEST(PcpMapping, RestartAndNewAddressAreTakenFromTheRenewal) {
    for (const bool pcp : {true, false}) {
        SCOPED_TRACE(pcp ? "PCP" : "NAT-PMP");
        Drive run;
        run.router.speaksPcp = pcp;
        PcpMapping mapping(run.router.Calls(), "");
        run.Settle(mapping);
        run.At(mapping, run.now + seconds(60));
        run.router.epoch = 3;  // restarted a few seconds ago, mappings forgotten
        run.router.outsidePort = 40001;
        run.At(mapping, run.now + seconds(kLeaseSeconds / 2));
        ProtocolStatus status = run.Settle(mapping);
        for (int i = 0; i < 10; ++i) status = run.At(mapping, run.now + milliseconds(10));
        EXPECT_EQ(ProtocolState::Mapped, status.state);
        EXPECT_EQ(40001, status.outsidePort);
        EXPECT_EQ(1, status.remaps);

        run.router.address = "11.22.44.5";
        run.At(mapping, run.now + seconds(kLeaseSeconds / 2));
        for (int i = 0; i < 10; ++i) status = run.At(mapping, run.now + milliseconds(10));
        EXPECT_EQ(ProtocolState::Mapped, status.state);
        EXPECT_EQ("11.22.44.5", status.outsideAddress);
        EXPECT_EQ(2, status.remaps);
    }
}

// Every renewal unanswered: once the lease has run out the port is closed,
// so the mapping is asked for from the start, and the screen says what came of it.
TEST(PcpMapping, LapsedLeaseIsAskedAgain) {
    Drive run;
    run.router.lifetime = 40;
    PcpMapping mapping(run.router.Calls(), "");
    run.Settle(mapping);
    const MappingTime granted = run.now;
    run.router.silent = true;
    run.At(mapping, granted + seconds(20));
    run.At(mapping, granted + seconds(23));  // the renewal given up
    ProtocolStatus status = run.At(mapping, granted + seconds(40));
    EXPECT_EQ(ProtocolState::Asking, status.state);
    EXPECT_EQ(1, status.remaps);
    status = run.Settle(mapping);
    EXPECT_EQ(ProtocolState::NoAnswer, status.state);

    // A router that answers again maps again.
    Drive back;
    back.router.lifetime = 40;
    PcpMapping again(back.router.Calls(), "");
    back.Settle(again);
    const MappingTime first = back.now;
    back.router.silent = true;
    back.At(again, first + seconds(20));
    back.At(again, first + seconds(23));
    back.router.silent = false;
    back.At(again, first + seconds(40));
    status = back.Settle(again);
    EXPECT_EQ(ProtocolState::Mapped, status.state);
    EXPECT_EQ(1, status.remaps);
}

// A router that refuses the deletion with the mapping's own nonce (miniupnpd
// 2.3.1, for a pinhole asked twice: here the renewal) is asked for its
// shortest lease instead. Asked once only, the refusal is another client's
// doing, which takes the mapping away itself: nothing more is asked.
TEST(PcpMapping, RefusedDeletionShortensARenewedLease) {
    for (const bool renewed : {true, false}) {
        SCOPED_TRACE(renewed ? "renewed" : "asked once");
        Drive run;
        run.router.refuseDeletion = true;
        PcpMapping mapping(run.router.Calls(), "");
        run.Settle(mapping);
        if (renewed) {
            run.At(mapping, run.now + seconds(kLeaseSeconds / 2));
            run.At(mapping, run.now + milliseconds(10));
        }
        EXPECT_TRUE(run.Remove(mapping));
        std::vector<std::string> asked{"pcp 5000 5000 3600", "pcp 5000 5000 0"};
        if (renewed) asked = {"pcp 5000 5000 3600", "pcp 5000 5000 3600", "pcp 5000 5000 0", "pcp 5000 5000 1"};
        EXPECT_EQ(asked, run.router.asked);
        EXPECT_EQ(run.router.nonces[0], run.router.nonces.back());
    }
}

// Ended while the first question is in flight: it may have mapped, so it is
// deleted too, with the same nonce.
TEST(PcpMapping, EndingWhileAskingDeletes) {
    Drive run;
    run.router.readsBeforeAnswer = 100;
    PcpMapping mapping(run.router.Calls(), "");
    mapping.Pulse(kPort, true, run.now);
    EXPECT_TRUE(run.Remove(mapping));
    ASSERT_LE(2u, run.router.asked.size());
    for (std::size_t i = 1; i < run.router.asked.size(); ++i) {
        EXPECT_EQ("pcp 5000 5000 0", run.router.asked[i]);
        EXPECT_EQ(run.router.nonces[0], run.router.nonces[i]);
    }
}

// The same for NAT-PMP: its map request in flight is deleted with a
// lifetime of 0, and a router that never answers is left after the patience.
TEST(PcpMapping, EndingWhileNatPmpMapsDeletes) {
    Drive run;
    run.router.speaksPcp = false;
    run.router.readsBeforeAnswer = 0;
    PcpMapping mapping(run.router.Calls(), "");
    mapping.Pulse(kPort, true, run.now);
    for (int i = 0; i < 10 && run.router.asked.back() != "map 5000 5000 3600"; ++i) {
        mapping.Pulse(kPort, true, run.now);
    }
    ASSERT_EQ("map 5000 5000 3600", run.router.asked.back());
    run.router.silent = true;
    EXPECT_EQ(ProtocolState::Removing, mapping.Pulse(kPort, false, run.now).state);
    EXPECT_EQ("map 5000 0 0", run.router.asked.back());
    EXPECT_TRUE(run.Remove(mapping));
    EXPECT_EQ(run.router.opened, run.router.closed);
}

// Not wanted while only NAT-PMP's address question is out: nothing can be
// mapped yet, so nothing is sent and it is idle at once.
TEST(PcpMapping, EndingWhileAskingTheAddressSendsNothing) {
    Drive run;
    run.router.speaksPcp = false;
    run.router.readsBeforeAnswer = 0;
    PcpMapping mapping(run.router.Calls(), "");
    mapping.Pulse(kPort, true, run.now);
    ASSERT_EQ("address", run.router.asked.back());
    EXPECT_EQ(ProtocolState::Idle, mapping.Pulse(kPort, false, run.now).state);
    const std::vector<std::string> asked{"pcp 5000 5000 3600", "address"};
    EXPECT_EQ(asked, run.router.asked);
    EXPECT_EQ(run.router.opened, run.router.closed);
}

}  // namespace
