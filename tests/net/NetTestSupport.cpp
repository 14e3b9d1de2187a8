/*
 * Gives a network test its own temporary working directory, finds a free port, and drives a bare
 * TCP socket as the other side of a connection. The working directory belongs to the whole
 * process, so SetUp remembers the old one and TearDown goes back to it. A RawPeer either calls
 * ListenOn and then TakePendingConnection, or calls ConnectTo; SendAll serves both roles.
 */
#include "NetTestSupport.h"

#include <fstream>
#include <random>

void WorkDirTest::SetUp()
{
    _previous = std::filesystem::current_path();
    std::random_device random;
    // create_directory returns false when the name is already taken, so the loop draws new numbers
    // until this test has made the directory itself.
    do {
        _dir = std::filesystem::temp_directory_path() /
               ("kestrova-net-" + std::to_string(random()) + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(_dir));
    std::filesystem::current_path(_dir);
}

void WorkDirTest::TearDown()
{
    // Step out first: Windows will not remove a directory that is some process's current one.
    std::filesystem::current_path(_previous);
    std::error_code ignored;
    std::filesystem::remove_all(_dir, ignored);
}

void WorkDirTest::WriteFile(const char* name, const std::string& text)
{
    std::ofstream file(name, std::ios::binary);
    file << text;
    ASSERT_TRUE(file.good()) << name;
}

void WorkDirTest::WriteSettings(const std::string& address, long long port)
{
    WriteFile("IP-SERVIDOR.txt", address + "\n");
    WriteFile("PORTA.txt", std::to_string(port) + "\n");
}

std::uint16_t FreePort()
{
    if (!StartSocketLayer())
        return 0;
    std::uint16_t port = 0;
    SocketHandle probe = OpenTcpSocket();
    if (probe != kInvalidSocket) {
        // Port 0 lets the system choose, and LocalPort reads the choice back. The result stays 0
        // if the socket or the bind fails.
        if (BindAnyIPv4(probe, 0))
            port = LocalPort(probe);
        CloseSocket(probe);
    }
    StopSocketLayer();
    return port;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

RawPeer::RawPeer()
    : _started(StartSocketLayer()), _socket(OpenTcpSocket()), _accepted(kInvalidSocket)
{
}

RawPeer::~RawPeer()
{
    if (_accepted != kInvalidSocket)
        CloseSocket(_accepted);
    if (_socket != kInvalidSocket)
        CloseSocket(_socket);
    if (_started)
        StopSocketLayer();
}

bool RawPeer::ListenOn(std::uint16_t port)
{
    if (_socket == kInvalidSocket || !BindAnyIPv4(_socket, port))
        return false;
    Listen(_socket, 1);
    SetNonBlocking(_socket);
    return true;
}

bool RawPeer::TakePendingConnection()
{
    if (_accepted == kInvalidSocket)
        _accepted = Accept(_socket);
    return _accepted != kInvalidSocket;
}

bool RawPeer::ConnectTo(std::uint16_t port)
{
    std::uint32_t loopback = 0;
    return _socket != kInvalidSocket && ResolveIPv4("127.0.0.1", loopback) &&
           ConnectIPv4(_socket, loopback, port);
}

bool RawPeer::SendAll(const char* data, std::size_t size)
{
    // A listening peer talks over the connection it accepted, a connecting peer over its own
    // socket.
    SocketHandle target = _accepted != kInvalidSocket ? _accepted : _socket;
    while (size > 0) {
        long sent = SendBytes(target, data, size);
        if (sent <= 0)
            return false;
        // One send may take only part of the bytes: of 10 with 4 sent, the next round starts at
        // the fifth and has 6 left.
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}
