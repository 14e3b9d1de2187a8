// The waiting screen's lines under "Aguardando CLIENTE conectar...", and the
// notices for a client's argument that cannot be used.

#include "game/Opening.h"
#include "game/WaitingScreen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks the text shown before play: the address lines and link of BuildWaitingLines, the notices
// of LinkNotice, the lines an Opening prints as it pulses, and the answers to --help and
// --version. V4, V6 and Inputs build the rows of a table that one parameterized test runs, with
// Joined turning the expected lines into one text. The other tests walk local arrays of cases in a
// loop.
LocalAddress V4(const char* text) {
    return LocalAddress{LocalAddress::Family::IPv4, text};
}

LocalAddress V6(const char* text) {
    return LocalAddress{LocalAddress::Family::IPv6, text};
}

// An empty string among the lines stands for a blank line on the screen. The link is expected
// twice, inside the text and by itself, because BuildWaitingLines returns both.
struct LinesCase {
    const char* name;
    WaitingInputs inputs;
    std::vector<std::string> lines;  // joined with "\r\n"
    const char* link;
};

// GoogleTest finds this overload through the argument's namespace; without it a failing row would
// be shown as raw bytes instead of its name.
void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << c.name;
}

// The internet line is separate from the endpoint because the router's answer can have a text and
// yet give no endpoint, as in RouterSaidNo. With a null outside, outsidePort is ignored.
WaitingInputs Inputs(std::vector<LocalAddress> lan, std::uint16_t port, const char* outside = nullptr,
                     std::uint16_t outsidePort = 0, const char* internetLine = "") {
    WaitingInputs inputs;
    inputs.lan = std::move(lan);
    inputs.port = port;
    inputs.hasOutside = outside != nullptr;
    if (outside) inputs.outside = PublicEndpoint{outside, outsidePort};
    inputs.internetLine = internetLine;
    return inputs;
}

const char* const kHeader = "Enderecos para o CLIENTE:";
const char* const kCtrlC = "Ctrl+C copia o link.";

// clang-format off
const LinesCase kLinesCases[] = {
    {"OneLanAddress", Inputs({V4("192.168.1.20")}, 5000),
     {kHeader, "  192.168.1.20:5000", "", "Link: kestrova://192.168.1.20:5000", kCtrlC},
     "kestrova://192.168.1.20:5000"},
    {"IPv4AndIPv6", Inputs({V4("10.0.0.2"), V6("2001:db8::7")}, 65535),
     {kHeader, "  10.0.0.2:65535", "  [2001:db8::7]:65535", "", "Link: kestrova://10.0.0.2:65535", kCtrlC},
     "kestrova://10.0.0.2:65535"},
    {"IPv6Alone", Inputs({V6("2001:db8::7")}, 80),
     {kHeader, "  [2001:db8::7]:80", "", "Link: kestrova://[2001:db8::7]:80", kCtrlC},
     "kestrova://[2001:db8::7]:80"},
    {"NoAddress", Inputs({}, 5000),
     {"Nenhum endereco de rede encontrado."},
     ""},
    {"MappedByTheRouter", Inputs({V4("192.168.1.20")}, 5000, "203.0.113.9", 41000, "Internet: 203.0.113.9:41000"),
     {kHeader, "  192.168.1.20:5000", "Internet: 203.0.113.9:41000", "", "Link: kestrova://203.0.113.9:41000", kCtrlC},
     "kestrova://203.0.113.9:41000"},
    {"MappedWithoutLan", Inputs({}, 5000, "2001:db8::1", 5000, "Internet: [2001:db8::1]:5000"),
     {"Nenhum endereco de rede encontrado.", "Internet: [2001:db8::1]:5000", "",
      "Link: kestrova://[2001:db8::1]:5000", kCtrlC},
     "kestrova://[2001:db8::1]:5000"},
    {"RouterSaidNo", Inputs({V4("192.168.1.20")}, 5000, nullptr, 0, "Internet: nenhum roteador respondeu."),
     {kHeader, "  192.168.1.20:5000", "Internet: nenhum roteador respondeu.", "",
      "Link: kestrova://192.168.1.20:5000", kCtrlC},
     "kestrova://192.168.1.20:5000"},
    {"SixAddresses", Inputs({V4("10.0.0.1"), V4("10.0.0.2"), V4("10.0.0.3"), V4("10.0.0.4"), V4("10.0.0.5"),
                             V4("10.0.0.6")}, 7),
     {kHeader, "  10.0.0.1:7", "  10.0.0.2:7", "  10.0.0.3:7", "  10.0.0.4:7", "  10.0.0.5:7", "  10.0.0.6:7", "",
      "Link: kestrova://10.0.0.1:7", kCtrlC},
     "kestrova://10.0.0.1:7"},
    {"EightAddresses", Inputs({V4("10.0.0.1"), V4("10.0.0.2"), V4("10.0.0.3"), V4("10.0.0.4"), V4("10.0.0.5"),
                               V4("10.0.0.6"), V4("10.0.0.7"), V4("10.0.0.8")}, 7),
     {kHeader, "  10.0.0.1:7", "  10.0.0.2:7", "  10.0.0.3:7", "  10.0.0.4:7", "  10.0.0.5:7", "  10.0.0.6:7",
      "  ... e mais 2", "", "Link: kestrova://10.0.0.1:7", kCtrlC},
     "kestrova://10.0.0.1:7"},
};
// clang-format on

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // The break goes before every line but the first, so none is left at the end: {"a", "", "b"}
    // becomes "a\r\n\r\nb".
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
    return text;
}

class WaitingLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(WaitingLinesTest, ListEveryAddressThenTheLink) {
    const LinesCase& c = GetParam();
    // The rows fix these rules: an outside endpoint wins the link over the first local address, an
    // IPv6 address gets brackets before its port, and at most six addresses are listed. Eight give
    // six rows and "... e mais 2", for 8 - 6; exactly six give no such line.
    const WaitingLines lines = BuildWaitingLines(c.inputs);
    EXPECT_EQ(lines.text, Joined(c.lines));
    EXPECT_EQ(lines.link, c.link);
}

// Each row's name becomes part of its test's name, so names must be unique in the table and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WaitingLinesTest, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each problem has a notice of its own, of lines short enough for the field,
// that ends as the game's closing notices do.
TEST(LinkNoticeTest, EachProblemIsNamed) {
    const LinkProblem problems[] = {
        LinkProblem::TooManyArguments,
        LinkProblem::Scheme,
        LinkProblem::UserInfo,
        LinkProblem::Path,
        LinkProblem::Query,
        LinkProblem::Fragment,
        LinkProblem::NoHost,
        LinkProblem::HostTooLong,
        LinkProblem::HostCharacters,
        LinkProblem::Brackets,
        LinkProblem::Port,
    };
    std::set<std::string> notices;
    for (LinkProblem problem : problems) {
        const std::string notice = LinkNotice(problem);
        // A backward search from position 0 can match at the very start alone, so 0 means the
        // notice begins with this text.
        EXPECT_EQ(notice.rfind("   Endereco invalido.\r\n\r\n", 0), 0u) << notice;
        std::size_t start = 0;
        // Each turn measures one line and steps over its two break characters: "ab\r\ncd" gives
        // end 2, length 2, then start 4. The last line has no break after it, so it is measured
        // after the loop.
        for (std::size_t end; (end = notice.find("\r\n", start)) != std::string::npos; start = end + 2)
            EXPECT_LE(end - start, 30u) << notice;
        EXPECT_LE(notice.size() - start, 30u) << notice;
        notices.insert(notice);
    }
    // The set drops equal texts: if two of the eleven problems shared a notice, it would hold ten
    // and the counts would differ.
    EXPECT_EQ(notices.size(), sizeof problems / sizeof problems[0]);
    EXPECT_EQ(LinkNotice(LinkProblem::None), "");
}

// What the router said also goes to standard output, once per change, for a
// player at a terminal (and for the internet lab, which reads it there).
TEST(OpeningTest, PrintsEachNewInternetLine) {
    const char* const internet[] = {"kestrova-servidor", "--internet"};
    Opening opening(1, ReadLaunch(2, internet), OpeningScreen{});
    // Each pulse's line, and whether the router's outside port changed with
    // it: a change of the inputs alone prints nothing.
    const struct {
        const char* line;
        std::uint16_t outsidePort;
    } pulses[] = {{"", 0},
                  {"Internet: consultando o roteador...", 0},
                  {"Internet: consultando o roteador...", 0},
                  {"Internet: 11.22.33.2:27015", 27015},
                  {"Internet: 11.22.33.2:27015", 27016},
                  {"", 0}};
    std::size_t next = 0;
    // The callback holds next by reference, so each pulse gets the entry that the loop below has
    // reached.
    opening.SetPulse([&](WaitingInputs& inputs) {
        inputs.internetLine = pulses[next].line;
        inputs.outside.port = pulses[next].outsidePort;
    });
    testing::internal::CaptureStdout();
    for (; next < sizeof pulses / sizeof pulses[0]; ++next) opening.Pulse();
    // Six pulses give two lines. The first is empty, the second prints, the third repeats it, the
    // fourth prints, the fifth changes the port but not the text, and the last goes back to an
    // empty line, which is a change but prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Internet: consultando o roteador...\nInternet: 11.22.33.2:27015\n");
}

}  // namespace

TEST(ReadLaunchTest, HelpAndVersionAreAnsweredNotPlayed) {
    struct Case {
        const char* argument;
        const char* answerStart;
    };
    const Case cases[] = {{"--help", "Uso: kestrova-"}, {"-h", "Uso: kestrova-"}, {"--version", "kestrova-"}};
    for (const Case& c : cases) {
        const char* arguments[] = {"kestrova-cliente", c.argument};
        const Launch launch = ReadLaunch(2, arguments);
        // The same launch is asked for both programs: the answer must name the one that amIServer
        // selects, although the first argument here says cliente.
        for (int amIServer : {0, 1}) {
            const std::string answer = CommandLineAnswer(amIServer, launch);
            EXPECT_EQ(answer.rfind(c.answerStart, 0), 0u) << c.argument << " " << amIServer << ": " << answer;
            EXPECT_NE(answer.find(amIServer ? "servidor" : "cliente"), std::string::npos) << c.argument;
        }
        EXPECT_EQ(launch.client.problem, LinkProblem::None) << c.argument << " is no host name";
    }
    const char* play[] = {"kestrova-cliente", "kestrova://127.0.0.1:5000"};
    EXPECT_EQ(CommandLineAnswer(0, ReadLaunch(2, play)), "");
    const char* none[] = {"kestrova-cliente"};
    EXPECT_EQ(CommandLineAnswer(1, ReadLaunch(1, none)), "");
}
