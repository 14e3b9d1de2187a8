// "PORTA.txt" is whatever the player, or anything else, left in the working
// directory. Any bytes must give the first number, or 80.

#include "FuzzSupport.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <cctype>
#include <climits>

namespace {

// A formatted read of an int, written out by hand; 80 when it fails.
int ReadPort(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return 80;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return 80;
    }
    value = negative ? -value : value;
    return value < INT_MIN || value > INT_MAX ? 80 : static_cast<int>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnterPrivateDirectory();
    const std::string bytes = Bytes(data, size);
    WriteFile("PORTA.txt", bytes);

    SocketsUtil settings;
    const int port = settings.CarregaPortaDoArquivo();
    const int expected = ReadPort(bytes);
    FUZZ_CHECK(port == expected, "port %d, expected %d", port, expected);
    FUZZ_CHECK(PortNumber(port) == static_cast<std::uint16_t>(port & 0xffff), "port number of %d", port);
    return 0;
}
