// "PORTA.txt" is whatever the player, or anything else, left in the working
// directory. Any bytes must give the first number, or 80.

#include "FuzzSupport.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnterPrivateDirectory();
    const std::string bytes = Bytes(data, size);
    WriteFile("PORTA.txt", bytes);

    SocketsUtil settings;
    const int port = settings.CarregaPortaDoArquivo();
    const int expected = ReadIntOr(bytes, 80);
    FUZZ_CHECK(port == expected, "port %d, expected %d", port, expected);
    FUZZ_CHECK(PortNumber(port) == static_cast<std::uint16_t>(port & 0xffff), "port number of %d", port);
    return 0;
}
