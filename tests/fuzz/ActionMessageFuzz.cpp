// The server applies whatever text arrives as the client's action. Any bytes
// must give the action a stream reading an int would, or 0, and the client's
// paddle must stay within its rows whatever the action.

#include "FuzzSupport.h"

#include "pieces/ClientPad.h"
#include "pieces/ServerPad.h"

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
    Field& field = FieldOfRole(1);
    const std::string text = Bytes(data, size);

    field.ProcessarRespostaCliente(text);
    const int expected = StreamReadsInt(text);
    FUZZ_CHECK(field.GetAcaoCliente() == expected, "action %d, a stream reads %d", field.GetAcaoCliente(), expected);
    // The hand-written reader the other targets are checked against must agree too.
    FUZZ_CHECK(ReadIntOr(text, 0) == expected, "reference reader %d, a stream reads %d", ReadIntOr(text, 0), expected);

    // The server's frame with that action: the paddle moves one row at most
    // and never onto the border.
    const int row = field.GetClientPad().GetPosition().y;
    field.Update();
    field.Draw();
    const int moved = field.GetClientPad().GetPosition().y;
    FUZZ_CHECK(moved >= 1 && moved <= 62, "client paddle on row %d", moved);
    FUZZ_CHECK(moved - row >= -1 && moved - row <= 1, "client paddle jumped from row %d to %d", row, moved);

    // The state sent after that frame, formatted here from what the field holds.
    const sf::Vector2i cp = field.GetClientPad().GetPosition();
    const sf::Vector2i sp = field.GetServerPad().GetPosition();
    const sf::Vector2i pg = field.GetPeggle().GetPosition();
    char expectedState[160];
    std::snprintf(expectedState, sizeof expectedState, "%d,%d,%d,%d,%d,%d,%d,%d,%d,666\r\n", cp.x, cp.y, sp.x, sp.y,
                  pg.x, pg.y, field.GetClientScore(), field.GetServerScore(), field.GetHadBip());
    const std::string state = field.GerarMensagemServidor();
    FUZZ_CHECK(state == expectedState, "state %s, expected %s", state.c_str(), expectedState);
    return 0;
}
