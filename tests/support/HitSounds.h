#pragma once

// Counts the ball's hit sounds instead of playing them.
struct HitSounds {
    static int& Count() {
        static int count = 0;
        return count;
    }
    static void Record() { ++Count(); }
};
