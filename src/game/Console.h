#pragma once

// The programs are windowed (on Windows no console opens beside the game),
// yet their diagnostic lines must reach whoever started them: a pipe or file
// given as standard output, or the console they were started from.
void ReachConsole();
