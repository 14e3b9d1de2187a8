#include "net/SocketsUtil.h"

#include <cstdio>
#include <fstream>

namespace {

const char* const kDefaultAddress = "localhost";
const int kDefaultPort = 80;
const std::string::size_type kAddressLength = 15;

} // namespace

std::string SocketsUtil::CarregaIPDoArquivo()
{
    std::string address = kDefaultAddress;
    std::ifstream file("IP-SERVIDOR.txt");
    if (!file) {
        std::printf("Erro ao abrir o arquivo IP-SERVIDOR.txt !\n");
        return address;
    }
    std::string word;
    if (file >> word)
        address = word.substr(0, kAddressLength);
    return address;
}

int SocketsUtil::CarregaPortaDoArquivo()
{
    int port = kDefaultPort;
    std::ifstream file("PORTA.txt");
    if (!file) {
        std::printf("Erro ao abrir o arquivo PORTA.txt !\n");
        return port;
    }
    // A number too large for an int fails the read like a word does.
    int number = 0;
    if (file >> number)
        port = number;
    return port;
}
