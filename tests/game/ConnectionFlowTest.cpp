// The connection flow of a whole run, both roles, against a real peer on the
// loopback address: every way a game opens and ends, what the player reads,
// whether the closing pause is taken, and what crosses the wire.

#include "FieldFixture.h"
#include "NoticeLog.h"
#include "net/SocketPlatform.h"
#include "support/RawPeer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using V = sf::Vector2i;

enum class Way {
    ServerGameToTen,  // a client connects and the server's point makes it 10
    ClientLeaves,     // a client connects, reads the first state and closes
    PortTaken,        // another program listens on the server's port
    NoServer,         // nothing listens on the port
    ServerLeaves,     // the server accepts, reads the first action and closes
    ClientGameToTen,  // the server's first state gives the client 10
};

struct FlowCase {
    const char* name;
    int amIServer;
    Way way;
    std::vector<std::string> notices;  // every general message set, and the pause
    bool gameEnded;                    // the run ended by a score of 10
    std::string wire;                  // the bytes the peer received
    bool wireRepeats;                  // the client sends one action per frame, however many
    int clientScore;
    int serverScore;
};

void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kWaiting = "Aguardando CLIENTE conectar...";
const char* const kConnecting =
    "  O SERVIDOR deve ser iniciado\r\n        antes deste CLIENTE.\r\n\r\n        Tente outra vez...";
const char* const kClientGone = "O CLIENTE desconectou-se.\r\n\r\n     O jogo sera encerrado...";
const char* const kNoServer = "Nao ha SERVIDOR conectado.\r\n\r\n     O jogo sera encerrado...";

// One row a line, read across like a table.
// clang-format off
const FlowCase kFlows[] = {
    // name                  role way                   notices in order, then the pause       ended  wire to the peer                  repeats client server
    {"server_game_to_ten",      1, Way::ServerGameToTen, {kWaiting, ""},                         true,  "2,32,97,32,50,37,0,10,0,666\r\n", false, 0, 10},
    {"server_client_leaves",    1, Way::ClientLeaves,    {kWaiting, "", kClientGone, kPause},    false, "2,32,97,32,50,37,0,0,0,666\r\n",  false, 0, 0},
    {"server_port_taken",       1, Way::PortTaken,       {kWaiting, "", kClientGone, kPause},    false, "",                                 false, 0, 0},
    {"client_no_server",        0, Way::NoServer,        {kConnecting, kPause},                  false, "",                                 false, 0, 0},
    {"client_server_leaves",    0, Way::ServerLeaves,    {kConnecting, "", kNoServer, kPause},   false, "1\r\n",                            false, 0, 0},
    {"client_game_to_ten",      0, Way::ClientGameToTen, {kConnecting, ""},                      true,  "1\r\n",                            true,  10, 0},
};
// clang-format on

// Every peer gives up by then, so a run that waits on it ends too.
constexpr std::chrono::seconds kPeerLimit(10);

bool Ended(Clock::time_point deadline) {
    return Clock::now() >= deadline;
}

