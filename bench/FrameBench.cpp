#include "BenchSupport.h"

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/OpenGL.hpp>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// One texture of the window's size for every frame benchmark; null without a
// display, since the renderer needs one even offscreen.
sf::RenderTexture* Target() {
    static sf::RenderTexture* target = []() -> sf::RenderTexture* {
        if (!std::getenv("DISPLAY")) return nullptr;
        static sf::RenderTexture texture;
        if (!texture.create(800, 600)) return nullptr;
        return &texture;
    }();
    return target;
}

// A whole frame as the game draws it: clear, border, paddles, ball, texts.
// glFinish waits until the software renderer has painted every pixel, or the
// time would only be that of queueing the commands; its helper threads do
// much of the work, so the CPU column counts the whole process.
void Frame(benchmark::State& state, bool batched) {
    sf::RenderTexture* target = Target();
    if (!target) {
        state.SkipWithError("needs a display: set DISPLAY (e.g. run under xvfb-run)");
        return;
    }
    Field field(*target, 1);
    SetUpRally(field);
    field.SetBatchedDrawing(batched);
    for (auto _ : state) {
        field.Draw();
        target->display();
        glFinish();
    }
}
// (a) every cell as two RectangleShapes: 750 draw calls.
BENCHMARK_CAPTURE(Frame, Rectangles, false)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// (b) the same quads in one vertex array: one draw call.
BENCHMARK_CAPTURE(Frame, Batched, true)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
