#include "net/Wire.h"

#include <charconv>
#include <cstdio>

namespace {

// The blanks a stream skips before a number in the classic locale.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

// The same digits a stream writes, without building a stream: a state
// message alone takes ten of these every frame.
std::string Int2Txt(int value) {
    return std::to_string(value);
}

std::string BuildStateMessage(const WireState& s) {
    std::string text;
    for (int value : {s.clientPadX, s.clientPadY, s.serverPadX, s.serverPadY, s.ballX, s.ballY, s.clientScore,
                      s.serverScore, s.hit}) {
        text += Int2Txt(value);
        text += ',';
    }
    return text + Int2Txt(kStateCheck) + "\r\n";
}

bool ParseStateMessage(const std::string& text, WireState& state) {
    int v[10] = {};
    std::sscanf(text.c_str(), "%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5], &v[6], &v[7], &v[8], &v[9]);
    if (v[9] != kStateCheck) return false;
    state = WireState{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    return true;
}

std::string BuildActionMessage(int action) {
    return Int2Txt(action) + "\r\n";
}

// Read without building a stream every frame.
int ParseActionMessage(const std::string& text) {
    const char* first = text.data();
    const char* const last = first + text.size();
    while (first != last && IsBlank(*first)) ++first;
    // from_chars takes a minus but no plus; after a plus only digits may follow.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first < '0' || *first > '9') return 0;
    }
    int value = 0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() ? value : 0;
}
