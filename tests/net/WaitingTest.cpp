// Every wait of the endpoints hands back to the game between short slices, so
// the window keeps answering its desktop, and gives up as soon as the player
// leaves; a connect nobody answers gives up on its own after 20 s.

#include "EndpointTest.h"

#include "net/Connection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr double kHeardWithin = 0.4;

// The most calls a wait of `seconds` makes: one a slice, and the slices are
// whole, never spent spinning.
int MostCallsIn(double seconds) {
    return static_cast<int>(seconds * 1000 / kWaitSliceMilliseconds) + 2;
}

// Counts the calls and the longest time between two of them, and says the
// player has left once `leaveAfter` calls were made.
class Player {
public:
    explicit Player(int leaveAfter) : _leaveAfter(leaveAfter), _last(Clock::now()) {}

    KeepWaiting Tend() {
        return [this] {
            _longestGap = std::max(_longestGap, SecondsSince(_last));
            _last = Clock::now();
            return ++_calls < _leaveAfter;
        };
    }
    int Calls() const { return _calls; }
    double LongestGap() const { return _longestGap; }

private:
    int _leaveAfter;
    int _calls = 0;
    double _longestGap = 0;
    Clock::time_point _last;
};

// A listener whose queue of clients not yet accepted is full: the system then
// drops every further SYN, as a far address that drops packets would.
class SilentListener {
public:
    explicit SilentListener(std::uint16_t port) {
        _listener = OpenTcpSocket();
        _ok = _listener != kInvalidSocket && BindAnyIPv4(_listener, port);
        if (!_ok) return;
        Listen(_listener, 0);
        std::uint32_t loopback = 0;
        ResolveIPv4("127.0.0.1", loopback);
        // Backlog 0 still queues one; more fillers than that, in case the system rounds up.
        for (int i = 0; i < 4; ++i) {
            SocketHandle filler = OpenTcpSocket();
            SetNonBlocking(filler);
            ConnectIPv4(filler, loopback, port);
            _fillers.push_back(filler);
        }
        std::this_thread::sleep_for(100ms);  // the fillers' handshakes finish on their own
    }
    ~SilentListener() {
        for (SocketHandle filler : _fillers) CloseSocket(filler);
        if (_listener != kInvalidSocket) CloseSocket(_listener);
    }
    bool Ok() const { return _ok; }

private:
    bool _ok = false;
    SocketHandle _listener = kInvalidSocket;
    std::vector<SocketHandle> _fillers;
};

// Whatever the wait, the player is heard several times a second (slices of
// 50 ms; the bound leaves room for a busy machine), and leaving ends the wait
// at the call that said so.
void ExpectTendedAndLeft(const Player& player, double seconds, int leaveAfter) {
    EXPECT_EQ(player.Calls(), leaveAfter);
    EXPECT_LT(player.LongestGap(), kHeardWithin);
    EXPECT_LT(seconds, leaveAfter * kHeardWithin);
}

// A notice's pause (first: a wait that never tends the window hangs the
// waits below): as long as asked, the window tended between its slices,
// and over at once when the player leaves.
TEST(PauseInSlices, LastsItsTimeWithThePlayerHeard) {
    Player player(1000000);
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(PauseInSlices(600, player.Tend()));
    const double seconds = SecondsSince(start);
    EXPECT_GE(seconds, 0.6);
    EXPECT_LT(seconds, 0.6 + kHeardWithin);
    EXPECT_GE(player.Calls(), 6);
    EXPECT_LE(player.Calls(), MostCallsIn(seconds));
    EXPECT_LT(player.LongestGap(), kHeardWithin);
}

TEST(PauseInSlices, EndsWhenThePlayerLeaves) {
    Player player(3);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(PauseInSlices(5000, player.Tend()));
    ExpectTendedAndLeft(player, SecondsSince(start), 3);
}

using WaitingTest = EndpointTest;

// The player leaves a server that waits for its client: the port is free at once.
TEST_F(WaitingTest, ServerWaitingForItsClientLetsThePortGoWhenThePlayerLeaves) {
    Player player(5);
    Servidor servidor;
    const Clock::time_point start = Clock::now();
    ListenAsTheSettingsSay(servidor, player.Tend());
    ExpectTendedAndLeft(player, SecondsSince(start), 5);

    RawPeer next;
    EXPECT_TRUE(next.ListenOn(_port)) << "the port stayed taken";
    EXPECT_EQ(servidor.enviar("2,32,97,32,50,37,0,0,0,666\r\n"), -1);
}

