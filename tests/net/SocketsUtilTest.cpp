/*
 * Checks how PORTA.txt and IP-SERVIDOR.txt become a port and a server address, and what is printed
 * on the way. Two tables drive most of it: each case writes its file into the test's working
 * directory, or leaves it out, and calls the loader twice on one SocketsUtil. The second call must
 * return and print the same as the first. A last test rewrites both files between calls and
 * expects the new values.
 */
#include "support/WorkDirTest.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Null marks an absent file, which differs from "", a file that exists but is empty: only the
// absent one makes the loader print an error.
const char* const kNoFile = nullptr;

struct PortCase {
    const char* name;
    const char* fileText;  // kNoFile: PORTA.txt is absent
    int read;
    std::uint16_t port;  // what the endpoints make of it
    const char* output;  // printed by each call
};

// GoogleTest prints a parameter through PrintTo, so a failing case shows its name instead of the
// raw bytes of the struct.
void PrintTo(const PortCase& c, std::ostream* out) {
    *out << c.name;
}

// The loader returns the whole int and PortNumber keeps its low 16 bits: 65616 - 65536 = 80, and
// -1 becomes 65535. A number too large for an int is not narrowed that way; it falls back to 80
// like a word does.
const PortCase kPortCases[] = {
    {"NoFile", kNoFile, 80, 80, "Erro ao abrir o arquivo PORTA.txt !\n"},
    {"NumberAndLineEnd", "8080\n", 8080, 8080, ""},
    {"Word", "porta\n", 80, 80, ""},
    {"EmptyFile", "", 80, 80, ""},
    {"OnlyTheFirstNumber", "  2000 9000\n", 2000, 2000, ""},
    {"DigitsBeforeAWord", "7777abc\n", 7777, 7777, ""},
    {"LowSixteenBits", "65616\n", 65616, 80, ""},
    {"Negative", "-1\n", -1, 65535, ""},
    {"TooLargeForAnInt", "99999999999\n", 80, 80, ""},
};

class PortSettingTest : public WorkDirTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortSettingTest, ReadsTheFirstNumberOrFallsBackTo80) {
    const PortCase& c = GetParam();
    if (c.fileText != kNoFile) WriteFile("PORTA.txt", c.fileText);

    SocketsUtil settings;
    // One capture spans both calls, so the text expected below is the case's output twice over.
    // The checks come after the capture ends, which keeps their own messages out of it.
    testing::internal::CaptureStdout();
    int first = settings.CarregaPortaDoArquivo();
    int second = settings.CarregaPortaDoArquivo();
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(first, c.read);
    EXPECT_EQ(second, c.read);
    EXPECT_EQ(PortNumber(first), c.port);
    EXPECT_EQ(printed, std::string(c.output) + c.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortSettingTest, ::testing::ValuesIn(kPortCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest DNS name, 253 characters, and one 7 longer.
const std::string kName253Text = std::string(249, 'a') + ".com";
// The tables hold plain pointers, so these strings must stay unchanged and live as long as the
// program. They must also stay above kAddressCases, since objects in one file are initialized from
// top to bottom.
const char* const kName253 = kName253Text.c_str();
const std::string kName260Text = kName253Text + "example";
const char* const kName260 = kName260Text.c_str();

struct AddressCase {
    const char* name;
    const char* fileText;  // kNoFile: IP-SERVIDOR.txt is absent
    const char* address;
    const char* output;  // printed by each call
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.name;
}

const AddressCase kAddressCases[] = {
    {"NoFile", kNoFile, "localhost", "Erro ao abrir o arquivo IP-SERVIDOR.txt !\n"},
    {"EmptyFile", "", "localhost", ""},
    {"OnlyWhitespace", " \n\t\n", "localhost", ""},
    {"DottedAddress", "192.168.0.10\n", "192.168.0.10", ""},
    {"FifteenCharacters", "255.255.255.255", "255.255.255.255", ""},
    {"OnlyTheFirstWord", "  servidor outro\n", "servidor", ""},
    {"DnsNameOfTwentyCharacters", "abcdefghijklmnopqrst\n", "abcdefghijklmnopqrst", ""},
    {"IPv6Address", "2001:db8:85a3::8a2e:370:7334\n", "2001:db8:85a3::8a2e:370:7334", ""},
    {"LongestName", kName253, kName253, ""},
    {"LongerCutTo253", kName260, kName253, ""},
};

class AddressSettingTest : public WorkDirTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressSettingTest, ReadsTheFirstWordOrFallsBackToLocalhost) {
    const AddressCase& c = GetParam();
    if (c.fileText != kNoFile) WriteFile("IP-SERVIDOR.txt", c.fileText);

    SocketsUtil settings;
    testing::internal::CaptureStdout();
    std::string first = settings.CarregaIPDoArquivo();
    std::string second = settings.CarregaIPDoArquivo();
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(first, c.address);
    EXPECT_EQ(second, c.address);
    EXPECT_EQ(printed, std::string(c.output) + c.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressSettingTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each call reads the file afresh, so a player may fix it between two attempts.
class SettingsFileTest : public WorkDirTest {};

TEST_F(SettingsFileTest, AreReadAgainOnEveryCall) {
    SocketsUtil settings;
    // Neither value is a fallback (localhost, 80), so a failed read cannot pass for a good one.
    WriteSettings("10.0.0.1", 4000);
    EXPECT_EQ(settings.CarregaIPDoArquivo(), "10.0.0.1");
    EXPECT_EQ(settings.CarregaPortaDoArquivo(), 4000);
    WriteSettings("10.0.0.2", 4001);
    EXPECT_EQ(settings.CarregaIPDoArquivo(), "10.0.0.2");
    EXPECT_EQ(settings.CarregaPortaDoArquivo(), 4001);
}

}  // namespace
