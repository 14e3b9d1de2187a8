#include "game/Console.h"
#include "game/Field.h"
#include "game/GameWindow.h"
#include "screen/Words.h"

#include <cstdlib>
#include <string>

// Each program is this file built with its role: 1 for the server, 0 for the client.
#ifndef KESTROVA_AM_I_SERVER
#error "build with KESTROVA_AM_I_SERVER set to 1 (server) or 0 (client)"
#endif

namespace {
const char* const kTitle = KESTROVA_AM_I_SERVER ? kServidorTitle : kClienteTitle;

// The tests' way to play a game's end many times over: a server started with
// KESTROVA_TEST_START_SCORE=9 starts both scores at 9, so one point ends the
// game. Only 1 to 9 is taken; nothing a player sets up looks at it.
void StartNearTheEnd(Field& field) {
    const char* setting = std::getenv("KESTROVA_TEST_START_SCORE");
    if (!KESTROVA_AM_I_SERVER || !setting) return;
    const std::string text(setting);
    if (text.size() != 1 || text[0] < '1' || text[0] > '9') return;
    field.SetClientScore(text[0] - '0');
    field.SetServerScore(text[0] - '0');
    field.UpdateScoreTexts();
}
}  // namespace

int main(int argc, char** argv) {
    ReachConsole();
    const Launch launch = ReadLaunch(argc, argv);
    const std::string answer = CommandLineAnswer(KESTROVA_AM_I_SERVER, launch);
    if (!answer.empty()) {
        PrintDiagnostic(answer);
        return 0;
    }
    GameWindow window(kTitle);
    Field field(window, KESTROVA_AM_I_SERVER);
    StartNearTheEnd(field);
    const int status = field.Run(launch);
    window.Get().close();
    return status;
}
