// What the server's opening says under its notices: why its port cannot be
// opened, and what Ctrl+C did.

#include "game/JoinLines.h"
#include "game/Opening.h"
#include "game/WaitingScreen.h"
#include "support/RawPeer.h"
#include "support/WorkDirTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(PortProblemLineTest, NamesThePortAndWhy) {
    struct Case {
        const char* name;
        std::uint16_t port;
        SocketProblem problem;
        const char* systemText;
        const char* line;
    };
    const Case cases[] = {
        {"in use", 27015, SocketProblem::InUse, "", "Nao foi possivel abrir a PORTA 27015:\r\nja esta em uso."},
        {"below 1024", 80, SocketProblem::NotAllowed, "",
         "Nao foi possivel abrir a PORTA 80:\r\nsem permissao, abaixo de 1024."},
        {"the last below 1024", 1023, SocketProblem::NotAllowed, "",
         "Nao foi possivel abrir a PORTA 1023:\r\nsem permissao, abaixo de 1024."},
        {"1024 itself", 1024, SocketProblem::NotAllowed, "", "Nao foi possivel abrir a PORTA 1024:\r\nsem permissao."},
        {"not allowed above", 5000, SocketProblem::NotAllowed, "",
         "Nao foi possivel abrir a PORTA 5000:\r\nsem permissao."},
        {"other", 5000, SocketProblem::Other, "Cannot assign requested address",
         "Nao foi possivel abrir a PORTA 5000:\r\nCannot assign requested address."},
        {"no socket", 5000, SocketProblem::Other, "", "Nao foi possivel abrir a PORTA 5000."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, PortProblemLine(c.port, c.problem, c.systemText)) << c.name;
}

