// The server reads whatever text arrives as the client's action. Any bytes
// must give the action a stream reading an int would, or 0, and the client's
// paddle must stay within its rows whatever the action.

#include "FuzzSupport.h"

#include "net/Wire.h"
#include "pieces/ClientPad.h"

#include <sstream>

namespace {

// What "as a stream reads an int" means, asked of a real stream: the game reads
// the action without one, so the stream is the judge of every byte it skips,
// every sign and every overflow.
int StreamReadsInt(const std::string& text) {
    std::istringstream in(text);
    int value = 0;
    return in >> value ? value : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ClientPad pad(sf::Vector2i(2, 32), sf::Color::Cyan);
    const std::string text = Bytes(data, size);

    const int action = ParseActionMessage(text);
    const int expected = StreamReadsInt(text);
    FUZZ_CHECK(action == expected, "action %d, a stream reads %d", action, expected);
    // The hand-written reader the other targets are checked against must agree too.
    FUZZ_CHECK(ReadIntOr(text, 0) == expected, "reference reader %d, a stream reads %d", ReadIntOr(text, 0), expected);

    // The server's frame with that action: the paddle moves one row at most
    // and never onto the border, however many inputs came before.
    const int row = pad.GetPosition().y;
    pad.Update(action);
    const int moved = pad.GetPosition().y;
    FUZZ_CHECK(moved >= 1 && moved <= 62, "client paddle on row %d", moved);
    FUZZ_CHECK(moved - row >= -1 && moved - row <= 1, "client paddle jumped from row %d to %d", row, moved);
    return 0;
}
