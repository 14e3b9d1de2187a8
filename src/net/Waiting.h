#pragma once

#include <functional>

// A program with a window must never stop answering it: the desktop calls a
// window that ignores it for a few seconds hung. So where the network makes
// the game wait (for a client, a connect, the client's action), it waits in
// short slices and calls this between them to handle the window. False means
// the player has left: the wait gives up at once.
using KeepWaiting = std::function<bool()>;

// Short enough that the window answers well within a second.
constexpr int kWaitSliceMilliseconds = 50;
