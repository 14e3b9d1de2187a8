// The client reads whatever text arrives as the server's state: positions,
// scores and the hit flag, with no range check. A state the format accepts
// must be read exactly as written, anything else must be refused without a
// change, and every state read must write back as the same numbers.

#include "FuzzSupport.h"

#include "net/Wire.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// What the state's formatted scan reads, written out by hand: up to ten
// integers, whitespace skipped before each, one character of any kind skipped
// after each of the first nine. `outOfRange` when a number would not fit an
// int: such a text is no state.
struct Scan {
    int values[10] = {};
    int count = 0;
    bool outOfRange = false;
};

Scan ScanState(const char* text) {
    Scan scan;
    const char* p = text;
    for (int i = 0; i < 10; ++i) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (!std::isdigit(static_cast<unsigned char>(*p))) break;
        long long value = 0;
        // Past eleven digits the value is out of an int's range anyway.
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            if (value < 100000000000LL) value = value * 10 + (*p - '0');
            ++p;
        }
        value = negative ? -value : value;
        if (value < INT_MIN || value > INT_MAX) {
            scan.outOfRange = true;
            break;
        }
        scan.values[i] = static_cast<int>(value);
        scan.count = i + 1;
        if (i < 9) {
            if (!*p) break;
            ++p;
        }
    }
    return scan;
}

bool operator==(const WireState& a, const WireState& b) {
    return BuildStateMessage(a) == BuildStateMessage(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = Bytes(data, size);
    const WireState before{2, 32, 97, 32, 50, 37, 0, 0, 0};
    WireState state = before;
    const bool read = ParseStateMessage(text, state);

    const Scan scan = ScanState(text.c_str());
    const int* v = scan.values;
    const bool whole = !scan.outOfRange && scan.count == 10 && v[9] == kStateCheck;
    FUZZ_CHECK(read == whole, "read %d, yet the text %s a whole state%s", read, whole ? "is" : "is not",
               scan.outOfRange ? " (a number out of the int range)" : "");
    if (whole) {
        const WireState expected{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
        FUZZ_CHECK(state == expected, "a whole state was not read as written");
    }
    if (!read) FUZZ_CHECK(state == before, "a text without the check value changed the state");

    // What was read goes back on the wire as the same numbers.
    WireState again;
    FUZZ_CHECK(ParseStateMessage(BuildStateMessage(state), again) && again == state,
               "a state did not survive its own text");
    return 0;
}
