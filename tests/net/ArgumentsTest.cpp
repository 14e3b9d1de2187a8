// The client's one argument comes from a chat or a web page: every good form
// gives its host and port, and everything else is refused with its reason.

#include "net/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how command line text becomes settings for the client and the server. A table drives
// ParseJoinTarget, which reads one address and either fills a target or returns the problem. The
// tests after it cover ParseClientArguments, which adds the cases of no argument and of too many,
// and ReadLaunch, which takes the raw count and array and gives a client and a server reading of
// the same arguments. A second table covers the server's own option.
constexpr int kNoPort = -1;

// The text is a std::string because the ZeroByte row has a zero byte in its middle: as a plain C
// string it would end at "host", which is a good name. In refused rows host and port are fillers
// that the test does not read.
struct LinkCase {
    const char* name;
    std::string text;
    LinkProblem problem;
    const char* host;  // when accepted
    int port;          // when accepted; kNoPort when none was given
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

// 249 letters and the 4 of ".com" make 253, the longest name accepted; the next constant has 254
// and is refused. The LongestName row adds ":9", which shows that the port does not count towards
// the limit. Both must stand above the table, whose rows use them while it is being initialized.
const std::string kLongestName = std::string(249, 'a') + ".com";
const std::string kTooLongName = std::string(250, 'a') + ".com";

// clang-format off
const LinkCase kLinks[] = {
    // Accepted.
    {"LinkWithPort",           "kestrova://127.0.0.1:5000",            LinkProblem::None, "127.0.0.1", 5000},
    {"LinkWithName",           "kestrova://jogo.example.org:6000",     LinkProblem::None, "jogo.example.org", 6000},
    {"LinkWithoutPort",        "kestrova://jogo.example.org",          LinkProblem::None, "jogo.example.org", kNoPort},
    {"SchemeInCapitals",       "KESTROVA://Jogo.Example.ORG:1",        LinkProblem::None, "Jogo.Example.ORG", 1},
    {"LinkIPv6WithPort",       "kestrova://[2001:db8::7]:65535",       LinkProblem::None, "2001:db8::7", 65535},
    {"LinkIPv6WithoutPort",    "kestrova://[::1]",                     LinkProblem::None, "::1", kNoPort},
    {"LinkIPv6WithIPv4Tail",   "kestrova://[::ffff:192.0.2.1]:7",      LinkProblem::None, "::ffff:192.0.2.1", 7},
    {"LinkWithTrailingSlash",  "kestrova://10.0.0.2:5000/",            LinkProblem::None, "10.0.0.2", 5000},
    {"HostAndPort",            "192.168.0.10:5000",                    LinkProblem::None, "192.168.0.10", 5000},
    {"HostAlone",              "servidor-casa",                        LinkProblem::None, "servidor-casa", kNoPort},
    {"BracketedIPv6AndPort",   "[fe80::1]:80",                         LinkProblem::None, "fe80::1", 80},
    {"BracketedIPv6Alone",     "[::1]",                                LinkProblem::None, "::1", kNoPort},
    {"PortWithLeadingZeros",   "host:00080",                           LinkProblem::None, "host", 80},
    {"LongestName",            kLongestName + ":9",                    LinkProblem::None, kLongestName.c_str(), 9},
    // Refused.
    {"Empty",                  "",                                     LinkProblem::NoHost, "", 0},
    {"SchemeAlone",            "kestrova://",                          LinkProblem::NoHost, "", 0},
    {"PortWithoutHost",        "kestrova://:5000",                     LinkProblem::NoHost, "", 0},
    {"OtherScheme",            "http://127.0.0.1:5000",                LinkProblem::Scheme, "", 0},
    {"FileScheme",             "file:///etc/passwd",                   LinkProblem::Scheme, "", 0},
    {"UserInfo",               "kestrova://jogador@host:5000",         LinkProblem::UserInfo, "", 0},
    {"UserAndPassword",        "kestrova://a:b@host",                  LinkProblem::UserInfo, "", 0},
    {"Path",                   "kestrova://host:5000/sala",            LinkProblem::Path, "", 0},
    {"TwoSlashes",             "kestrova://host:5000//",               LinkProblem::Path, "", 0},
    {"PathWithoutScheme",      "host/x",                               LinkProblem::Path, "", 0},
    {"Query",                  "kestrova://host:5000?sala=1",          LinkProblem::Query, "", 0},
    {"QueryAfterSlash",        "kestrova://host:5000/?x",              LinkProblem::Path, "", 0},
    {"Fragment",               "kestrova://host#topo",                 LinkProblem::Fragment, "", 0},
    {"PortZero",               "kestrova://host:0",                    LinkProblem::Port, "", 0},
    {"PortPastTheLast",        "kestrova://host:65536",                LinkProblem::Port, "", 0},
    {"PortOfSixDigits",        "host:100000",                          LinkProblem::Port, "", 0},
    {"PortNegative",           "host:-1",                              LinkProblem::Port, "", 0},
    {"PortSigned",             "host:+80",                             LinkProblem::Port, "", 0},
    {"PortWord",               "host:porta",                           LinkProblem::Port, "", 0},
    {"PortEmpty",              "host:",                                LinkProblem::Port, "", 0},
    {"SchemeWithoutSlashes",   "kestrova:host",                        LinkProblem::Port, "", 0},
    {"IPv6PortZero",           "[::1]:0",                              LinkProblem::Port, "", 0},
    {"NameTooLong",            kTooLongName,                           LinkProblem::HostTooLong, "", 0},
    {"Space",                  "kestrova://ho st:5000",                LinkProblem::HostCharacters, "", 0},
    {"LineEnd",                "host\n",                               LinkProblem::HostCharacters, "", 0},
    {"Underscore",             "meu_host",                             LinkProblem::HostCharacters, "", 0},
    {"Semicolon",              "host;rm",                              LinkProblem::HostCharacters, "", 0},
    {"NotAscii",               "h\xc3\xa9st",                          LinkProblem::HostCharacters, "", 0},
    {"ZeroByte",               std::string("host\0x", 6),              LinkProblem::HostCharacters, "", 0},
    {"IPv6WithoutBrackets",    "2001:db8::7",                          LinkProblem::Brackets, "", 0},
    {"LinkIPv6NoBrackets",     "kestrova://::1",                       LinkProblem::Brackets, "", 0},
    {"BracketNotClosed",       "[::1:5000",                            LinkProblem::Brackets, "", 0},
    {"BracketedName",          "[host]:80",                            LinkProblem::Brackets, "", 0},
    {"EmptyBrackets",          "[]:80",                                LinkProblem::Brackets, "", 0},
    {"AfterBracket",           "[::1]5000",                            LinkProblem::Brackets, "", 0},
    {"ZoneIndex",              "[fe80::1%eth0]:80",                    LinkProblem::Brackets, "", 0},
    {"NumberedZoneIndex",      "[fe80::1%2]:80",                       LinkProblem::Brackets, "", 0},
    {"BracketedIPv4",          "[192.168.0.10]:80",                    LinkProblem::Brackets, "", 0},
    {"IPv6TooLong",            "[" + std::string(46, '1') + ":]",      LinkProblem::Brackets, "", 0},
    // A host of numbers alone is an address, taken only in canonical form:
    // getaddrinfo reads these as other addresses than they seem.
    {"OctetsWithLeadingZeros", "kestrova://011.022.033.044:5000",      LinkProblem::NumericHost, "", 0},
    {"OneLeadingZero",         "11.22.33.044",                         LinkProblem::NumericHost, "", 0},
    {"HexOctets",              "kestrova://0x7f.1:5000",               LinkProblem::NumericHost, "", 0},
    {"HexWord",                "0x7F000001",                           LinkProblem::NumericHost, "", 0},
    {"OneNumber",              "kestrova://2130706433:5000",           LinkProblem::NumericHost, "", 0},
    {"ThreeOctets",            "127.0.1",                              LinkProblem::NumericHost, "", 0},
    {"OctetPastTheLast",       "1.2.3.256",                            LinkProblem::NumericHost, "", 0},
    {"TrailingDotAfterOctets", "1.2.3.4.",                             LinkProblem::NumericHost, "", 0},
    {"CanonicalOctets",        "kestrova://11.22.33.44:5000",          LinkProblem::None, "11.22.33.44", 5000},
    {"ZeroOctets",             "0.0.0.0:5000",                         LinkProblem::None, "0.0.0.0", 5000},
    {"NameStartingWithDigits", "1e100.net",                            LinkProblem::None, "1e100.net", kNoPort},
    {"NameLikeHexButNot",      "0xg.example",                          LinkProblem::None, "0xg.example", kNoPort},
};
// clang-format on

class LinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTest, GivesHostAndPortOrNamesTheProblem) {
    const LinkCase& c = GetParam();
    JoinTarget target;
    // A marker that no row gives as its host, so that a refused argument which still wrote to the
    // target, even an empty text, shows up below.
    target.host = "untouched";
    EXPECT_EQ(ParseJoinTarget(c.text, target), c.problem);
    if (c.problem != LinkProblem::None) {
        EXPECT_EQ(target.host, "untouched") << "a refused argument leaves the target as it was";
        return;
    }
    // The host comes without its brackets but with its letters as typed: "[fe80::1]:80" gives
    // "fe80::1", and "Jogo.Example.ORG" keeps its capitals although the scheme is matched in
    // either case.
    EXPECT_EQ(target.host, c.host);
    // An absent port is told by hasPort, not by a special number. kNoPort belongs to the table
    // alone, and at -1 it cannot be mistaken for a port that was given.
    EXPECT_EQ(target.hasPort, c.port != kNoPort);
    if (c.port != kNoPort) {
        EXPECT_EQ(target.port, c.port);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkTest, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClientArgumentsTest, NoArgumentReadsTheSettingsFiles) {
    // An empty list is not an error: the problem stays None, and fromFiles is what tells this case
    // from a target that was given.
    const ClientArguments parsed = ParseClientArguments({});
    EXPECT_TRUE(parsed.fromFiles);
    EXPECT_EQ(parsed.problem, LinkProblem::None);
}

TEST(ClientArgumentsTest, OneArgumentIsWhereToConnect) {
    // The argument goes by the rules of the table above, so the brackets are gone from the host
    // and 4000 is the port.
    const ClientArguments parsed = ParseClientArguments({"kestrova://[::1]:4000"});
    EXPECT_FALSE(parsed.fromFiles);
    EXPECT_EQ(parsed.problem, LinkProblem::None);
    EXPECT_EQ(parsed.target.host, "::1");
    EXPECT_EQ(parsed.target.port, 4000);
}

TEST(ClientArgumentsTest, TwoArgumentsAreRefused) {
    // A host and a port as two arguments are not joined into "host:4000". They are refused for
    // their number, though "host" alone would be accepted, and fromFiles stays false, so the
    // refusal is not taken for a start without arguments.
    const ClientArguments parsed = ParseClientArguments({"host", "4000"});
    EXPECT_FALSE(parsed.fromFiles);
    EXPECT_EQ(parsed.problem, LinkProblem::TooManyArguments);
}

TEST(ClientArgumentsTest, ABadOneIsRefused) {
    // The reason found in the address itself reaches the caller, not a general refusal.
    EXPECT_EQ(ParseClientArguments({"kestrova://host/x"}).problem, LinkProblem::Path);
}

// The client's lines say where the address came from: a link or a plain address.
TEST(ClientArgumentsTest, ALinkIsToldFromAnAddress) {
    const struct {
        std::vector<std::string> arguments;
        bool link;
    } cases[] = {{{"kestrova://host:4000"}, true},
                 {{"KESTROVA://host"}, true},
                 {{"host:4000"}, false},
                 {{"host"}, false},
                 {{}, false},
                 {{"kestrova://a", "b"}, false},
                 {{"kestrova:/host"}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseClientArguments(c.arguments).link, c.link) << testing::PrintToString(c.arguments);
}

TEST(ReadLaunchTest, TakesTheArgumentsAfterTheProgramsName) {
    const char* const none[] = {"kestrova-cliente"};
    // The count includes the program's name, as in main, so 1 means that no argument was given and
    // the name itself must not be read as a host.
    EXPECT_TRUE(ReadLaunch(1, none).client.fromFiles);
    EXPECT_FALSE(ReadLaunch(1, none).server.internet);
    const char* const link[] = {"kestrova-cliente", "kestrova://[::1]:4000"};
    const Launch launch = ReadLaunch(2, link);
    EXPECT_FALSE(launch.client.fromFiles);
    EXPECT_TRUE(launch.client.link);
    EXPECT_EQ(launch.client.target.host, "::1");
    // Both readings are made from the same arguments, whichever program runs. The link that is a
    // good target for the client is an unknown option for the server, so a refusal in one half
    // says nothing about the other.
    EXPECT_FALSE(launch.server.known);
    const char* const internet[] = {"kestrova-servidor", "--internet"};
    EXPECT_TRUE(ReadLaunch(2, internet).server.internet);
    // With a count of 0 there is not even a name to skip, and the array is null, so no entry of it
    // may be read; the result is the same as without arguments.
    EXPECT_TRUE(ReadLaunch(0, nullptr).client.fromFiles);
}

// The two results are independent. {"--internet", "5000"} gives known false and internet true, so
// internet being set does not mean that the arguments were accepted; known has to be looked at as
// well.
struct ServerCase {
    const char* name;
    std::vector<std::string> arguments;
    bool known;
    bool internet;
};

void PrintTo(const ServerCase& c, std::ostream* out) {
    *out << c.name;
}

const ServerCase kServerCases[] = {
    {"None", {}, true, false},
    {"Internet", {"--internet"}, true, true},
    {"InternetTwice", {"--internet", "--internet"}, true, true},
    {"Unknown", {"--lan"}, false, false},
    {"ShortForm", {"-i"}, false, false},
    {"InternetAndMore", {"--internet", "5000"}, false, true},
    {"Empty", {""}, false, false},
};

class ServerArgumentsTest : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerArgumentsTest, TakesInternetAlone) {
    const ServerCase& c = GetParam();
    const ServerArguments parsed = ParseServerArguments(c.arguments);
    // In the table known holds as long as nothing but --internet appears: an empty list passes and
    // so does the option given twice, while an empty string is an argument like any other and
    // fails.
    EXPECT_EQ(parsed.known, c.known);
    EXPECT_EQ(parsed.internet, c.internet);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerArgumentsTest, ::testing::ValuesIn(kServerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
