// "PORTA.txt" is whatever the player, or anything else, left in the working
// directory. Any bytes must give the first number, or 80.

#include "FuzzSupport.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterPrivateDirectory();
    const std::string bytes = Bytes(data, size);
    WriteFile("PORTA.txt", bytes);

    SocketsUtil settings;
    const int port = settings.CarregaPortaDoArquivo();
    const int expected = ReadIntOr(bytes, 80);
    FUZZ_CHECK(port == expected, "port %d, expected %d", port, expected);
    // The port on the wire is the setting's remainder modulo 65536, counted
    // upwards from 0 for negative settings too.
    const long long wrapped = ((static_cast<long long>(port) % 65536) + 65536) % 65536;
    FUZZ_CHECK(PortNumber(port) == wrapped, "port number %u of %d, expected %lld", PortNumber(port), port, wrapped);
    return 0;
}
