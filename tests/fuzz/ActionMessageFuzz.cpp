// The server applies whatever text arrives as the client's action. Any bytes
// must give the action a stream reading an int would, or 0, and the client's
// paddle must stay within its rows whatever the action.

#include "FuzzSupport.h"

#include "pieces/ClientPad.h"

#include <cctype>
#include <climits>

namespace {

// A stream reading an int, written out by hand: whitespace, an optional sign,
// decimal digits; 0 when there are no digits or the number does not fit.
int ReadAction(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return 0;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return 0;
    }
    value = negative ? -value : value;
    return value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Field& field = FieldOfRole(1);
    const std::string text = Bytes(data, size);

    field.ProcessarRespostaCliente(text);
    const int expected = ReadAction(text);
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
