/*
 * Turns the program's arguments into a Launch, and the text of a join target into a host and an
 * optional port. The checks look at the text alone, with no lookup, and the first problem found is
 * returned as a LinkProblem that Opening words for the player. ParseJoinTarget strips the scheme
 * and a trailing slash, then hands the rest to ReadBracketed or ReadPlain, which share ReadPort.
 * Opening also calls it for the word in the address file, so a change here affects both ways in.
 */
#include "net/Arguments.h"

#include "net/SocketPlatform.h"

#include <cctype>

namespace {

// Must stay in lower case: StartsWithNoCase lowers the text but not the prefix.
const std::string kScheme = "kestrova://";
// The longest text form of an IPv6 address, an IPv4 tail included.
constexpr std::size_t kMaxIPv6Length = 45;
constexpr unsigned long kMaxPort = 65535;

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "xyz://" before anything else: a scheme, which must be ours.
bool HasOtherScheme(const std::string& text) {
    if (text.empty() || !IsAsciiLetter(text[0])) return false;
    std::size_t i = 1;
    while (i < text.size() &&
           (IsAsciiLetter(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return text.compare(i, 3, "://") == 0;
}

bool IsHostCharacter(char c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '-' || c == '.';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A label the system's address reader takes for a number: decimal (octal
// with a leading 0) or 0x hex.
bool IsNumberLabel(const std::string& label) {
    if (label.empty()) return true;  // "1.2.3.4." is read as numbers too
    std::size_t i = 0;
    // "0x" alone is too short for this branch and fails the digit test below, so it counts as a
    // name.
    if (label.size() > 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
        for (i = 2; i < label.size(); ++i)
            if (!IsHexDigit(label[i])) return false;
        return true;
    }
    for (char c : label)
        if (!IsDigit(c)) return false;
    return true;
}

// A host of numbers alone is an address, never a name: taken only in the one
// form every reader agrees on. getaddrinfo reads "011.022.033.044" as octal,
// "0x7f.1" and "2130706433" as 127.0.0.1.
bool IsNumericHost(const std::string& host) {
    // One label that is not a number makes the whole host a name: "0x7f.1" is numeric, "10.0.0.pc"
    // is not. After a final dot the last label is empty, which IsNumberLabel accepts.
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = host.find('.', start);
        if (!IsNumberLabel(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start)))
            return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

bool IsIPv6Character(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

LinkProblem ReadPort(const std::string& digits, JoinTarget& target) {
    // Five digits at most keep the value at or below 99999, so the sum cannot overflow. Leading
    // zeros count towards the five: "00080" is port 80, "000080" is refused.
    if (digits.empty() || digits.size() > 5) return LinkProblem::Port;
    unsigned long value = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return LinkProblem::Port;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    // 0 is refused here, although the port file may hold it for a server: a client needs a real
    // port to connect to.
    if (value < 1 || value > kMaxPort) return LinkProblem::Port;
    target.port = static_cast<std::uint16_t>(value);
    target.hasPort = true;
    return LinkProblem::None;
}

// "[IPV6]" or "[IPV6]:PORT".
LinkProblem ReadBracketed(const std::string& authority, JoinTarget& target) {
    // The caller has seen the opening bracket at index 0, which is why the host starts at 1.
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return LinkProblem::Brackets;
    const std::string host = authority.substr(1, close - 1);
    if (host.empty() || host.size() > kMaxIPv6Length || host.find(':') == std::string::npos)
        return LinkProblem::Brackets;
    for (char c : host)
        if (!IsIPv6Character(c)) return LinkProblem::Brackets;
    const std::string rest = authority.substr(close + 1);
    // "[::1]" leaves hasPort unset, "[::1]7000" is a bracket problem, and "[::1]:" reaches
    // ReadPort with no digits and is a port problem.
    if (!rest.empty()) {
        if (rest[0] != ':') return LinkProblem::Brackets;
        const LinkProblem port = ReadPort(rest.substr(1), target);
        if (port != LinkProblem::None) return port;
    }
    target.host = host;
    return LinkProblem::None;
}

// "HOST" or "HOST:PORT" for a name or an IPv4 address.
LinkProblem ReadPlain(const std::string& authority, JoinTarget& target) {
    const std::size_t colon = authority.find(':');
    // Two colons mean an IPv6 address without brackets, where the last group could not be told
    // from a port, as in "fe80::1:7000".
    if (colon != std::string::npos && authority.find(':', colon + 1) != std::string::npos) return LinkProblem::Brackets;
    const std::string host = authority.substr(0, colon);
    if (host.empty()) return LinkProblem::NoHost;
    if (host.size() > kMaxHostLength) return LinkProblem::HostTooLong;
    for (char c : host)
        if (!IsHostCharacter(c)) return LinkProblem::HostCharacters;
    // Numbers are checked before the port, so "0x7f.1:99999" is reported for its host.
    if (IsNumericHost(host) && !IsCanonicalIPv4(host)) return LinkProblem::NumericHost;
    if (colon != std::string::npos) {
        const LinkProblem port = ReadPort(authority.substr(colon + 1), target);
        if (port != LinkProblem::None) return port;
    }
    target.host = host;
    return LinkProblem::None;
}

}  // namespace

LinkProblem ParseJoinTarget(const std::string& text, JoinTarget& target) {
    std::string rest = text;
    // Our own scheme has to be tried first, since HasOtherScheme would match it too. Text without
    // a scheme passes both tests and is read as it is.
    if (StartsWithNoCase(rest, kScheme))
        rest.erase(0, kScheme.size());
    else if (HasOtherScheme(rest))
        return LinkProblem::Scheme;

    // What ends the host and port, the first of them naming the problem.
    const std::size_t end = rest.find_first_of("/?#");
    if (end != std::string::npos) {
        if (rest[end] == '?') return LinkProblem::Query;
        if (rest[end] == '#') return LinkProblem::Fragment;
        // "host/" passes; "host/x" and "host//" do not.
        if (end + 1 != rest.size()) return LinkProblem::Path;
        rest.erase(end);  // the one trailing "/"
    }
    // Looked for only after the cut above, so "host?a@b" is reported for its query.
    if (rest.find('@') != std::string::npos) return LinkProblem::UserInfo;
    if (rest.empty()) return LinkProblem::NoHost;

    // Read into a fresh target, so a failure leaves the caller's untouched and a success also
    // replaces any host or port it held before.
    JoinTarget read;
    const LinkProblem problem = rest[0] == '[' ? ReadBracketed(rest, read) : ReadPlain(rest, read);
    if (problem == LinkProblem::None) target = read;
    return problem;
}

ClientArguments ParseClientArguments(const std::vector<std::string>& arguments) {
    ClientArguments parsed;
    // No arguments leaves fromFiles at its default, which sends Opening to the settings files.
    if (arguments.empty()) return parsed;
    parsed.fromFiles = false;
    // Records only that the scheme was written, even if the rest is then refused; Opening uses it
    // to say where the address came from.
    parsed.link = arguments.size() == 1 && StartsWithNoCase(arguments[0], kScheme);
    if (arguments.size() > 1)
        parsed.problem = LinkProblem::TooManyArguments;
    else
        parsed.problem = ParseJoinTarget(arguments[0], parsed.target);
    return parsed;
}

Launch ReadLaunch(int argc, const char* const* argv) {
    // With an argc of 0 both ends are argv itself, giving an empty list; otherwise the program's
    // name is skipped.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    Launch launch;
    // Tested before the client's parser, which would accept "--help" as a host name, its
    // characters all being allowed. With a second argument beside it, it is no longer a request
    // for help.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        launch.help = true;
        return launch;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        launch.version = true;
        return launch;
    }
    // Both roles are read because the role is not known here; Opening looks only at its own, so a
    // problem in the other's result does no harm.
    launch.client = ParseClientArguments(arguments);
    launch.server = ParseServerArguments(arguments);
    return launch;
}

// Order and repeats of the flag make no difference, and one unknown argument clears `known` for
// good, on which Opening refuses to start the server.
ServerArguments ParseServerArguments(const std::vector<std::string>& arguments) {
    ServerArguments parsed;
    for (const std::string& argument : arguments) {
        if (argument == "--internet")
            parsed.internet = true;
        else
            parsed.known = false;
    }
    return parsed;
}
