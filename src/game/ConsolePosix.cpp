#include "game/Console.h"

// Standard output is always what the program was started with.
void ReachConsole() {}
