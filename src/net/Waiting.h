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
constexpr int kNoLimit = -1;

enum class Waited { Ready, TimedOut, Left };

// One slice of a wait: waits up to the milliseconds given for what is awaited
// (a socket ready, or nothing at all for a pause); true once it has come.
using WaitSlice = std::function<bool(int milliseconds)>;

// Waits in slices of at most kWaitSliceMilliseconds, at most
// `limitMilliseconds` in all (kNoLimit: for as long as it takes), calling
// keepWaiting (if set) between slices: Left as soon as it says the player has
// left, TimedOut once the limit has passed.
Waited SlicedWait(int limitMilliseconds, const WaitSlice& slice, const KeepWaiting& keepWaiting);

// Sleeps `milliseconds` in slices, handling the window between them, as a
// notice stays on screen; false as soon as the player leaves.
bool PauseInSlices(int milliseconds, const KeepWaiting& keepWaiting);
