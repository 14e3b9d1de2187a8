#pragma once

// What each program is started with. The client takes at most one argument,
// a join link or an address, which may come from a chat or a web page: only a
// host and a port are ever taken from it, and anything else is refused with
// the reason, before anything is connected to. The server takes --internet.

#include <cstdint>
#include <string>
#include <vector>

// Why a client's argument cannot be used.
enum class LinkProblem {
    None,
    TooManyArguments,  // more than one argument
    Scheme,            // "xyz://..."
    UserInfo,          // "user@host"
    Path,              // anything after a "/" past the host and port
    Query,             // "?..."
    Fragment,          // "#..."
    NoHost,            // nothing before the port, or an empty argument
    HostTooLong,       // a host of more than 253 characters
    HostCharacters,    // a host with anything but letters, digits, '-' and '.'
    Brackets,          // an IPv6 address without its brackets, or not an address inside them
    Port,              // a port that is not a number from 1 to 65535
    NumericHost,  // a host of numbers alone that is not a canonical IPv4 address ("011.1.2.3", "0x7f.1", "2130706433")
};

constexpr std::size_t kMaxHostLength = 253;

// A host (a name, IPv4 or IPv6 address, without brackets) and the port, when given.
struct JoinTarget {
    std::string host;
    std::uint16_t port = 0;
    bool hasPort = false;
};

// "kestrova://HOST:PORT", "kestrova://HOST", "HOST:PORT" or "HOST", with
// an IPv6 host in brackets ("[::1]:5000") and one "/" allowed at the end,
// as chat programs and browsers add it to links. Fills `target` only when the
// answer is None.
LinkProblem ParseJoinTarget(const std::string& text, JoinTarget& target);

struct ClientArguments {
    LinkProblem problem = LinkProblem::None;
    bool fromFiles = true;  // no argument: the settings files say where to connect
    bool link = false;      // the argument is a kestrova:// link
    JoinTarget target;
};
ClientArguments ParseClientArguments(const std::vector<std::string>& arguments);

struct ServerArguments {
    bool known = true;      // false for anything but "--internet"
    bool internet = false;  // ask the home router to open the game's port
};
ServerArguments ParseServerArguments(const std::vector<std::string>& arguments);

// What a program was started with, argv as main has it; each role reads its own half.
struct Launch {
    ClientArguments client;
    ServerArguments server;
    // "--help" or "-h", "--version" alone: answered on standard output, no game.
    bool help = false;
    bool version = false;
};
Launch ReadLaunch(int argc, const char* const* argv);
