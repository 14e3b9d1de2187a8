#pragma once

#include <string>

// The client's actions as the server takes them: one a frame. When the
// network holds the client's messages back and lets them through together
// (jitter wider than a frame, a lost segment sent again), one read brings
// several; the first move (1 or -1) among them is taken now and one more move
// is kept for the next frame, so a tap is not lost and the server stays at
// most one frame behind. Zeros and any further moves are dropped. A read of
// one message gives that message's number, as ParseActionMessage reads it.
class ActionQueue {
public:
    // The action for this frame, from the text this frame's read brought.
    int Take(const std::string& text);

private:
    int _kept = 0;  // the move kept for the next frame, or 0
};