// The client's lines, cause by cause: what it tries, where that came from,
// why it failed.
TEST(JoinLinesTest, EachCauseInAFewWords) {
    struct Case {
        const char* name;
        Cliente::Problem problem;
        const char* systemText;
        const char* line;
    };
    const Case cases[] = {
        {"refused", Cliente::Problem::Refused, "", "Falhou: recusado, nada escuta nessa PORTA."},
        {"silent", Cliente::Problem::NoAnswer, "", "Falhou: sem resposta em 20 s."},
        {"unknown name", Cliente::Problem::NameNotFound, "", "Falhou: nome nao encontrado."},
        {"no route", Cliente::Problem::NoRoute, "", "Falhou: sem rota ate o SERVIDOR."},
        {"other", Cliente::Problem::Other, "Network is down", "Falhou: Network is down."},
        {"other, no words", Cliente::Problem::Other, "", "Falhou."},
        {"none", Cliente::Problem::None, "", ""},
        {"player left", Cliente::Problem::Left, "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, FailureLine(c.problem, c.systemText)) << c.name;

    EXPECT_EQ("Conectando a 192.168.1.5:27015...", TryingLine("192.168.1.5", true, 27015));
    EXPECT_EQ("Conectando a [2001:db8::7]:27015...", TryingLine("2001:db8::7", true, 27015));
    EXPECT_EQ("Conectando a jogo.example...", TryingLine("jogo.example", false, 0));
    EXPECT_EQ("Endereco do link.", SourceLine(AddressSource::Link));
    EXPECT_EQ("Endereco do argumento.", SourceLine(AddressSource::Argument));
    EXPECT_EQ("Endereco de IP-SERVIDOR.txt.", SourceLine(AddressSource::File));
    EXPECT_EQ("Sem IP-SERVIDOR.txt: endereco padrao.", SourceLine(AddressSource::Default));
}

// The platform's own codes, as a failed bind or connect leaves them.
TEST(SocketProblemTest, TheSystemsCodesInThePlayersWords) {
    ASSERT_TRUE(SocketLayerReady());
    RawPeer holder;
    const std::uint16_t taken = FreePort();
    ASSERT_TRUE(holder.ListenOn(taken));
    SocketHandle socket = OpenTcpSocket();
    ASSERT_NE(kInvalidSocket, socket);
    ASSERT_FALSE(BindAnyIPv4(socket, taken));
    EXPECT_EQ(SocketProblem::InUse, ClassifySocketError(LastSocketError()));
    CloseSocket(socket);

    std::uint32_t loopback = 0;
    ASSERT_TRUE(ResolveIPv4("127.0.0.1", loopback));
    socket = OpenTcpSocket();
    ASSERT_FALSE(ConnectIPv4(socket, loopback, FreePort()));
    const int refused = LastSocketError();
    EXPECT_EQ(SocketProblem::Refused, ClassifySocketError(refused));
    EXPECT_FALSE(SocketErrorText(refused).empty());
    CloseSocket(socket);
}

// The opening as the server's Run makes it, its window's texts followed.
class ServerOpening : public WorkDirTest {
protected:
    // keepWaiting says, slice by slice, whether the player stays.
    Opened Serve(const std::function<bool(Opening&, int)>& keepWaiting) {
        const char* arguments[] = {"kestrova-servidor"};
        const Launch launch = ReadLaunch(1, arguments);
        int tended = 0;
        bool left = false;
        Opening* opening = nullptr;
        OpeningScreen screen{[](const std::string&) {},
                             [&](const std::string& text) { shown.push_back(text); },
                             [] {},
                             [&] {
                                 left = !keepWaiting(*opening, ++tended);
                                 return !left;
                             },
                             [&] { return left; },
                             NoticeSeam{}};
        Opening made(1, launch, screen);
        opening = &made;
        made.SetAddressSource(addresses);
        return made.Open();
    }

    std::vector<std::string> shown;
    std::vector<LocalAddress> (*addresses)() = [] {
        return std::vector<LocalAddress>{LocalAddress{LocalAddress::Family::IPv4, "192.168.77.10"}};
    };
};

TEST_F(ServerOpening, APortInUseIsNamedWithItsReason) {
    RawPeer holder;
    const std::uint16_t port = FreePort();
    ASSERT_TRUE(holder.ListenOn(port));
    WriteSettings("127.0.0.1", port);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Opened::Yes, Serve([](Opening&, int) { return false; }));
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string line = "Nao foi possivel abrir a PORTA " + std::to_string(port) + ":\r\nja esta em uso.";
    ASSERT_FALSE(shown.empty());
    // Kept for the disconnection notice of the first frame.
    EXPECT_EQ(line, shown.back());
    EXPECT_NE(std::string::npos,
              printed.find("Nao foi possivel abrir a PORTA " + std::to_string(port) + ": ja esta em uso.\n"))
        << printed;
}

// The client's opening as its Run makes it: what it prints, and the lines and
// notice its window shows, for an argument that cannot be used and for a link
// to a port where nothing listens.
class ClientLines : public WorkDirTest {
protected:
    Opened Join(const char* argument) {
        const char* arguments[] = {"kestrova-cliente", argument};
        OpeningScreen screen{[&](const std::string& text) { notice = text; },
                             [&](const std::string& text) { lines = text; },
                             [] {},
                             [] { return true; },
                             [] { return false; },
                             NoticeSeam{nullptr, [](const KeepWaiting&) { ++Pauses(); }}};
        Pauses() = 0;
        Opening opening(0, ReadLaunch(2, arguments), screen);
        testing::internal::CaptureStdout();
        const Opened opened = opening.Open();
        printed = testing::internal::GetCapturedStdout();
        return opened;
    }

    static int& Pauses() {
        static int pauses = 0;
        return pauses;
    }

    std::string printed, notice, lines;
};

// The reason on one line, then the usage; the notice ends as the game's others.
TEST_F(ClientLines, AnArgumentThatCannotBeUsedIsExplained) {
    EXPECT_EQ(Opened::BadArguments, Join("kestrova://host/sala"));
    EXPECT_EQ(printed,
              "Endereco invalido. O link nao pode ter caminho.\n"
              "Uso: kestrova-cliente [kestrova://HOST:PORTA | HOST:PORTA | HOST]\n");
    EXPECT_EQ(notice, LinkNotice(LinkProblem::Path) + "\r\n\r\n     O jogo sera encerrado...");
    EXPECT_EQ(Pauses(), 1);
}

// Where it connects, where that came from, why it failed: in that order, on
// the window and each once on standard output, though the lines are set twice.
TEST_F(ClientLines, AFailedJoinSaysWhereAndWhy) {
    const std::string where = "127.0.0.1:" + std::to_string(FreePort());
    EXPECT_EQ(Opened::No, Join(("kestrova://" + where).c_str()));
    const std::string trying = "Conectando a " + where + "...";
    const std::string refused = "Falhou: recusado, nada escuta nessa PORTA.";
    EXPECT_EQ(lines, trying + "\r\nEndereco do link.\r\n" + refused);
    EXPECT_EQ(printed, trying + "\nEndereco do link.\n" + refused + "\n");
    EXPECT_EQ(Pauses(), 1);
}

WindowEvent CtrlC() {
    WindowEvent event;
    event.kind = WindowEvent::Kind::KeyPressed;
    event.key = GameKey::C;
    event.control = true;
    return event;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Under the lines at once, gone about 2 s later, while the server still waits.
TEST_F(ServerOpening, CtrlCSaysWhatItDidForAboutTwoSeconds) {
    for (bool withAddress : {true, false}) {
        SCOPED_TRACE(withAddress ? "an address to copy" : "no address");
        shown.clear();
        if (!withAddress) addresses = [] { return std::vector<LocalAddress>{}; };
        const std::string said = withAddress ? "\r\nLink copiado." : "\r\nNao ha endereco para copiar.";
        WriteSettings("127.0.0.1", FreePort());
        std::chrono::steady_clock::time_point pressed;
        std::string atPress;
        double clearedAfter = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Serve([&](Opening& opening, int slice) {
            if (slice == 2) {
                opening.Take(CtrlC());
                pressed = std::chrono::steady_clock::now();
                atPress = shown.back();
            } else if (slice > 2 && !EndsWith(shown.back(), said)) {
                clearedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
                return false;
            }
            return std::chrono::steady_clock::now() < deadline;
        });
        EXPECT_TRUE(EndsWith(atPress, said)) << atPress;
        EXPECT_GE(clearedAfter, 1.9);
        EXPECT_LE(clearedAfter, 3.0);
    }
}

// The client's opening, for a server whose name does not resolve: what it
// prints, in order. PORTA.txt gives the port an argument does not name
// before the lookup, and the one IP-SERVIDOR.txt does not name only once the
// address has resolved: here never, so its line is not printed either.
class ClientOpening : public WorkDirTest {
protected:
    std::string Join(const char* argument) {
        const char* arguments[] = {"kestrova-cliente", argument};
        const Launch launch = ReadLaunch(argument ? 2 : 1, arguments);
        OpeningScreen screen{
            [](const std::string&) {}, [](const std::string&) {}, [] {},
            [] { return true; },       [] { return false; },      NoticeSeam{nullptr, [](const KeepWaiting&) {}}};
        Opening opening(0, launch, screen);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Opened::No, opening.Open());
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ClientOpening, ThePortFileIsReadBeforeTheLookupOnlyForAnArgument) {
    struct Case {
        const char* name;
        const char* argument;  // nullptr: none, IP-SERVIDOR.txt says
        bool portFile;         // PORTA.txt holds 4321
        const char* printed;
    };
    const Case cases[] = {
        {"argument", "kestrova.invalid", true,
         "Conectando a kestrova.invalid:4321...\nEndereco do argumento.\nFalhou: nome nao encontrado.\n"},
        {"argument, no port file", "kestrova.invalid", false,
         "Erro ao abrir o arquivo PORTA.txt !\nConectando a kestrova.invalid:80...\nEndereco do argumento.\n"
         "Falhou: nome nao encontrado.\n"},
        {"link", "kestrova://kestrova.invalid", true,
         "Conectando a kestrova.invalid:4321...\nEndereco do link.\nFalhou: nome nao encontrado.\n"},
        {"address file", nullptr, true,
         "Conectando a kestrova.invalid...\nEndereco de IP-SERVIDOR.txt.\nFalhou: nome nao encontrado.\n"},
        {"address file, no port file", nullptr, false,
         "Conectando a kestrova.invalid...\nEndereco de IP-SERVIDOR.txt.\nFalhou: nome nao encontrado.\n"},
    };
    for (const Case& c : cases) {
        WriteFile("IP-SERVIDOR.txt", "kestrova.invalid\n");
        std::remove("PORTA.txt");
        if (c.portFile) WriteFile("PORTA.txt", "4321\n");
        EXPECT_EQ(c.printed, Join(c.argument)) << c.name;
    }
}
