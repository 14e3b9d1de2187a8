#include "game/Console.h"

#include <windows.h>

#include <cstdio>

// A windowed program gets no console of its own. Its standard output is
// already set when it was given a pipe or a file; started from a console
// without one, it writes into that console.
void ReachConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) std::freopen("CONOUT$", "w", stdout);
}
