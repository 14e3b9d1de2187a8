#include "net/Wire.h"

#include <charconv>
#include <cstring>

namespace {

// The blanks a stream skips before a number in the classic locale.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads an int as a formatted scan's %d does: blanks skipped, then a sign
// (plus or minus) and digits. Null when there is no number at `first`, or when
// it does not fit an int: such a text is no state of ours.
const char* ReadInt(const char* first, const char* last, int& value) {
    while (first != last && IsBlank(*first)) ++first;
    // from_chars takes a minus but no plus; after a plus only digits may follow.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first < '0' || *first > '9') return nullptr;
    }
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() ? read.ptr : nullptr;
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

// Ten numbers, one character of any kind after each of the first nine; the
// text ends at its first null character, as it always has.
bool ParseStateMessage(const std::string& text, WireState& state) {
    int v[10] = {};
    const char* p = text.c_str();
    const char* const last = p + std::strlen(p);
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            if (p == last) return false;
            ++p;  // the separator
        }
        p = ReadInt(p, last, v[i]);
        if (!p) return false;
    }
    if (v[9] != kStateCheck) return false;
    state = WireState{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    return true;
}

std::string BuildActionMessage(int action) {
    return Int2Txt(action) + "\r\n";
}

// Read without building a stream every frame.
int ParseActionMessage(const std::string& text) {
    int value = 0;
    return ReadInt(text.data(), text.data() + text.size(), value) ? value : 0;
}
