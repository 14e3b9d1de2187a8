// The server applies whatever text arrives as the client's action. Any bytes
// must give the action a stream reading an int would, or 0, and the client's
// paddle must stay within its rows whatever the action.

#include "FuzzSupport.h"

#include "pieces/ClientPad.h"
#include "pieces/ServerPad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Field& field = FieldOfRole(1);
    const std::string text = Bytes(data, size);

    field.ProcessarRespostaCliente(text);
    const int expected = ReadIntOr(text, 0);
    FUZZ_CHECK(field.GetAcaoCliente() == expected, "action %d, expected %d", field.GetAcaoCliente(), expected);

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
