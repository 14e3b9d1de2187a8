// "IP-SERVIDOR.txt" is whatever was left in the working directory. Any bytes
// must give the first word cut to 253 characters, or the default address.

#include "FuzzSupport.h"

#include "net/SocketsUtil.h"

#include <cctype>

namespace {

std::string FirstWord(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end == i) return "localhost";
    return text.substr(i, std::min<std::size_t>(end - i, 253));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterPrivateDirectory();
    const std::string bytes = Bytes(data, size);
    WriteFile("IP-SERVIDOR.txt", bytes);

    SocketsUtil settings;
    const std::string address = settings.CarregaIPDoArquivo();
    const std::string expected = FirstWord(bytes);
    FUZZ_CHECK(address == expected, "address of %zu bytes, expected %zu", address.size(), expected.size());
    return 0;
}
