#pragma once

#include "net/Waiting.h"

#include <string>

// How the game keeps a notice before the run ends on it: it stays on screen
// for 5 s so the player can read it, the window tended meanwhile
// (keepWaiting), and the pause ends early when the player leaves. Tests hand
// in their own, like the ball's hit sound, and may also follow each general
// message as it is set.
struct NoticeSeam {
    void (*shown)(const std::string& notice);  // may be null
    void (*pause)(const KeepWaiting& keepWaiting);
};
NoticeSeam GameNotices();
