// The client's name lookup runs off the window's thread: a slow DNS server
// never holds up the window, and the player who leaves meanwhile leaves at
// once. Each address found is tried in turn.

#include "support/Deadline.h"
#include "support/RawPeer.h"

#include "net/Cliente.h"
#include "net/NameLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A lookup that hangs until the test lets it go, as a DNS server that never
// answers; it says when it has begun and when it has ended. Shared with the
// lookup's thread, which may outlive the test's objects.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> begun{false};
    std::atomic<bool> ended{false};
};

LookupFunction HangingLookup(const std::shared_ptr<Gate>& gate) {
    return [gate](const std::string& host) {
        gate->begun = true;
        while (!gate->open) std::this_thread::sleep_for(1ms);
        std::vector<SocketAddress> found = ResolveAddresses(host, 0);
        gate->ended = true;
        return found;
    };
}

TEST(NameLookupTest, IsDoneOnlyOnceTheLookupHasAnswered) {
    auto gate = std::make_shared<Gate>();
    NameLookup lookup("127.0.0.1", HangingLookup(gate));
    EXPECT_FALSE(lookup.WaitDone(100));
    EXPECT_FALSE(lookup.Done());
    EXPECT_TRUE(lookup.Addresses().empty());
    gate->open = true;
    EXPECT_TRUE(lookup.WaitDone(5000));
    ASSERT_EQ(lookup.Addresses().size(), 1u);
    EXPECT_FALSE(lookup.Addresses()[0].ipv6);
}

TEST(NameLookupTest, NameThatDoesNotResolveGivesNothing) {
    NameLookup lookup("kestrova.invalid");
    ASSERT_TRUE(lookup.WaitDone(20000));
    EXPECT_TRUE(lookup.Addresses().empty());
}

// The window is tended every slice while the name is looked up, and the
// player who leaves is let go at once; the lookup, still hanging, ends later
// on its own, after the client is gone.
TEST(NameLookupTest, PlayerLeavesDuringASlowLookup) {
    auto gate = std::make_shared<Gate>();
    int tended = 0;
    const Clock::time_point start = Clock::now();
    auto cliente = std::make_unique<Cliente>(HangingLookup(gate));
    const int connected = cliente->conectar("jogo.example.org", 5000, [&] {
        ++tended;
        return SecondsSince(start) < 0.3;
    });
    const double took = SecondsSince(start);
    EXPECT_EQ(connected, -1);
    EXPECT_TRUE(gate->begun);
    EXPECT_FALSE(gate->ended) << "the client waited for the lookup";
    EXPECT_LT(took, 1.0);
    EXPECT_GE(tended, 4) << "the window was tended only " << tended << " times in " << took << " s";
    EXPECT_EQ(cliente->enviar("0\r\n"), -1);

    cliente.reset();
    gate->open = true;
    EXPECT_TRUE(WaitFor([&] { return gate->ended.load(); }, 5000ms));
}

// Two addresses, as "localhost" gives: nothing listens on IPv6's, so the
// client goes on to IPv4's, on a socket of that family.
TEST(NameLookupTest, TriesTheNextAddressWhenOneFails) {
    RawPeer server;
    ASSERT_TRUE(server.ListenOn(0));
    std::vector<SocketAddress> both = ResolveAddresses("::1", 0);
    const std::vector<SocketAddress> ipv4 = ResolveAddresses("127.0.0.1", 0);
    ASSERT_EQ(ipv4.size(), 1u);
    if (both.empty()) GTEST_SKIP() << "this system gives no IPv6 loopback address";
    both.push_back(ipv4[0]);
    std::vector<std::string> asked;
    Cliente cliente([&](const std::string& host) {
        asked.push_back(host);
        return both;
    });
    EXPECT_EQ(cliente.conectar("localhost", server.Port()), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"localhost"});
    EXPECT_TRUE(WaitFor([&] { return server.TakePendingConnection(); }, 2000ms));
    EXPECT_EQ(cliente.enviar("0\r\n"), 0);
}

TEST(NameLookupTest, NoAddressFoundIsAnAddressThatDoesNotResolve) {
    Cliente cliente([](const std::string&) { return std::vector<SocketAddress>(); });
    EXPECT_EQ(cliente.conectar("jogo.example.org", 5000), -2);
}

}  // namespace
