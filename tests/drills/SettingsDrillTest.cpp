// Settings files far larger than any a player writes: each reader must take
// only the word or number it needs, at once, whatever follows it.

#include "support/Deadline.h"
#include "support/WorkDirTest.h"

#include "net/SocketsUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::uintmax_t kHuge = 4ull << 30;  // 4 GiB, sparse: zeros on no disk

struct HugeCase {
    const char* name;
    const char* file;
    const char* head;           // the rest of the file is zero bytes
    const char* address;        // expected from CarregaIPDoArquivo, or nullptr
    std::size_t addressLength;  // it may hold zero bytes
    int port;                   // expected from CarregaPortaDoArquivo when address is nullptr
};

void PrintTo(const HugeCase& c, std::ostream* out) {
    *out << c.name;
}

// The longest address read: 253 characters, a DNS name's limit.
constexpr std::size_t kAddressLimit = 253;
const std::string kZeros(kAddressLimit, '\0');
const std::string kAddressIntoZeros = "10.1.2.3" + std::string(kAddressLimit - 8, '\0');

const HugeCase kHugeCases[] = {
    // One word of four billion zero bytes: it is cut to 253 as it is read.
    {"AddressOfZeros", "IP-SERVIDOR.txt", "", kZeros.data(), kAddressLimit, 0},
    {"AddressThenZeros", "IP-SERVIDOR.txt", "10.1.2.3\n", "10.1.2.3", 8, 0},
    {"AddressRunningIntoZeros", "IP-SERVIDOR.txt", "10.1.2.3", kAddressIntoZeros.data(), kAddressLimit, 0},
    {"PortOfZeros", "PORTA.txt", "", nullptr, 0, 80},
    {"PortThenZeros", "PORTA.txt", "27015\n", nullptr, 0, 27015},
};

class HugeSettingsTest : public WorkDirTest, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeSettingsTest, ReadsOnlyTheFirstWordAtOnce) {
    const HugeCase& c = GetParam();
    {
        std::ofstream file(c.file, std::ios::binary);
        file << c.head;
    }
    std::filesystem::resize_file(c.file, kHuge);

    SocketsUtil settings;
    const Clock::time_point start = Clock::now();
    if (c.address) {
        EXPECT_EQ(settings.CarregaIPDoArquivo(), std::string(c.address, c.addressLength));
    } else {
        EXPECT_EQ(settings.CarregaPortaDoArquivo(), c.port);
    }
    // Reading the whole file would take a minute and gigabytes.
    EXPECT_LT(SecondsSince(start), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HugeSettingsTest, ::testing::ValuesIn(kHugeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
