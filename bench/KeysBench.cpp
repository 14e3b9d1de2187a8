// What reading the keys costs a frame. Asking the window (the focus, then each
// of the game's keys) is a round trip to the display server apiece; the game
// asks only when the focus changes and otherwise reads what the window's key
// events left behind.
#include "BenchSupport.h"
#include "screen/Keys.h"
#include "screen/Media.h"

#include <benchmark/benchmark.h>
#include <SFML/Window/Window.hpp>

#include <memory>

namespace {

// One window of the game's size for both benchmarks; null without a display.
sf::Window* TheWindow() {
    static std::unique_ptr<sf::Window> window = []() -> std::unique_ptr<sf::Window> {
        if (!HasDisplay()) return nullptr;
        auto made = std::make_unique<sf::Window>();
        OpenWindow(*made, 800, 600, 32, "Kestrova - Keys", sf::Style::Default, sf::ContextSettings());
        return made;
    }();
    return window.get();
}

// What every frame did before: ask the window.
void KeysAsked(benchmark::State& state) {
    sf::Window* window = TheWindow();
    if (!window) {
        SkipWithoutDisplay(state);
        return;
    }
    KeyWatch watch;
    for (auto _ : state) {
        watch.Ask(*window);
        benchmark::DoNotOptimize(watch.Held());
    }
}

// What a frame does now: take the events that came (here none) and read.
void KeysFromEvents(benchmark::State& state) {
    sf::Window* window = TheWindow();
    if (!window) {
        SkipWithoutDisplay(state);
        return;
    }
    KeyWatch watch;
    watch.Ask(*window);
    WindowEvent event;
    for (auto _ : state) {
        while (NextEvent(*window, event)) watch.Take(event);
        if (watch.NeedsAsking()) watch.Ask(*window);
        benchmark::DoNotOptimize(watch.Held());
    }
}

BENCHMARK(KeysAsked)->Unit(benchmark::kMicrosecond);
// Taking the events is a frame's work anyway; it is counted here all the same.
BENCHMARK(KeysFromEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
