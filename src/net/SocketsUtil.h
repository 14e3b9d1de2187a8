#pragma once

#include <string>

// Reads the connection settings from the working directory, afresh on every
// call, so a player can edit the files between two attempts. The only code
// that opens them: the opening asks here, and hands the endpoints plain values.
class SocketsUtil {
public:
    // The first word of "IP-SERVIDOR.txt", at most 253 characters (a DNS name
    // or an IPv6 address); "localhost" by default.
    std::string CarregaIPDoArquivo();
    // Whether "IP-SERVIDOR.txt" is there to be read.
    static bool HasAddressFile();
    // The first number in "PORTA.txt", unchecked; 80 by default.
    int CarregaPortaDoArquivo();
};
