#pragma once

#include "game/Field.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The window and the renderer need a display, even offscreen.
inline bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Without a display a drawing benchmark is skipped with the reason, not failed.
inline void SkipWithoutDisplay(benchmark::State& state) {
    state.SkipWithError("needs a display: set DISPLAY (e.g. run under xvfb-run)");
}

// The timings are of the game's own work, not of the speaker.
inline void SilentHit() {}

// The field as it looks mid-game: paddles away from their start, the ball in
// flight, both scores on the board.
inline void SetUpRally(Field& field) {
    field.SetHitSound(SilentHit);
    field.SetPosition_CP(sf::Vector2i(2, 20));
    field.SetPosition_SP(sf::Vector2i(97, 50));
    field.SetPosition_PG(sf::Vector2i(61, 18));
    field.SetClientScore(3);
    field.SetServerScore(7);
    field.UpdateScoreTexts();
}
