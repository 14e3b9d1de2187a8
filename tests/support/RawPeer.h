#pragma once

// The other program played by a bare socket on the loopback address, outside
// both endpoints, for tests that need bytes the game would never send, a port
// held by someone else, or the sockets the game's own calls made. Built on the
// game's socket layer, so it runs wherever the game does. Needs no test
// framework, so the fuzz targets use it too.

#include "net/SocketPlatform.h"

#include <cstddef>
#include <cstdint>

// For a socket bound to port 0: the port the system chose, or 0.
std::uint16_t LocalPort(SocketHandle socket);

class RawPeer {
public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Port 0 lets the system choose; Port() then tells which.
    bool ListenOn(std::uint16_t port);
    std::uint16_t Port() const;
    // Never waits: true when a client has connected to the listening socket.
    bool TakePendingConnection();
    // Closes the connection taken, so the listening socket can take the next.
    void HangUp();

    bool ConnectTo(std::uint16_t port);
    // The socket the peer talks on: the connection taken, or its own.
    SocketHandle Connection() const;
    bool SendAll(const char* data, std::size_t size);

private:
    SocketHandle _socket;
    SocketHandle _accepted;
};

// A port with nobody on it, kept from every other test until this process
// ends, so only the program a test starts can take it; 0 if none could be had.
std::uint16_t FreePort();
