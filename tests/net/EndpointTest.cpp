#include "EndpointTest.h"

#include "net/Connection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A text of printable bytes that never repeats within 26, so a lost, doubled or
// reordered piece shows.
std::string Burst(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST_F(EndpointTest, ServerAndClientExchangeTheirMessages) {
    StartGame();
    ExchangeFirstFrame("-1\r\n");
}

TEST_F(EndpointTest, ClientWithoutAddressFileReachesLocalhost) {
    WriteFile("PORTA.txt", std::to_string(_port));
    std::remove("IP-SERVIDOR.txt");
    testing::internal::CaptureStdout();
    StartGame();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Erro ao abrir o arquivo IP-SERVIDOR.txt !\n"), std::string::npos);
    ASSERT_EQ(_cliente->enviar("0\r\n"), 0);
    EXPECT_EQ(_servidor->receber(), "0\r\n");
}

TEST_F(EndpointTest, ClientStartedBeforeAnyServerIsRefused) {
    Cliente cliente;
    EXPECT_EQ(ConnectAsTheSettingsSay(cliente), -1);
    EXPECT_EQ(cliente.LastProblem(), Cliente::Problem::Refused);
    EXPECT_EQ(cliente.enviar("0\r\n"), -1);
    EXPECT_EQ(cliente.receber(), "");
}

TEST_F(EndpointTest, UnresolvableHostFailsWithoutConnecting) {
    RawPeer server;
    ASSERT_TRUE(server.ListenOn(_port));
    WriteSettings("kestrova.invalid", _port);

    Cliente cliente;
    EXPECT_EQ(ConnectAsTheSettingsSay(cliente), -2);
    EXPECT_EQ(cliente.LastProblem(), Cliente::Problem::NameNotFound);
    EXPECT_FALSE(server.TakePendingConnection());
    EXPECT_EQ(cliente.enviar("0\r\n"), -1);
}

// The port stays the game's even though nothing listens on it any more: a
// second server that binds as the first one did is refused.
TEST_F(EndpointTest, SecondServerOnTheSamePortFailsAtItsFirstSend) {
    // Windows refuses a second bind on a port that a running game holds; wine
    // gives every socket Linux's SO_REUSEADDR, which lets it through once the
    // first server has stopped listening, so under wine this case would test
    // wine, not Windows.
    if (std::getenv("KESTROVA_UNDER_WINE") != nullptr)
        GTEST_SKIP() << "under wine: its sockets always reuse addresses, so a second server binds "
                        "a port held by a running game even where Windows would refuse it";
    StartGame();

    Servidor second;
    auto listening = std::async(std::launch::async, [&] { ListenAsTheSettingsSay(second); });
    if (listening.wait_for(kArrivalLimit) != std::future_status::ready) {
        auto unblock = ConnectWhenListening();
        listening.wait();
        FAIL() << "the second server bound the port and waited for a client";
    }
    EXPECT_EQ(second.enviar("2,32,97,32,50,37,0,0,0,666\r\n"), -1);

    // The game already under way does not notice.
    ASSERT_EQ(_cliente->enviar("1\r\n"), 0);
    EXPECT_EQ(_servidor->receber(), "1\r\n");
}

// The server listens on IPv6 and IPv4 at once: a client reaches it through
// either loopback address, by name or by number.
struct FamilyCase {
    const char* name;
    const char* address;
};

void PrintTo(const FamilyCase& c, std::ostream* out) {
    *out << c.name;
}

class DualStackTest : public EndpointTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(DualStackTest, ClientReachesTheServerThroughEitherLoopback) {
    if (ResolveAddresses("::1", 0).empty()) GTEST_SKIP() << "this system gives no IPv6 loopback address";
    WriteSettings(GetParam().address, _port);
    StartGame();
    ExchangeFirstFrame("-1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, DualStackTest,
                         ::testing::Values(FamilyCase{"IPv6Loopback", "::1"}, FamilyCase{"IPv4Loopback", "127.0.0.1"},
                                           FamilyCase{"Localhost", "localhost"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Listening on both families takes the port in both: a program listening on
// it over IPv4 alone keeps it from the server.
TEST_F(EndpointTest, ServerCannotTakeAPortHeldOverIPv4) {
    if (std::getenv("KESTROVA_UNDER_WINE") != nullptr)
        GTEST_SKIP() << "under wine: its sockets always reuse addresses, so the bind goes through";
    RawPeer other;
    ASSERT_TRUE(other.ListenOn(_port));
    Servidor servidor;
    EXPECT_FALSE(servidor.Open(SettingsPort()).bound);
    EXPECT_EQ(servidor.enviar("0\r\n"), -1);
}

// PORTA.txt's 0 (or a multiple of 65536) lets the system choose the port:
// the server tells the one it got, which is the one clients reach, and the
// one mapped on the router; port 0 is never handed on.
TEST_F(EndpointTest, PortZeroIsThePortTheSystemGave) {
    for (const char* text : {"0\n", "65536\n"}) {
        SCOPED_TRACE(text);
        WriteFile("PORTA.txt", text);
        Servidor servidor;
        const Servidor::Listening listening = servidor.Open(SettingsPort());
        ASSERT_TRUE(listening.bound);
        ASSERT_NE(0, listening.port);
        RawPeer client;
        EXPECT_TRUE(client.ConnectTo(listening.port));
    }
}

// However the last game on a port ended, the next server binds it and serves
// at once: a rematch must not wait for the old connection to fade away.
enum class Ending { ServerLeftThenClient, ServerLeftClientStays, ServerLeftWithAnActionUnread, ClientLeft };

struct RestartCase {
    const char* name;
    Ending ending;
};

void PrintTo(const RestartCase& c, std::ostream* out) {
    *out << c.name;
}

class RestartTest : public EndpointTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartTest, NextServerOnThePortServesAtOnce) {
    StartGame();
    // Only the old endpoints this case has not ended stay until the test ends,
    // as a server showing its notice or a client not yet gone would.
    std::shared_ptr<Servidor> oldServidor = std::move(_servidor);
    std::unique_ptr<Cliente> oldCliente = std::move(_cliente);
    switch (GetParam().ending) {
        case Ending::ServerLeftThenClient:
            // The server closed first, so its side of the connection waits in
            // TIME_WAIT; the client sent nothing more, which would have reset it.
            oldServidor.reset();
            oldCliente.reset();
            break;
        case Ending::ServerLeftClientStays: oldServidor.reset(); break;
        case Ending::ServerLeftWithAnActionUnread:
            ASSERT_EQ(oldCliente->enviar("1\r\n"), 0);
            oldServidor.reset();
            break;
        case Ending::ClientLeft:
            oldCliente.reset();
            ASSERT_TRUE(WaitFor([&] { return oldServidor->enviar("0\r\n") == -1; }, kArrivalLimit));
            break;
    }

    StartGame();
    ExchangeFirstFrame("0\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartTest,
                         ::testing::Values(RestartCase{"ServerLeftThenClient", Ending::ServerLeftThenClient},
                                           RestartCase{"ServerLeftClientStays", Ending::ServerLeftClientStays},
                                           RestartCase{"ServerLeftWithAnActionUnread",
                                                       Ending::ServerLeftWithAnActionUnread},
                                           RestartCase{"ClientLeftServerShowsItsNotice", Ending::ClientLeft}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndpointTest, SecondClientIsRefusedOnceTheGameHasStarted) {
    StartGame();
    Clock::time_point start = Clock::now();
    Cliente late;
    EXPECT_EQ(ConnectAsTheSettingsSay(late), -1);
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST_F(EndpointTest, ClientReceiveWithNothingPendingReturnsAtOnce) {
    StartGame();
    Clock::time_point start = Clock::now();
    EXPECT_EQ(_cliente->receber(), "");
    EXPECT_LT(SecondsSince(start), 0.5);

    // The connection is still there both ways.
    ASSERT_EQ(_servidor->enviar("3,40,97,30,60,41,2,5,1,666\r\n"), 0);
    std::vector<std::size_t> pieces;
    EXPECT_EQ(ClientReceives(28, pieces), "3,40,97,30,60,41,2,5,1,666\r\n");
    ASSERT_EQ(_cliente->enviar("1\r\n"), 0);
    EXPECT_EQ(_servidor->receber(), "1\r\n");
}

TEST_F(EndpointTest, ClientSendIntoAFullConnectionCountsAsDone) {
    StartGame();
    // Far more than the system buffers while the server reads nothing: later
    // sends would block, which the non-blocking client takes as done.
    const std::string chunk = Burst(1 << 20);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(_cliente->enviar(chunk.c_str()), 0) << "send " << i;
    EXPECT_EQ(_servidor->receber(), chunk.substr(0, kReceiveSize));
}

enum class Direction { ToServer, ToClient };

struct QueuedCase {
    const char* name;
    Direction direction;
    std::vector<std::string> messages;
};

void PrintTo(const QueuedCase& c, std::ostream* out) {
    *out << c.name;
}

class QueuedMessagesTest : public EndpointTest, public ::testing::WithParamInterface<QueuedCase> {};

TEST_P(QueuedMessagesTest, ComeBackInOneText) {
    const QueuedCase& c = GetParam();
    StartGame();
    std::string expected;
    for (const std::string& message : c.messages) {
        expected += message;
        if (c.direction == Direction::ToServer)
            ASSERT_EQ(_cliente->enviar(message.c_str()), 0);
        else
            ASSERT_EQ(_servidor->enviar(message.c_str()), 0);
    }

    if (c.direction == Direction::ToServer) {
        EXPECT_EQ(_servidor->receber(), expected);
    } else {
        std::string first;
        WaitFor([&] { return !(first = _cliente->receber()).empty(); }, kArrivalLimit);
        EXPECT_EQ(first, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueuedMessagesTest,
    ::testing::Values(QueuedCase{"ActionsToServer", Direction::ToServer, {"-1\r\n", "0\r\n", "1\r\n"}},
                      QueuedCase{"StatesToClient",
                                 Direction::ToClient,
                                 {"2,32,97,32,50,37,0,0,0,666\r\n", "3,32,97,32,51,38,0,0,0,666\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BurstCase {
    const char* name;
    Direction direction;
    std::size_t size;
};

void PrintTo(const BurstCase& c, std::ostream* out) {
    *out << c.name;
}

class BurstTest : public EndpointTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(BurstTest, ArrivesWholeInPiecesThatFitTheBuffer) {
    const BurstCase& c = GetParam();
    StartGame();
    const std::string burst = Burst(c.size);
    std::vector<std::size_t> pieces;
    std::string received;
    if (c.direction == Direction::ToServer) {
        ASSERT_EQ(_cliente->enviar(burst.c_str()), 0);
        received = ServerReceives(c.size, pieces);
    } else {
        ASSERT_EQ(_servidor->enviar(burst.c_str()), 0);
        received = ClientReceives(c.size, pieces);
    }

    EXPECT_EQ(received, burst);
    EXPECT_GE(pieces.size(), (c.size + kReceiveSize - 1) / kReceiveSize);
    for (std::size_t piece : pieces) EXPECT_LE(piece, kReceiveSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, BurstTest,
                         ::testing::Values(BurstCase{"Exactly1000ToServer", Direction::ToServer, 1000},
                                           BurstCase{"Exactly1000ToClient", Direction::ToClient, 1000},
                                           BurstCase{"Bytes5000ToServer", Direction::ToServer, 5000},
                                           BurstCase{"Bytes5000ToClient", Direction::ToClient, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PeerClosedCase {
    const char* name;
    Direction survivor;
};

void PrintTo(const PeerClosedCase& c, std::ostream* out) {
    *out << c.name;
}

class PeerClosedTest : public EndpointTest, public ::testing::WithParamInterface<PeerClosedCase> {};

// Sending into a connection the peer has closed would raise SIGPIPE on POSIX,
// whose default ends the process; the survivor must just see -1.
TEST_P(PeerClosedTest, LaterSendFailsAndTheProcessLives) {
    const PeerClosedCase& c = GetParam();
    StartGame();
    auto send = [&](const char* text) {
        return c.survivor == Direction::ToServer ? _servidor->enviar(text) : _cliente->enviar(text);
    };
    auto receive = [&] { return c.survivor == Direction::ToServer ? _servidor->receber() : _cliente->receber(); };
    if (c.survivor == Direction::ToServer)
        _cliente.reset();
    else
        _servidor.reset();

    // The first send after the close usually still succeeds; the peer's reset
    // answers it and a later one fails.
    EXPECT_TRUE(WaitFor([&] { return send("0\r\n") == -1; }, kArrivalLimit));
    EXPECT_EQ(send("0\r\n"), -1);
    EXPECT_EQ(receive(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PeerClosedTest,
                         ::testing::Values(PeerClosedCase{"ClientLeavesServerSends", Direction::ToServer},
                                           PeerClosedCase{"ServerLeavesClientSends", Direction::ToClient}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndpointTest, SilentClientEndsTheServersReceiveAfterFiveSeconds) {
    StartGame();
    Clock::time_point start = Clock::now();
    EXPECT_EQ(_servidor->receber(), "");
    double waited = SecondsSince(start);
    EXPECT_GT(waited, 4.5);
    EXPECT_LT(waited, 6.5);
    // A timed-out receive ended the connection, so the next frame's send reports it.
    EXPECT_EQ(_servidor->enviar("2,32,97,32,50,37,0,0,0,666\r\n"), -1);
}

TEST_F(EndpointTest, ReceivedTextEndsAtAZeroByte) {
    auto servidor = std::make_shared<Servidor>();
    std::thread listening([servidor] { ListenAsTheSettingsSay(*servidor); });
    std::unique_ptr<RawPeer> client;
    bool reached = WaitFor(
        [&] {
            client = std::make_unique<RawPeer>();
            return client->ConnectTo(_port);
        },
        kConnectLimit);
    FinishListening(listening, reached);
    ASSERT_TRUE(reached);

    const char bytes[] = "1\r\n\0garbage";
    ASSERT_TRUE(client->SendAll(bytes, sizeof bytes - 1));
    EXPECT_EQ(servidor->receber(), "1\r\n");
}

struct LowBitsCase {
    const char* name;
    Direction listener;  // the endpoint under test sits on the other side
};

void PrintTo(const LowBitsCase& c, std::ostream* out) {
    *out << c.name;
}

class PortLowBitsTest : public EndpointTest, public ::testing::WithParamInterface<LowBitsCase> {};

TEST_P(PortLowBitsTest, EndpointUsesTheLow16BitsOfThePortSetting) {
    WriteSettings("127.0.0.1", 65536LL + _port);
    if (GetParam().listener == Direction::ToServer) {
        auto servidor = std::make_shared<Servidor>();
        std::thread listening([servidor] { ListenAsTheSettingsSay(*servidor); });
        bool reached = WaitFor([&] { return RawPeer().ConnectTo(_port); }, kConnectLimit);
        FinishListening(listening, reached);
        EXPECT_TRUE(reached);
    } else {
        RawPeer server;
        ASSERT_TRUE(server.ListenOn(_port));
        Cliente cliente;
        EXPECT_EQ(ConnectAsTheSettingsSay(cliente), 0);
        EXPECT_TRUE(WaitFor([&] { return server.TakePendingConnection(); }, kArrivalLimit));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PortLowBitsTest,
                         ::testing::Values(LowBitsCase{"Server", Direction::ToServer},
                                           LowBitsCase{"Client", Direction::ToClient}),
                         [](const auto& info) { return std::string(info.param.name); });

// Socket numbers are reused at once, so an endpoint that closed its socket on a
// failure must not close it again when destroyed: by then the number may belong
// to someone else.
enum class Failure { RefusedConnect, FailedBind, LostServer, LostClient };

struct ClosedEndpointCase {
    const char* name;
    Failure failure;
};

void PrintTo(const ClosedEndpointCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosedEndpointTest : public EndpointTest, public ::testing::WithParamInterface<ClosedEndpointCase> {};

TEST_P(ClosedEndpointTest, DestructionLeavesReusedSocketsAlone) {
    RawPeer portHolder;
    std::unique_ptr<Cliente> cliente;
    std::unique_ptr<Servidor> servidor;
    switch (GetParam().failure) {
        case Failure::RefusedConnect:
            cliente = std::make_unique<Cliente>();
            ASSERT_EQ(ConnectAsTheSettingsSay(*cliente), -1);
            break;
        case Failure::FailedBind:
            ASSERT_TRUE(portHolder.ListenOn(_port));
            servidor = std::make_unique<Servidor>();
            ListenAsTheSettingsSay(*servidor);
            ASSERT_EQ(servidor->enviar("0\r\n"), -1);
            break;
        case Failure::LostServer:
            StartGame();
            _servidor.reset();
            ASSERT_TRUE(WaitFor([&] { return _cliente->enviar("0\r\n") == -1; }, kArrivalLimit));
            cliente = std::move(_cliente);
            break;
        case Failure::LostClient:
            // The server lets its port go with the connection, not when destroyed.
            StartGame();
            _cliente.reset();
            ASSERT_TRUE(WaitFor([&] { return _servidor->enviar("0\r\n") == -1; }, kArrivalLimit));
            break;
    }

    // Enough new sockets to take every number the failures gave back.
    std::vector<std::uint16_t> ports;
    std::vector<std::unique_ptr<RawPeer>> others;
    for (int i = 0; i < 4; ++i) {
        ports.push_back(FreePort());
        others.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(others.back()->ListenOn(ports.back()));
    }
    cliente.reset();
    servidor.reset();
    _servidor.reset();

    for (std::uint16_t port : ports) EXPECT_TRUE(RawPeer().ConnectTo(port)) << "port " << port;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedEndpointTest,
                         ::testing::Values(ClosedEndpointCase{"ClientAfterRefusedConnect", Failure::RefusedConnect},
                                           ClosedEndpointCase{"ServerAfterFailedBind", Failure::FailedBind},
                                           ClosedEndpointCase{"ClientAfterLosingTheServer", Failure::LostServer},
                                           ClosedEndpointCase{"ServerAfterLosingTheClient", Failure::LostClient}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartFailureCase {
    const char* name;
    const char* message;
    const char* printed;
};

void PrintTo(const StartFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class StartFailureTest : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(StartFailureTest, PrintsItsLineAndHoldsNoSocket) {
    testing::internal::CaptureStdout();
    SocketHandle socket = OpenEndpointSocket(GetParam().message, [] { return false; });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().printed);
    EXPECT_EQ(socket, kInvalidSocket);
    EXPECT_EQ(SendText(socket, "0\r\n", Blocking::No), -1);
    EXPECT_EQ(ReceiveText(socket, Blocking::Yes), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailureTest,
    ::testing::Values(StartFailureCase{"Cliente", kClienteStartFailure, "Falha ao inicializar WSA\r\n"},
                      StartFailureCase{"Servidor", kServidorStartFailure, "Falha ao inicializar WSA!\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The socket layer is the process's, not the endpoints': endpoints that
// failed and were closed leave it up for every socket made after them.
// (Winsock's calls fail with WSANOTINITIALISED once it has been stopped.)
TEST(SocketLayerTest, OutlivesEveryEndpoint) {
    ASSERT_TRUE(SocketLayerReady());
    {
        Cliente cliente;
        EXPECT_EQ(cliente.conectar("kestrova.invalid", 1), -2);
        Servidor servidor;
        EXPECT_EQ(servidor.enviar("0\r\n"), -1);
    }
    EXPECT_FALSE(ResolveAddresses("127.0.0.1", 0).empty());
    RawPeer peer;
    EXPECT_TRUE(peer.ListenOn(0)) << "no socket could be made and bound once the endpoints were gone";
}

}  // namespace

namespace {

// The game is over: the server has sent its last state and read an action.
// Its client sends one more action a frame later and then closes; the
// server's end waits for that close, reading what comes, and only then
// closes: nothing is reset, so the client reads the last state whatever its
// frames do, and the port keeps nothing of the connection.
TEST_F(EndpointTest, GameOverWaitsForTheClientToCloseFirst) {
    StartGame();
    const char* last = "2,32,97,32,50,37,10,3,0,666\r\n";
    ASSERT_EQ(_servidor->enviar(last), 0);
    ASSERT_EQ(_cliente->enviar("0\r\n"), 0);
    EXPECT_EQ(_servidor->receber(), "0\r\n");
    std::string read;
    std::thread client([&] {
        // Its next frame: one more action sent, into a server that has read
        // its last one, before the state is even read.
        std::this_thread::sleep_for(70ms);
        EXPECT_EQ(_cliente->enviar("1\r\n"), 0);
        std::this_thread::sleep_for(70ms);
        read = _cliente->receber();
        // The server may have closed by now: this send may fail either way.
        (void)_cliente->enviar("1\r\n");
        _cliente.reset();
    });
    const auto started = std::chrono::steady_clock::now();
    _servidor->Finish();
    const auto took = std::chrono::steady_clock::now() - started;
    client.join();
    EXPECT_EQ(read, last);
    EXPECT_GE(took, 130ms) << "the server closed before its client";
    // Well short of the limit: one waited out ends a millisecond before it.
    EXPECT_LT(took, std::chrono::milliseconds(kEndingLimitMilliseconds - 300)) << "the server waited out its limit";
    // Closed second: no TIME_WAIT on the server's port, which a bind without
    // address reuse would meet.
    if (std::getenv("KESTROVA_UNDER_WINE") == nullptr) {
        SocketHandle probe = OpenTcpSocket();
        EXPECT_TRUE(BindAnyIPv4(probe, _port)) << "something of the game is left on port " << _port;
        CloseSocket(probe);
    }
}

// A client that never closes is waited for 1.5 s, no more.
TEST_F(EndpointTest, GameOverWaitsNoLongerThanItsLimit) {
    StartGame();
    ASSERT_EQ(_servidor->enviar("2,32,97,32,50,37,10,3,0,666\r\n"), 0);
    const auto started = std::chrono::steady_clock::now();
    _servidor->Finish();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(kEndingLimitMilliseconds - 100));
    EXPECT_LT(took, std::chrono::milliseconds(kEndingLimitMilliseconds + 2000));
    EXPECT_EQ(_servidor->enviar("x"), -1);
}

// Nor does a client that keeps sending its actions (a frame every 50 ms,
// for up to 5 s, never closing) hold the server past that limit: the 1.5 s
// count from the game's end, not from the last action read.
TEST_F(EndpointTest, GameOverEndsAtItsLimitWhileTheClientStillSends) {
    StartGame();
    ASSERT_EQ(_servidor->enviar("2,32,97,32,50,37,10,3,0,666\r\n"), 0);
    std::thread client([&] {
        const auto stop = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < stop && _cliente->enviar("0\r\n") == 0)
            std::this_thread::sleep_for(50ms);
    });
    const auto started = std::chrono::steady_clock::now();
    _servidor->Finish();
    const auto took = std::chrono::steady_clock::now() - started;
    client.join();
    EXPECT_GE(took, std::chrono::milliseconds(kEndingLimitMilliseconds - 100));
    EXPECT_LT(took, std::chrono::milliseconds(kEndingLimitMilliseconds + 2000)) << "each action read waited anew";
}

}  // namespace