// Everything that arrives until the other end closes or the peer's time is
// up; with `firstLineOnly`, the first whole line alone. With `reply`, answers each
// whole line at once, as a client answers each state.
std::string ReadFromField(SocketHandle socket, Clock::time_point deadline, bool firstLineOnly, const char* reply) {
    SetTimeouts(socket, 50);
    std::string received;
    std::size_t answered = 0;
    char buffer[512];
    while (!Ended(deadline)) {
        const long got = ReceiveBytes(socket, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (IsWouldBlock(LastSocketError())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
        const std::size_t lineEnd = received.find("\r\n");
        if (firstLineOnly && lineEnd != std::string::npos) {
            received.resize(lineEnd + 2);  // what came after it is left unread
            break;
        }
        for (std::size_t end; reply && (end = received.find("\r\n", answered)) != std::string::npos;) {
            answered = end + 2;
            SendBytes(socket, reply, std::char_traits<char>::length(reply));
        }
    }
    return received;
}

SocketHandle ConnectToField(std::uint16_t port, Clock::time_point deadline) {
    std::uint32_t address = 0;
    if (!ResolveIPv4("127.0.0.1", address)) return kInvalidSocket;
    while (!Ended(deadline)) {
        const SocketHandle socket = OpenTcpSocket();
        if (ConnectIPv4(socket, address, port)) return socket;
        CloseSocket(socket);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return kInvalidSocket;
}

SocketHandle AcceptFromField(SocketHandle listener, Clock::time_point deadline) {
    SetNonBlocking(listener);
    while (!Ended(deadline)) {
        const SocketHandle socket = Accept(listener);
        if (socket != kInvalidSocket) return socket;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return kInvalidSocket;
}

// A socket of the test's own holding a loopback port: listening, or bound only,
// which refuses connections and keeps the port from anyone else.
SocketHandle HoldPort(bool listening, std::uint16_t& port) {
    const SocketHandle socket = OpenTcpSocket();
    if (socket == kInvalidSocket || !BindAnyIPv4(socket, 0)) return kInvalidSocket;
    if (listening) Listen(socket, 1);
    port = LocalPort(socket);
    return socket;
}

// The settings files in a working directory of the run's own, left at the end.
class RunDirectory {
public:
    explicit RunDirectory(std::uint16_t port) : _folder("kestrova-flow") {
        WriteWholeFile("PORTA.txt", std::to_string(port) + "\n");
        WriteWholeFile("IP-SERVIDOR.txt", "127.0.0.1\n");
    }

private:
    TempFolder _folder;
};

class ConnectionFlowTest : public testing::TestWithParam<FlowCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(SocketLayerReady());
        NoticeLog().clear();
    }
};

TEST_P(ConnectionFlowTest, NoticesPauseAndWire) {
    const FlowCase& c = GetParam();
    const Clock::time_point deadline = Clock::now() + kPeerLimit;

    // Made in the build folder, where the font and the sound are.
    HeadlessTarget target;
    HeldKeys keys;
    keys.up = !c.amIServer;  // the client's action on the wire is then 1
    auto field = std::make_unique<Field>(target, c.amIServer);
    field->SetKeySource(&keys);
    field->SetHitSound(HitSounds::Record);
    field->SetNoticeSeam(RecordingNotices());

    std::uint16_t port = 0;
    SocketHandle held = kInvalidSocket;
    if (c.way == Way::ServerGameToTen || c.way == Way::ClientLeaves) {
        CloseSocket(HoldPort(false, port));  // free again for the field's server
    } else {
        held = HoldPort(c.way != Way::NoServer, port);
        ASSERT_NE(held, kInvalidSocket);
    }
    ASSERT_NE(port, 0);

    if (c.way == Way::ServerGameToTen) {
        // The ball has left past the client's side with the server at 9: the
        // first frame's point ends the game.
        field->SetServerScore(9);
        field->SetPosition_PG(V(-1, 37));
    }

    std::string wire;
    std::thread peer([&] {
        SocketHandle socket = kInvalidSocket;
        switch (c.way) {
            case Way::ServerGameToTen:
                socket = ConnectToField(port, deadline);
                wire = ReadFromField(socket, deadline, false, "1\r\n");
                break;
            case Way::ClientLeaves:
                socket = ConnectToField(port, deadline);
                wire = ReadFromField(socket, deadline, true, nullptr);
                break;
            case Way::ServerLeaves:
                socket = AcceptFromField(held, deadline);
                wire = ReadFromField(socket, deadline, true, nullptr);
                break;
            case Way::ClientGameToTen: {
                socket = AcceptFromField(held, deadline);
                const std::string state = "2,32,97,32,50,37,10,0,0,666\r\n";
                SendBytes(socket, state.data(), state.size());
                wire = ReadFromField(socket, deadline, false, nullptr);
                break;
            }
            case Way::PortTaken:
            case Way::NoServer: break;
        }
        if (socket != kInvalidSocket) CloseSocket(socket);
    });

    {
        RunDirectory directory(port);
        field->Run();
    }
    const bool gameEnded = !field->IsGameRunning();
    const std::string left = field->GetMensagemGeral();
    const int clientScore = field->GetMatch().GetClientScore();
    const int serverScore = field->GetMatch().GetServerScore();
    const int action = field->GetMatch().GetAcaoCliente();
    field.reset();  // closes the connection, which ends the peer's reading
    peer.join();
    if (held != kInvalidSocket) CloseSocket(held);

    EXPECT_EQ(NoticeLog(), c.notices);
    std::string lastNotice;
    for (const std::string& n : c.notices)
        if (n != kPause) lastNotice = n;
    EXPECT_EQ(left, lastNotice) << "the notice left on screen";
    EXPECT_EQ(gameEnded, c.gameEnded);
    EXPECT_EQ(clientScore, c.clientScore);
    EXPECT_EQ(serverScore, c.serverScore);
    if (c.wireRepeats) {
        ASSERT_FALSE(wire.empty());
        ASSERT_EQ(wire.size() % c.wire.size(), 0u) << wire;
        for (std::size_t at = 0; at < wire.size(); at += c.wire.size())
            EXPECT_EQ(wire.substr(at, c.wire.size()), c.wire) << "at byte " << at;
    } else {
        EXPECT_EQ(wire, c.wire);
    }
    if (c.way == Way::ServerGameToTen) {
        EXPECT_EQ(action, 1) << "the client's answer was applied";
    }
}

INSTANTIATE_TEST_SUITE_P(Flows, ConnectionFlowTest, testing::ValuesIn(kFlows),
                         [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

}  // namespace
