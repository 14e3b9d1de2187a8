// The piece above the two protocols: PCP's machine (PCP, or NAT-PMP on a
// version-0 router) and UPnP asked at once, the first that maps shown and the
// other taken away if it mapped too, one result for the screen, and
// everything taken away within the bound on ending.

#include "net/mapping/FakeRouters.h"
#include "net/mapping/PortMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// Runs PortMapping with both fake routers behind it and checks the single MappingResult it gives,
// what each router was asked, and how long Remove takes. PortMapping reads the real clock here, so
// the waits are real and bounded by deadlines. The fakes are declared before the mapping and so
// are destroyed after it. Where a worker may outlive the mapping, the test also waits for the
// fake's Releases count before it returns, since that worker still calls into the fake.
constexpr uint16_t kPort = 5000;

const std::string kIPv6 = "2001:db8:77::10";

// Pulses on real time, as the game's loop does, until the result is no
// longer Asking (and `also` holds), for at most 10 s.
template <typename Also>
MappingResult PulseUntilSettled(PortMapping& mapping, Also also) {
    const MappingTime end = MappingClock::now() + seconds(10);
    MappingResult result = mapping.Pulse();
    // The clock ends the wait as well: a mapping that never settles hands back its last result,
    // and the caller's comparison fails instead of the test hanging.
    while ((result.outcome == MappingOutcome::Asking || !also(result)) && MappingClock::now() < end) {
        std::this_thread::sleep_for(milliseconds(5));
        result = mapping.Pulse();
    }
    return result;
}

MappingResult PulseUntilSettled(PortMapping& mapping) {
    return PulseUntilSettled(mapping, [](const MappingResult&) { return true; });
}

// PCP maps while UPnP is still discovering: PCP is shown, and UPnP,
// asked at the same time, opens nothing.
TEST(PortMapping, BothAskedAtOnceTheFirstThatMapsIsShown) {
    FakePcp pcp;
    FakeUpnp upnp;
    upnp.holdFind4 = true;
    {
        PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
        const MappingResult expected{MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::Pcp};
        EXPECT_EQ(expected, PulseUntilSettled(mapping));
        EXPECT_EQ(1, upnp.Finds()) << "UPnP not asked at the same time";
        EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    }
    EXPECT_EQ("pcp 5000 5000 0", pcp.asked.back());
    upnp.Finish();
    const std::vector<std::string> asked{"find ipv4 2000"};
    EXPECT_EQ(asked, upnp.Asked()) << "UPnP mapped beside PCP's mapping";
}

