// The piece above the two protocols: PCP first, UPnP when PCP finds no
// router or is refused, one result for the screen, and everything taken
// away within the bound on ending.

#include "net/mapping/FakeRouters.h"
#include "net/mapping/PortMapping.h"

#include <gtest/gtest.h>

#include <thread>

using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr uint16_t kPort = 5000;

MappingResult Result(MappingOutcome outcome, std::string address = "", uint16_t port = 0,
                     MappingProtocol protocol = MappingProtocol::None) {
    MappingResult result;
    result.outcome = outcome;
    result.outsideAddress = std::move(address);
    result.outsidePort = port;
    result.protocol = protocol;
    return result;
}
const std::string kIPv6 = "2001:db8:77::10";

// Pulses on real time, as the game's loop does, until the result is no
// longer Asking (and `also` holds), for at most 10 s.
template <typename Also>
MappingResult PulseUntilSettled(PortMapping& mapping, Also also) {
    const MappingTime end = MappingClock::now() + seconds(10);
    MappingResult result = mapping.Pulse();
    while ((result.outcome == MappingOutcome::Asking || !also(result)) && MappingClock::now() < end) {
        std::this_thread::sleep_for(milliseconds(5));
        result = mapping.Pulse();
    }
    return result;
}

MappingResult PulseUntilSettled(PortMapping& mapping) {
    return PulseUntilSettled(mapping, [](const MappingResult&) { return true; });
}

TEST(PortMapping, NatPmpFirst) {
    FakePcp natpmp;
    FakeUpnp upnp;
    {
        PortMapping mapping(kPort, "", {natpmp.Calls(), upnp.Calls()});
        const MappingResult expected{MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::Pcp};
        EXPECT_EQ(expected, PulseUntilSettled(mapping));
        EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    }
    EXPECT_EQ("pcp 5000 5000 0", natpmp.asked.back());
    EXPECT_EQ(0, upnp.Finds()) << "UPnP asked though NAT-PMP mapped";
}

TEST(PortMapping, UpnpWhenNoNatPmpRouterAnswers) {
    FakePcp natpmp;
    natpmp.silent = true;
    FakeUpnp upnp;
    PortMapping mapping(kPort, "", {natpmp.Calls(), upnp.Calls()});
    const MappingTime start = MappingClock::now();
    const MappingResult result = PulseUntilSettled(mapping);
    const MappingResult expected{MappingOutcome::Mapped, "11.22.33.2", kPort, MappingProtocol::Upnp};
    EXPECT_EQ(expected, result);
    EXPECT_GE(MappingClock::now() - start, kPcpPatience);
    EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    EXPECT_EQ("delete 5000", upnp.Asked().back());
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
        FakePcp natpmp;
        natpmp.gateway = c.natpmpAddress.answers;
        natpmp.result = c.natpmpAddress.result;
        natpmp.address = c.natpmpAddress.address;
        FakeUpnp upnp;
        upnp.v4.kind = c.upnpKind;
        upnp.v4.wanAddress = c.upnpKind == UpnpGatewayKind::NotPublic ? "100.64.0.2" : "";
        upnp.outside = c.upnpOutside;
        PortMapping mapping(kPort, "", {natpmp.Calls(), upnp.Calls()});
        EXPECT_EQ(c.result, PulseUntilSettled(mapping));
        EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    }
}

TEST(PortMapping, PinholeBesideANatPmpMapping) {
    FakePcp natpmp;
    natpmp.gateway6 = false;  // the pinhole is UPnP's alone
    FakeUpnp upnp;
    upnp.v6 = UpnpGatewayFound{UpnpGatewayKind::Connected, kIPv6, "", true};
    PortMapping mapping(kPort, kIPv6, {natpmp.Calls(), upnp.Calls()});
    const MappingResult result = PulseUntilSettled(mapping, [](const MappingResult& r) { return r.pinholeOpen; });
    EXPECT_EQ(MappingProtocol::Pcp, result.protocol);
    EXPECT_TRUE(result.pinholeOpen);
    EXPECT_TRUE(mapping.Remove(MappingClock::now() + kRemovalPatience));
    const std::vector<std::string> asked{"find ipv6 2000", "pinhole 2001:db8:77::10 5000 3600", "delete pinhole 7"};
    EXPECT_EQ(asked, upnp.Asked());
}

// Ending while the worker is inside a router's slow discovery: nothing is
// mapped yet and nothing will be, so the program need not wait for it; the
// worker, let go, finishes its call and lets the router go.
TEST(PortMapping, RemovalNeedNotWaitForADiscovery) {
    FakePcp natpmp;
    natpmp.gateway = false;
    FakeUpnp upnp;
    upnp.holdFind = true;
    const MappingTime deadline = MappingClock::now() + seconds(4);
    {
        PortMapping mapping(kPort, "", {natpmp.Calls(), upnp.Calls()});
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
    FakePcp natpmp;
    natpmp.gateway = false;
    FakeUpnp upnp;
    const MappingTime deadline = MappingClock::now() + seconds(4);
    {
        PortMapping mapping(kPort, "", {natpmp.Calls(), upnp.Calls()});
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

TEST(PortMapping, DestructorRemoves) {
    FakePcp natpmp;
    FakeUpnp upnp;
    {
        PortMapping mapping(kPort, "", {natpmp.Calls(), upnp.Calls()});
        PulseUntilSettled(mapping);
    }
    EXPECT_EQ("pcp 5000 5000 0", natpmp.asked.back());
}

}  // namespace
