/*
 * Multicasts an M-SEARCH for each search target and turns the datagrams that come back into a
 * short list of description URLs. SearchGateways runs the loop: it sends, waits in short slices,
 * passes each datagram to ReadSsdpAnswer and keeps answers that share the first one's origin.
 * Until one is kept, it resends a few times and waits out the caller's patience; the first one
 * kept cuts the deadline to a brief grace. Failing to resolve the group or open the socket gives
 * an empty list, the same as silence.
 */
#include "net/mapping/SsdpSearch.h"

#include "net/SocketPlatform.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t kMaxLocation = 256;
constexpr std::size_t kMaxField = 256;
// Answers from the same gateway (one per search target) come together.
constexpr std::chrono::milliseconds kGrace{40};
// The M-SEARCH again, for a datagram lost on the way: after these times.
constexpr std::chrono::milliseconds kResends[] = {std::chrono::milliseconds(250), std::chrono::milliseconds(750),
                                                  std::chrono::milliseconds(1500)};

// Equal only when both texts end together, so "ST" does not match "STX". The casts keep tolower
// defined for bytes above 0x7f.
bool SameNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// Refuses spaces and control characters inside a value as well as bytes above 0x7e, whether char
// is signed or not. An empty text passes.
bool Printable(const std::string& text) {
    for (char c : text)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

std::string Trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// "http://host:port" of a URL.
std::string Origin(const std::string& location) {
    return location.substr(0, location.find('/', 7));
}

}  // namespace

bool ReadSsdpAnswer(const char* data, std::size_t size, SsdpAnswer* answer) {
    const std::string text(data, size);
    std::size_t at = text.find("\r\n");
    if (at == std::string::npos) return false;
    const std::string status = text.substr(0, at);
    // The 13 characters include the space after 200, so a longer number does not match; the second
    // test takes a status line without a reason phrase.
    if (status.compare(0, 13, "HTTP/1.1 200 ") != 0 && status != "HTTP/1.1 200") return false;
    SsdpAnswer read;
    for (at += 2; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Trimmed(line.substr(0, colon));
        const std::string value = Trimmed(line.substr(colon + 1));
        if (value.size() > kMaxField || !Printable(value)) continue;
        if (SameNoCase(name, "LOCATION")) read.location = value;
        if (SameNoCase(name, "ST")) read.st = value;
        if (SameNoCase(name, "USN")) read.usn = value;
    }
    // A missing, overlong or unprintable LOCATION was skipped above and is still empty here, so
    // the prefix test refuses it. USN may be missing. The caller's answer is written only after
    // this check.
    if (read.st.empty() || read.location.size() > kMaxLocation || read.location.compare(0, 7, "http://") != 0 ||
        read.location.size() == 7)
        return false;
    *answer = read;
    return true;
}

std::string SsdpSearchText(const char* target) {
    return std::string("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: ") + target +
           "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n\r\n";
}

std::vector<SsdpAnswer> SearchGateways(const char* const* targets, std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    std::vector<SsdpAnswer> answers;
    const std::vector<SocketAddress> group = ResolveAddresses("239.255.255.250", 1900);
    if (group.empty()) return answers;
    const SocketHandle udp = OpenDatagramSocket(false);
    if (udp == kInvalidSocket) return answers;
    const Clock::time_point start = Clock::now();
    auto ask = [&] {
        for (const char* const* target = targets; *target; ++target) {
            const std::string text = SsdpSearchText(*target);
            SendDatagram(udp, group[0], text.data(), text.size());
        }
    };
    ask();
    std::size_t resent = 0;
    Clock::time_point end = start + patience;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        // Resend times count from the start, not from the previous send, and stop mattering once
        // an answer is kept.
        if (answers.empty() && resent < sizeof kResends / sizeof kResends[0] && now - start >= kResends[resent]) {
            ask();
            ++resent;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        // Slices of at most 10 ms keep the resends on time. Near the end, 0.4 ms left rounds down
        // to 0, and the added 1 makes that a real wait instead of a spin.
        if (!WaitReadable(udp, static_cast<int>(left < 10 ? left + 1 : 10))) continue;
        char buffer[1500];
        const long got = ReceiveDatagram(udp, buffer, sizeof buffer);
        SsdpAnswer answer;
        if (got <= 0 || !ReadSsdpAnswer(buffer, static_cast<std::size_t>(got), &answer)) continue;
        // Only the first gateway's answers: another's would be a second
        // router, asked through its own answers another time.
        if (!answers.empty() && Origin(answers[0].location) != Origin(answer.location)) continue;
        // One answer a description: the gateway answers once a search
        // target, and miniupnpc would fetch the same description for each.
        bool known = false;
        for (const SsdpAnswer& seen : answers) known = known || seen.location == answer.location;
        if (known) continue;
        // The minimum means the grace can only shorten the wait: with 2000 ms of patience and a
        // first answer at 30 ms, the loop ends at about 70 ms.
        if (answers.empty()) end = std::min(end, Clock::now() + kGrace);
        answers.push_back(answer);
    }
    CloseSocket(udp);
    return answers;
}
