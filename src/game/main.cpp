#include "game/Console.h"
#include "game/Field.h"
#include "game/GameWindow.h"

// Each program is this file built with its role: 1 for the server, 0 for the client.
#ifndef KESTROVA_AM_I_SERVER
#error "build with KESTROVA_AM_I_SERVER set to 1 (server) or 0 (client)"
#endif

namespace {
const char* const kTitle = KESTROVA_AM_I_SERVER ? "Kestrova - Servidor" : "Kestrova - Cliente";
}  // namespace

int main(int argc, char** argv) {
    ReachConsole();
    GameWindow window(kTitle);
    Field field(window, KESTROVA_AM_I_SERVER);
    field.SetLaunch(ReadLaunch(argc, argv));
    const int status = field.Run();
    window.Get().close();
    return status;
}
