#pragma once

// The lines the server's window shows under "Aguardando CLIENTE conectar..."
// while it waits: every address a client can use, with the port; the line
// about internet play; and the join link that Ctrl+C copies.

#include "net/Endpoints.h"
#include "net/SocketPlatform.h"

#include <cstdint>
#include <string>
#include <vector>

// What the lines are made of. The router's mapping, when internet play is
// on, fills in `outside` and `internetLine` while the server waits.
struct WaitingInputs {
    std::vector<LocalAddress> lan;  // FindLocalAddresses's, in its order
    std::uint16_t port = 0;         // the port the server listens on
    bool hasOutside = false;        // the router mapped the port: `outside` holds where
    PublicEndpoint outside;
    std::string internetLine;  // already made; empty when internet play is off
};

bool operator==(const WaitingInputs& a, const WaitingInputs& b);
bool operator!=(const WaitingInputs& a, const WaitingInputs& b);

struct WaitingLines {
    std::string text;  // the lines, "\r\n" between them, as the notices write them
    std::string link;  // what Ctrl+C copies; empty when there is no address to give
};

// At most this many addresses are listed; a line says how many more there are.
constexpr std::size_t kMaxListedAddresses = 6;

// The link names the router's outside address when it mapped the port, else
// the first LAN address.
WaitingLines BuildWaitingLines(const WaitingInputs& inputs);

// The line under the server's notice when its port cannot be opened: the
// port and why, in the player's words (`systemText`, the system's, for any
// other error; empty when there is none).
std::string PortProblemLine(std::uint16_t port, SocketProblem problem, const std::string& systemText);
