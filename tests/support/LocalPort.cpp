// Asked of a socket only by the tests, which bind to port 0 and must learn
// the port the system chose; written with the socket layer's own names, so it
// reads the same on every platform.
#include "net/SocketCalls.h"
#include "support/RawPeer.h"

std::uint16_t LocalPort(SocketHandle socket) {
    sockaddr_in where{};
    AddressLength size = sizeof where;
    if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&where), &size) != 0) return 0;
    return ntohs(where.sin_port);
}
