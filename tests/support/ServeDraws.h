#pragma once

#include "pieces/Peggle.h"

#include <initializer_list>
#include <vector>

// Hands the ball's serve the numbers a test chose instead of clock-seeded ones,
// and counts the seedings, so each serve can be reached on purpose.
struct ServeDraws {
    static std::vector<int>& Pending() {
        static std::vector<int> pending;
        return pending;
    }
    static int& Seeds() {
        static int seeds = 0;
        return seeds;
    }
    static void Seed() { ++Seeds(); }
    // Runs dry as 0, which a test sees as a serve it did not ask for.
    static int Draw() {
        std::vector<int>& pending = Pending();
        if (pending.empty()) return 0;
        const int value = pending.front();
        pending.erase(pending.begin());
        return value;
    }
    // The random source to hand the ball: it draws what Next gave.
    static ServeRandom Source() { return ServeRandom{Seed, Draw}; }
    // The next serves draw these numbers, in order.
    static void Next(std::initializer_list<int> draws) {
        Pending().assign(draws);
        Seeds() = 0;
    }
};
