// The server applies whatever text arrives as the client's action. Any bytes
// must give the action a stream reading an int would, or 0, and the client's
// paddle must stay within its rows whatever the action.

#include "FuzzSupport.h"

#include "pieces/ClientPad.h"

#include <sstream>

namespace {

// What "as a stream reads an int" means, asked of a real stream: the game reads
// the action without one, so the stream is the judge of every byte it skips,
// every sign and every overflow.
int StreamReadsInt(const std::string& text)
{
    std::istringstream in(text);
    int value = 0;
    return in >> value ? value : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Field& field = FieldOfRole(1);
    const std::string text = Bytes(data, size);

    field.ProcessarRespostaCliente(text);
    const int expected = StreamReadsInt(text);
    FUZZ_CHECK(field.GetAcaoCliente() == expected, "action %d, a stream reads %d", field.GetAcaoCliente(), expected);
    // The hand-written reader the other targets are checked against must agree too.
    FUZZ_CHECK(ReadIntOr(text, 0) == expected, "reference reader %d, a stream reads %d", ReadIntOr(text, 0),
               expected);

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
