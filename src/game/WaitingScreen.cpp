/*
 * Builds the text under the waiting server's notice and the link Ctrl+C copies, and words the line
 * for a port that could not be opened. Nothing is kept between calls: Opening holds the inputs,
 * and its Pulse has the lines built again when the comparison here finds a difference.
 */
#include "game/WaitingScreen.h"

#include "screen/Words.h"

namespace {

const char* const kLineEnd = "\r\n";
// Each address, and the count of those left out, under the heading.
const char* const kIndent = "  ";

// Order counts: the same addresses in another order are a change, since the first one can become
// the link.
bool SameAddresses(const std::vector<LocalAddress>& a, const std::vector<LocalAddress>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].family != b[i].family || a[i].text != b[i].text) return false;
    return true;
}

}  // namespace

// A field added to WaitingInputs must be compared here too, or Opening::Pulse drops a change made
// to that field alone.
bool operator==(const WaitingInputs& a, const WaitingInputs& b) {
    return SameAddresses(a.lan, b.lan) && a.port == b.port && a.hasOutside == b.hasOutside &&
           a.outside.address == b.outside.address && a.outside.port == b.outside.port &&
           a.internetLine == b.internetLine;
}

bool operator!=(const WaitingInputs& a, const WaitingInputs& b) {
    return !(a == b);
}

WaitingLines BuildWaitingLines(const WaitingInputs& inputs) {
    WaitingLines lines;
    if (inputs.lan.empty()) {
        lines.text = kNenhumEndereco;
    } else {
        lines.text = kEnderecos;
        // With 8 addresses, six are listed and the next line counts the other 2; with exactly six
        // there is no such line.
        for (std::size_t i = 0; i < inputs.lan.size() && i < kMaxListedAddresses; ++i)
            lines.text += kLineEnd + std::string(kIndent) + HostAndPort(inputs.lan[i].text, inputs.port);
        if (inputs.lan.size() > kMaxListedAddresses)
            lines.text += kLineEnd + std::string(kIndent) + MoreAddressesLine(inputs.lan.size() - kMaxListedAddresses);
    }
    if (!inputs.internetLine.empty()) lines.text += kLineEnd + inputs.internetLine;

    if (inputs.hasOutside)
        lines.link = JoinLink(inputs.outside.address, inputs.outside.port);
    else if (!inputs.lan.empty())
        lines.link = JoinLink(inputs.lan.front().text, inputs.port);
    // The doubled line end leaves a blank line above the link. With neither an outside nor a LAN
    // address, the Ctrl+C hint is left out as well.
    if (!lines.link.empty()) lines.text += kLineEnd + std::string(kLineEnd) + kLink + lines.link + kLineEnd + kCtrlC;
    return lines;
}

std::string PortProblemLine(std::uint16_t port, SocketProblem problem, const std::string& systemText) {
    switch (problem) {
        case SocketProblem::InUse: return PortNotOpenedLine(port, kPortInUse);
        case SocketProblem::NotAllowed:
            // 1023 gets the low-port wording, 1024 the general one.
            if (port < 1024) return PortNotOpenedLine(port, kPortNotAllowedBelow1024);
            return PortNotOpenedLine(port, kPortNotAllowed);
        default: break;
    }
    return PortNotOpenedLine(port, systemText);
}
