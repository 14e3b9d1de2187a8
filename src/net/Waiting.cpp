/*
 * Splits a long wait into short slices, asking the caller between them whether to go on, so a
 * player can leave without sitting out the whole limit.
 */
#include "net/Waiting.h"

#include <algorithm>
#include <chrono>
#include <thread>

Waited SlicedWait(int limitMilliseconds, const WaitSlice& slice, const KeepWaiting& keepWaiting) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (;;) {
        int milliseconds = kWaitSliceMilliseconds;
        if (limitMilliseconds != kNoLimit) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (waited >= limitMilliseconds) return Waited::TimedOut;
            // The last slice shrinks to what is left: limit 1000, waited 995, gives at most 5.
            milliseconds = std::min<int>(milliseconds, static_cast<int>(limitMilliseconds - waited));
        }
        if (slice(milliseconds)) return Waited::Ready;
        // Asked only after a slice that was not ready, so readiness wins over leaving; an empty
        // keepWaiting never leaves.
        if (keepWaiting && !keepWaiting()) return Waited::Left;
    }
}

bool PauseInSlices(int milliseconds, const KeepWaiting& keepWaiting) {
    // Never reports ready, so the pause ends only by time or by leaving.
    const WaitSlice sleep = [](int slice) {
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        return false;
    };
    return SlicedWait(milliseconds, sleep, keepWaiting) != Waited::Left;
}