// UPnP maps first; PCP's answer comes later and its mapping is taken
// away at once: one mapping at the router, the one shown.
TEST(PortMapping, TheSlowerProtocolsMappingIsTakenAway) {
    FakePcp pcp;
    pcp.readsBeforeAnswer = 40;
    FakeUpnp upnp;
    PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
    const MappingResult expected{MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::Upnp};
    EXPECT_EQ(expected, PulseUntilSettled(mapping));
    // PCP's question was in flight: it is deleted with its nonce.
    const MappingTime end = MappingClock::now() + seconds(5);
    while (pcp.asked.empty() && MappingClock::now() < end) {
        mapping.Pulse();
        std::this_thread::sleep_for(milliseconds(1));
    }
    for (int i = 0; i < 200 && pcp.asked.back() != "pcp 5000 5000 0"; ++i) {
        EXPECT_EQ(expected, mapping.Pulse());
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ("pcp 5000 5000 0", pcp.asked.back()) << "PCP's mapping kept beside UPnP's";
    EXPECT_EQ(pcp.nonces.front(), pcp.nonces.back());
    EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    EXPECT_EQ("delete 5000", upnp.Asked().back());
}

// A router that speaks only NAT-PMP: PCP's machine falls back to it, and the
// line says which protocol mapped.
TEST(PortMapping, ANatPmpRouterMapsThroughPcpsMachine) {
    FakePcp pcp;
    pcp.speaksPcp = false;
    FakeUpnp upnp;
    upnp.holdFind4 = true;
    {
        PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
        const MappingResult expected{MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::NatPmp};
        EXPECT_EQ(expected, PulseUntilSettled(mapping));
        EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    }
    EXPECT_EQ("map 5000 0 0", pcp.asked.back());
    upnp.Finish();
}

TEST(PortMapping, UpnpWithoutWaitingForPcpToGiveUp) {
    FakePcp pcp;
    pcp.silent = true;
    FakeUpnp upnp;
    PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
    const MappingTime start = MappingClock::now();
    const MappingResult result = PulseUntilSettled(mapping);
    const MappingResult expected{MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::Upnp};
    EXPECT_EQ(expected, result);
    EXPECT_LT(MappingClock::now() - start, kPcpPatience);
    // PCP's first request was in flight when UPnP won: it is deleted with its
    // nonce, and the silent router leaves that deletion to PCP's patience.
    EXPECT_TRUE(mapping.Remove(MappingClock::now() + kPcpPatience + seconds(1)));
    EXPECT_EQ("pcp 5000 5000 0", pcp.asked.back());
    EXPECT_EQ("delete 5000", upnp.Asked().back());
}

// PCP mapped, then its lease ran out unrenewed (the router rebooted):
// UPnP, which kept only the IPv6 pinhole meanwhile, is asked for IPv4.
TEST(PortMapping, ALapsedPcpLeaseHandsOverToUpnp) {
    FakePcp pcp;
    FakeUpnp upnp;
    upnp.holdFind4 = true;
    upnp.v6 = UpnpGatewayFound{UpnpGatewayKind::Connected, kIPv6, "", true};
    PortMapping mapping(kPort, kIPv6, {pcp.Calls(), upnp.Calls()});
    EXPECT_EQ(MappingProtocol::Pcp, PulseUntilSettled(mapping).protocol);
    upnp.Release();
    // The router reboots: renewals go unanswered until the lease is over.
    pcp.silent = true;
    const MappingTime later = MappingClock::now() + seconds(kLeaseSeconds + 1);
    MappingResult result = mapping.Pulse(later);
    const MappingTime end = MappingClock::now() + seconds(5);
    for (int i = 1; result.protocol != MappingProtocol::Upnp && MappingClock::now() < end; ++i) {
        std::this_thread::sleep_for(milliseconds(5));
        result = mapping.Pulse(later + milliseconds(5 * i));
    }
    const MappingResult expected{MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::Upnp};
    EXPECT_EQ(expected.outcome, result.outcome);
    EXPECT_EQ(expected.protocol, result.protocol);
    const std::vector<std::string> asked = upnp.Asked();
    EXPECT_EQ(2, std::count(asked.begin(), asked.end(), "find ipv4 2000"));
    EXPECT_EQ(1, std::count(asked.begin(), asked.end(), "add 5000 5000 192.168.77.10 3600"));
    pcp.silent = false;
    mapping.Remove(MappingClock::now() + kRemovalPatience);
    upnp.Finish();
}

// The system refuses UPnP's thread (a thread limit): no crash, a line that
// says so, and PCP's mapping made before is still taken away.
TEST(PortMapping, ARefusedThreadIsAResult) {
    {
        FakePcp pcp;
        pcp.silent = true;
        FakeUpnp upnp;
        upnp.refuseThreads = true;
        PortMapping mapping(kPort, kIPv6, {pcp.Calls(), upnp.Calls()});
        const MappingResult result = PulseUntilSettled(mapping);
        EXPECT_EQ(MappingOutcome::NotStarted, result.outcome);
        EXPECT_EQ(0, upnp.Finds());
    }
    FakePcp pcp;
    pcp.gateway6 = false;  // the pinhole would be UPnP's alone
    FakeUpnp upnp;
    upnp.refuseThreads = true;
    {
        PortMapping mapping(kPort, kIPv6, {pcp.Calls(), upnp.Calls()});
        const MappingResult result = PulseUntilSettled(mapping);
        EXPECT_EQ(MappingProtocol::Pcp, result.protocol);
        EXPECT_FALSE(result.pinholeOpen);
    }
    EXPECT_EQ("pcp 5000 5000 0", pcp.asked.back());
}

// Port 0 (PORTA.txt's 0 or 65536) never reaches a router: NAT-PMP reads
// internal port 0 with lifetime 0 as "delete every mapping of this computer".
TEST(PortMapping, PortZeroIsNeverAsked) {
    FakePcp pcp;
    FakeUpnp upnp;
    {
        PortMapping mapping(0, kIPv6, {pcp.Calls(), upnp.Calls()});
        const MappingResult result = PulseUntilSettled(mapping);
        EXPECT_EQ(MappingOutcome::NoPort, result.outcome);
        EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    }
    EXPECT_TRUE(pcp.asked.empty());
    EXPECT_EQ(0, pcp.opened);
    EXPECT_EQ(0, upnp.Finds());
}

// A router's address in another form than canonical (leading zeros that
// getaddrinfo reads as octal) is no address: nothing shown, nothing linked.
TEST(PortMapping, AnAddressOnlyInCanonicalForm) {
    FakePcp pcp;
    pcp.gateway = false;
    FakeUpnp upnp;
    upnp.outside = "011.022.033.044";
    PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
    const MappingResult result = PulseUntilSettled(mapping);
    EXPECT_EQ(Result(MappingOutcome::NotPublic), result) << "outside address " << result.outsideAddress;
    EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    for (const std::string& asked : upnp.Asked()) EXPECT_EQ(std::string::npos, asked.find("add")) << asked;
}

// What the PCP router does: no router, a refusal, or a mapping on this
// outside address.
struct PcpRouter {
    bool answers;
    uint8_t result;
    const char* address;
};

constexpr PcpRouter kNoNatPmp{false, 0, ""};
constexpr PcpRouter Refusing() {
    return PcpRouter{true, 2, "11.22.33.2"};
}
constexpr PcpRouter AddressIs(const char* address) {
    return PcpRouter{true, 0, address};
}

struct CombinedCase {
    const char* name;
    PcpRouter natpmpAddress;
    UpnpGatewayKind upnpKind;
    std::string upnpOutside;
    MappingResult result;
};

const CombinedCase kCombined[] = {
    {"no router at all", kNoNatPmp, UpnpGatewayKind::None, "", Result(MappingOutcome::NoRouter)},
    {"NAT-PMP refuses, no UPnP", Refusing(), UpnpGatewayKind::None, "", Result(MappingOutcome::Refused)},
    {"NAT-PMP refuses, UPnP maps", Refusing(), UpnpGatewayKind::Connected, "11.22.33.2",
     Result(MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::Upnp)},
    // A router behind another NAT says more than one that refuses.
    {"NAT-PMP refuses, UPnP behind another NAT", Refusing(), UpnpGatewayKind::Connected, "10.0.0.2",
     Result(MappingOutcome::NotPublic, "10.0.0.2")},
    {"carrier-grade NAT told by both", AddressIs("100.64.0.2"), UpnpGatewayKind::NotPublic, "",
     Result(MappingOutcome::NotPublic, "100.64.0.2")},
    {"carrier-grade NAT told by UPnP alone", kNoNatPmp, UpnpGatewayKind::Connected, "100.64.9.9",
     Result(MappingOutcome::NotPublic, "100.64.9.9")},
    {"double NAT told by NAT-PMP alone", AddressIs("10.0.0.2"), UpnpGatewayKind::None, "",
     Result(MappingOutcome::NotPublic, "10.0.0.2")},
};

TEST(PortMapping, OneResultFromBoth) {
    for (const CombinedCase& c : kCombined) {
        SCOPED_TRACE(c.name);
        FakePcp pcp;
        pcp.gateway = c.natpmpAddress.answers;
        pcp.result = c.natpmpAddress.result;
        pcp.address = c.natpmpAddress.address;
        FakeUpnp upnp;
        upnp.v4.kind = c.upnpKind;
        upnp.v4.wanAddress = c.upnpKind == UpnpGatewayKind::NotPublic ? "100.64.0.2" : "";
        upnp.outside = c.upnpOutside;
        PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
        EXPECT_EQ(c.result, PulseUntilSettled(mapping));
        EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    }
}

TEST(PortMapping, PinholeBesideAPcpMapping) {
    FakePcp pcp;
    pcp.gateway6 = false;  // the pinhole is UPnP's alone
    FakeUpnp upnp;
    upnp.holdFind4 = true;
    upnp.v6 = UpnpGatewayFound{UpnpGatewayKind::Connected, kIPv6, "", true};
    {
        PortMapping mapping(kPort, kIPv6, {pcp.Calls(), upnp.Calls()});
        const MappingResult result = PulseUntilSettled(mapping, [](const MappingResult& r) { return r.pinholeOpen; });
        EXPECT_EQ(MappingProtocol::Pcp, result.protocol);
        EXPECT_TRUE(result.pinholeOpen);
        EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    }
    upnp.Finish();
    std::vector<std::string> asked = upnp.Asked();
    std::sort(asked.begin(), asked.end());
    const std::vector<std::string> expected{"delete pinhole 7", "find ipv4 2000", "find ipv6 2000",
                                            "pinhole 2001:db8:77::10 5000 3600"};
    EXPECT_EQ(expected, asked);
}

// Ending while the worker is inside a router's slow discovery: nothing is
// mapped yet and nothing will be, so the program need not wait for it; the
// worker, let go, finishes its call and lets the router go.
TEST(PortMapping, RemovalNeedNotWaitForADiscovery) {
    FakePcp pcp;
    pcp.gateway = false;
    FakeUpnp upnp;
    upnp.holdFind = true;
    const MappingTime deadline = MappingClock::now() + seconds(4);
    {
        PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
        while (upnp.Finds() == 0 && MappingClock::now() < deadline) {
            mapping.Pulse();
            std::this_thread::sleep_for(milliseconds(5));
        }
        ASSERT_EQ(1, upnp.Finds());
        const MappingTime before = MappingClock::now();
        EXPECT_TRUE(mapping.Remove(before + seconds(2)));
        EXPECT_LT(MappingClock::now() - before, milliseconds(300));
    }
    upnp.Release();
    while (upnp.Releases() == 0 && MappingClock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    const std::vector<std::string> asked{"find ipv4 2000"};
    EXPECT_EQ(asked, upnp.Asked());
    EXPECT_TRUE(upnp.GatewaysReleased());
}

// Ending while a renewal hangs at the router: the program waits no longer
// than its bound, and the worker takes the mapping away once let go.
TEST(PortMapping, RemovalKeepsToItsBoundWhileTheRouterHangs) {
    FakePcp pcp;
    pcp.gateway = false;
    FakeUpnp upnp;
    const MappingTime deadline = MappingClock::now() + seconds(4);
    {
        PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
        PulseUntilSettled(mapping);
        // The renewal's call hangs: a discovery that does not end stands for it.
        upnp.HoldAdds();
        mapping.Pulse(MappingClock::now() + seconds(kLeaseSeconds / 2));
        while (upnp.Asked().size() < 3 && MappingClock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
        const MappingTime before = MappingClock::now();
        EXPECT_FALSE(mapping.Remove(before + milliseconds(300)));
        EXPECT_LT(MappingClock::now() - before, milliseconds(600));
    }
    upnp.Release();
    while (upnp.Releases() == 0 && MappingClock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    const std::vector<std::string> asked{"find ipv4 2000", "add 5000 5000 192.168.77.10 3600",
                                         "add 5000 5000 192.168.77.10 3600", "delete 5000"};
    EXPECT_EQ(asked, upnp.Asked());
    EXPECT_TRUE(upnp.GatewaysReleased());
}

// Ending while the first add stalls at the router: the router may take it
// after the program is gone, so Remove says nothing is sure.
TEST(PortMapping, RemovalOfAStalledAddIsNotSure) {
    FakePcp pcp;
    pcp.gateway = false;
    FakeUpnp upnp;
    upnp.holdAdd = true;
    const MappingTime deadline = MappingClock::now() + seconds(5);
    {
        PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
        while (upnp.Asked().size() < 2 && MappingClock::now() < deadline) {
            mapping.Pulse();
            std::this_thread::sleep_for(milliseconds(2));
        }
        ASSERT_EQ("add 5000 5000 192.168.77.10 3600", upnp.Asked().back());
        EXPECT_FALSE(mapping.Remove(MappingClock::now() + milliseconds(200)));
    }
    upnp.Finish();
    EXPECT_EQ("delete 5000", upnp.Asked().back()) << "the worker let go took nothing away";
}

TEST(PortMapping, DestructorRemoves) {
    FakePcp pcp;
    FakeUpnp upnp;
    upnp.holdFind4 = true;
    {
        PortMapping mapping(kPort, "", {pcp.Calls(), upnp.Calls()});
        EXPECT_EQ(MappingProtocol::Pcp, PulseUntilSettled(mapping).protocol);
    }
    EXPECT_EQ("pcp 5000 5000 0", pcp.asked.back());
    upnp.Finish();
}

}  // namespace
