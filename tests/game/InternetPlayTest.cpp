// Internet play in the opening: only with --internet is a router asked, and
// then only once the port is bound; what the router answers becomes the
// waiting screen's internet line and, when it mapped the port, the outside
// address and port of the lines and the link. The routers are fakes.

#include "game/InternetPlay.h"
#include "game/Opening.h"
#include "game/StopSignals.h"
#include "net/mapping/FakeRouters.h"
#include "support/RawPeer.h"
#include "support/WorkDirTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

LocalAddress V4(const char* text) {
    return LocalAddress{LocalAddress::Family::IPv4, text};
}
LocalAddress V6(const char* text) {
    return LocalAddress{LocalAddress::Family::IPv6, text};
}

struct ShownCase {
    const char* name;
    MappingResult result;
    bool hasOutside;
    const char* outside;
    std::uint16_t outsidePort;
    const char* line;
};

const ShownCase kShown[] = {
    {"asking", Result(MappingOutcome::Asking), false, "", 0, "Internet: consultando o roteador..."},
    {"mapped on another port", Result(MappingOutcome::Mapped, "11.22.33.2", 40000, MappingProtocol::Upnp), true,
     "11.22.33.2", 40000, "Internet: 11.22.33.2:40000"},
    {"no router", Result(MappingOutcome::NoRouter), false, "", 0, "Internet: nenhum roteador respondeu."},
    {"carrier-grade NAT", Result(MappingOutcome::NotPublic, "100.64.0.2"), false, "", 0,
     "Internet: NAT da operadora, sem acesso de fora."},
};

TEST(InternetPlay, EachResultOnTheWaitingScreen) {
    for (const ShownCase& c : kShown) {
        SCOPED_TRACE(c.name);
        WaitingInputs inputs;
        // A mapping lost since: the outside address goes with it.
        inputs.hasOutside = true;
        inputs.outside = PublicEndpoint{"1.2.3.4", 9};
        ShowMapping(c.result, inputs);
        EXPECT_EQ(c.hasOutside, inputs.hasOutside);
        EXPECT_EQ(c.outside, inputs.outside.address);
        EXPECT_EQ(c.outsidePort, inputs.outside.port);
        EXPECT_EQ(c.line, inputs.internetLine);
    }
}

TEST(InternetPlay, PinholeForTheFirstIPv6Address) {
    EXPECT_EQ("", FirstIPv6({}));
    EXPECT_EQ("", FirstIPv6({V4("192.168.1.2")}));
    EXPECT_EQ("2001:db8::7", FirstIPv6({V4("192.168.1.2"), V6("2001:db8::7"), V6("2001:db8::8")}));
}

class InternetOpening : public WorkDirTest {
protected:
    // Opens the server's side as the game does, the player leaving after
    // `slices` slices of the wait; returns the waiting screen's last lines.
    std::string Serve(std::vector<const char*> arguments, int slices) {
        WriteSettings("127.0.0.1", FreePort());
        arguments.insert(arguments.begin(), "kestrova-servidor");
        const Launch launch = ReadLaunch(static_cast<int>(arguments.size()), arguments.data());
        std::string lines;
        int tended = 0;
        bool left = false;
        OpeningScreen screen{[](const std::string&) {},
                             [&](const std::string& text) { lines = text; },
                             [] {},
                             [&] {
                                 left = ++tended > slices;
                                 return !left;
                             },
                             [&] { return left; },
                             NoticeSeam{}};
        Opening opening(1, launch, screen);
        opening.SetAddressSource([] { return std::vector<LocalAddress>{V4("192.168.77.10")}; });
        opening.SetMappingCalls(PortMapping::Calls{pcp.Calls(), upnp.Calls()});
        EXPECT_EQ(Opened::No, opening.Open());
        return lines;
    }

    FakePcp pcp;
    FakeUpnp upnp;
};

TEST_F(InternetOpening, NoRouterAskedWithoutInternet) {
    const std::string lines = Serve({}, 10);
    EXPECT_EQ(0, pcp.opened);
    EXPECT_EQ(0, upnp.Finds());
    EXPECT_EQ(std::string::npos, lines.find("Internet")) << lines;
}

TEST_F(InternetOpening, InternetShowsTheRoutersAddressAndLinksToIt) {
    pcp.outsidePort = 40000;
    // UPnP, asked at the same time, still discovering: PCP maps first.
    upnp.holdFind4 = true;
    const std::string lines = Serve({"--internet"}, 10);
    EXPECT_EQ(1, pcp.opened);
    EXPECT_NE(std::string::npos, lines.find("Internet: 11.22.33.2:40000")) << lines;
    EXPECT_NE(std::string::npos, lines.find("Link: kestrova://11.22.33.2:40000")) << lines;
    // The opening's end took the mapping away: a lifetime of 0.
    ASSERT_FALSE(pcp.asked.empty());
    const std::string removal = pcp.asked.back();
    EXPECT_EQ("pcp ", removal.substr(0, 4)) << removal;
    EXPECT_EQ(" 40000 0", removal.substr(removal.size() - 8)) << removal;
    // The held discovery ends, and the worker lets the router go.
    upnp.Finish();
}

// The end comes while the router stalls on the add: the mapping may stay
// there, and the player reads so on standard output, with the port.
TEST(InternetPlay, AMappingThatMayStayIsSaid) {
    FakePcp pcp;
    pcp.gateway = false;
    FakeUpnp upnp;
    upnp.holdAdd = true;
    testing::internal::CaptureStdout();
    {
        InternetPlay play(27015, {V4("192.168.77.10")}, PortMapping::Calls{pcp.Calls(), upnp.Calls()});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (upnp.Asked().size() < 2 && std::chrono::steady_clock::now() < end) {
            WaitingInputs inputs;
            play.Pulse(inputs);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Internet: a porta 27015 pode ter ficado aberta no roteador.\n"))
        << printed;
    upnp.Finish();
}

// A server with internet play stopped by SIGINT or SIGTERM ends its run as a
// closed window does, so that it takes away what the router opened; a second
// signal stops it at once. Each case in a child process of its own.
TEST(StopSignals, FirstSignalEndsTheRunSecondStopsTheProgram) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                CatchStopSignals();
                const bool before = StopSignalled();
                std::raise(signal);
                std::exit(!before && StopSignalled() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EXIT(
            {
                CatchStopSignals();
                std::raise(signal);
                std::raise(signal);
                std::exit(0);
            },
            testing::KilledBySignal(signal), "");
    }
}

}  // namespace
