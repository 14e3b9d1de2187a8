#pragma once

// Shared scaffolding for the network tests: a private working directory for the
// settings files, free loopback ports, deadline polling, and a bare socket that
// plays the other program where a test needs bytes the game would never send.

#include "net/SocketPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

// Each test runs in its own empty directory, the game's working directory.
class WorkDirTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static void WriteFile(const char* name, const std::string& text);
    // The endpoints read both settings files; this points them at a loopback port.
    static void WriteSettings(const std::string& address, long long port);

private:
    std::filesystem::path _previous;
    std::filesystem::path _dir;
};

// A port with nobody on it: the system picks it for a probe that lets it go.
std::uint16_t FreePort();

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);

// Asks done() again and again until it says yes or the time is up.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit)
{
    Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A plain socket on the loopback address, outside both endpoints.
class RawPeer
{
public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool ListenOn(std::uint16_t port);
    // Never waits: true when a client has connected to the listening socket.
    bool TakePendingConnection();
    bool ConnectTo(std::uint16_t port);
    bool SendAll(const char* data, std::size_t size);

private:
    bool _started;
    SocketHandle _socket;
    SocketHandle _accepted;
};
