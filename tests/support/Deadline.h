#pragma once

// Waiting in tests: for a condition, with a deadline, never for a guessed time.

#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Asks done() again and again, `poll` apart, until it says yes or the time is
// up. A fuzz target, which waits once per input, asks more often.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit,
             std::chrono::microseconds poll = std::chrono::milliseconds(1)) {
    Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}
