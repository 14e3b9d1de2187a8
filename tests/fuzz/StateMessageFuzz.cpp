// The client applies whatever text arrives as the server's state: positions,
// scores and the hit flag, with no range check. Any bytes must leave it
// drawing and sending as usual, and a state the format accepts must be applied
// exactly as written.

#include "FuzzSupport.h"

#include "pieces/ClientPad.h"
#include "pieces/ServerPad.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// What the state's formatted scan reads, written out by hand: up to ten
// integers, whitespace skipped before each, one character of any kind skipped
// after each of the first nine. `sure` is false when a number would not fit
// an int, where the scan's result is the C library's business.
struct Scan {
    int values[10] = {};
    int count = 0;
    bool sure = true;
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
            scan.sure = false;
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

struct Seen {
    sf::Vector2i client, server, ball;
    int clientScore, serverScore, sounds;
};

Seen Look(Field& field) {
    return {field.GetClientPad().GetPosition(),
            field.GetServerPad().GetPosition(),
            field.GetPeggle().GetPosition(),
            field.GetClientScore(),
            field.GetServerScore(),
            HitSounds::Count()};
}

bool operator==(const Seen& a, const Seen& b) {
    return a.client == b.client && a.server == b.server && a.ball == b.ball && a.clientScore == b.clientScore &&
           a.serverScore == b.serverScore && a.sounds == b.sounds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Field& field = FieldOfRole(0);
    const std::string text = Bytes(data, size);
    const Seen before = Look(field);

    field.ProcessarRespostaServidor(text);
    const Seen after = Look(field);

    const Scan scan = ScanState(text.c_str());
    if (scan.sure) {
        const int* v = scan.values;
        if (scan.count == 10 && v[9] == 666) {
            const Seen expected{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, v[6], v[7], before.sounds + (v[8] != 0)};
            FUZZ_CHECK(after == expected, "a whole state was not applied as written");
        } else {
            FUZZ_CHECK(after == before, "a text without the check value changed the field");
        }
    }

    // Whatever the server said, the client carries on with its frame.
    field.Update();
    field.Draw();
    FUZZ_CHECK(field.GerarMensagemCliente() == "0\r\n", "no key held yet the action is not 0");
    return 0;
}
