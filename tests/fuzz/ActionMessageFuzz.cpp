// The server applies whatever text arrives as the client's action. Any bytes
// must give the action a stream reading an int would, or 0, and the client's
// paddle must stay within its rows whatever the action.

#include "FuzzSupport.h"

#include "pieces/ClientPad.h"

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

    const std::string state = field.GerarMensagemServidor();
    FUZZ_CHECK(state.size() > 6 && state.compare(state.size() - 6, 6, ",666\r\n") == 0, "state %s",
               state.c_str());
    return 0;
}
