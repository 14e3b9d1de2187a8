#include "net/SocketsUtil.h"

#include "screen/Words.h"

#include <fstream>
#include <iomanip>

namespace {

const char* const kDefaultAddress = "localhost";
const int kDefaultPort = 80;
// The longest DNS name; an IPv6 address is far shorter.
const std::string::size_type kAddressLength = 253;

}  // namespace

// The diagnostics are flushed where they are printed: on a pipe or a file the
// output is buffered, and the program goes on to wait in accept or connect,
// where a player who ends it would otherwise never see why it waits there.
std::string SocketsUtil::CarregaIPDoArquivo() {
    std::string address = kDefaultAddress;
    std::ifstream file("IP-SERVIDOR.txt");
    if (!file) {
        PrintDiagnostic(kIpFileMissing);
        return address;
    }
    // Bounded, so a huge file with no whitespace is never read whole.
    std::string word;
    if (file >> std::setw(kAddressLength) >> word) address = word;
    return address;
}

bool SocketsUtil::HasAddressFile() {
    return static_cast<bool>(std::ifstream("IP-SERVIDOR.txt"));
}

int SocketsUtil::CarregaPortaDoArquivo() {
    int port = kDefaultPort;
    std::ifstream file("PORTA.txt");
    if (!file) {
        PrintDiagnostic(kPortFileMissing);
        return port;
    }
    // A number too large for an int fails the read like a word does.
    int number = 0;
    if (file >> number) port = number;
    return port;
}