// The player leaves while the server waits for a silent client's action: the
// wait ends without a word and without taking the connection down.
TEST_F(WaitingTest, ServerWaitingForAnActionGivesUpWhenThePlayerLeaves) {
    StartGame();
    ASSERT_TRUE(_cliente);
    Player player(5);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(_servidor->receber(player.Tend()), "");
    ExpectTendedAndLeft(player, SecondsSince(start), 5);

    ASSERT_EQ(_cliente->enviar("1\r\n"), 0);
    EXPECT_EQ(_servidor->receber(), "1\r\n");
}

// An action that arrives during the wait ends it at once, with the player
// heard all along.
TEST_F(WaitingTest, ServerWaitingForAnActionTakesItAsItComes) {
    StartGame();
    ASSERT_TRUE(_cliente);
    Player player(1000);
    std::thread late([this] {
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(_cliente->enviar("-1\r\n"), 0);
    });
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(_servidor->receber(player.Tend()), "-1\r\n");
    const double seconds = SecondsSince(start);
    late.join();
    EXPECT_GE(player.Calls(), 3);
    EXPECT_LT(player.LongestGap(), kHeardWithin);
    EXPECT_LT(seconds, 0.3 + kHeardWithin);
}

TEST_F(WaitingTest, ConnectNobodyAnswersEndsWhenThePlayerLeaves) {
    SilentListener silent(_port);
    ASSERT_TRUE(silent.Ok());
    Player player(5);
    Cliente cliente;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ConnectAsTheSettingsSay(cliente, player.Tend()), -1);
    ExpectTendedAndLeft(player, SecondsSince(start), 5);
}

// A connect nobody answers gives up at its limit, heard all along. The
// limit's workings run with short limits on a socket of the test's own; the
// game's client is checked once with its own 20 s.
struct LimitCase {
    const char* name;
    int limitMilliseconds;
    bool gameClient;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

const LimitCase kLimits[] = {
    {"half_a_second", 500, false},
    {"one_second", 1000, false},
    {"the_game_s_client_after_20_seconds", kConnectLimitMilliseconds, true},
};

class ConnectLimitTest : public WaitingTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(ConnectLimitTest, ConnectNobodyAnswersGivesUpAtItsLimit) {
    SilentListener silent(_port);
    ASSERT_TRUE(silent.Ok());
    const LimitCase& c = GetParam();
    // Leaves well after the limit, one call a slice, so a wait without a
    // limit still ends, and fails.
    Player player((c.limitMilliseconds + 5000) / kWaitSliceMilliseconds);
    const Clock::time_point start = Clock::now();
    if (c.gameClient) {
        Cliente cliente;
        EXPECT_EQ(ConnectAsTheSettingsSay(cliente, player.Tend()), -1);
        EXPECT_EQ(cliente.enviar("0\r\n"), -1);
    } else {
        SocketHandle socket = OpenTcpSocket();
        ASSERT_NE(socket, kInvalidSocket);
        SetNonBlocking(socket);
        std::uint32_t loopback = 0;
        ResolveIPv4("127.0.0.1", loopback);
        ConnectIPv4(socket, loopback, _port);
        EXPECT_EQ(WaitInSlices(socket, Direction::Write, c.limitMilliseconds, player.Tend()), Waited::TimedOut);
        CloseSocket(socket);
    }
    const double seconds = SecondsSince(start);
    EXPECT_GE(seconds, c.limitMilliseconds / 1000.0 - 0.1);
    EXPECT_LT(seconds, c.limitMilliseconds / 1000.0 + 1.0);
    EXPECT_GE(player.Calls(), c.limitMilliseconds / kWaitSliceMilliseconds / 2) << "the player heard all along";
    EXPECT_LT(player.LongestGap(), kHeardWithin);
    EXPECT_LE(player.Calls(), MostCallsIn(seconds));
}

INSTANTIATE_TEST_SUITE_P(Limits, ConnectLimitTest, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
