#include "BenchSupport.h"
#include "CellWays.h"
#include "pieces/ClientPad.h"
#include "pieces/ServerPad.h"
#include "screen/Cells.h"
#include "screen/Media.h"

#include <benchmark/benchmark.h>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/OpenGL.hpp>

#include <memory>

namespace {

// One texture of the window's size for every frame benchmark; null without a
// display, since the renderer needs one even offscreen.
sf::RenderTexture* Target() {
    static std::unique_ptr<sf::RenderTexture> texture = []() -> std::unique_ptr<sf::RenderTexture> {
        if (!HasDisplay()) return nullptr;
        auto made = std::make_unique<sf::RenderTexture>();
        if (!SizeRenderTexture(*made, 800, 600)) return nullptr;
        return made;
    }();
    return texture.get();
}

// The cells of the mid-game frame in the field's own order: the border, then
// the paddles and the ball, which add themselves.
void CollectCells(Field& field, CellBatch& cells) {
    AddBorder(cells);
    field.GetMatch().GetClientPad().Draw(cells);
    field.GetMatch().GetServerPad().Draw(cells);
    field.GetMatch().GetPeggle().Draw(cells);
}

enum class Way { Rectangles, Quads, Runs };

// A whole frame as Field::Draw makes it, with the cells drawn one of three
// ways: clear, cells, the score texts. glFinish waits until the software
// renderer has painted every pixel, or the time would only be that of queueing
// the commands; its helper threads do much of the work, so the CPU column
// counts the whole process.
void Frame(benchmark::State& state, Way way) {
    sf::RenderTexture* target = Target();
    if (!target) {
        SkipWithoutDisplay(state);
        return;
    }
    Field field(*target, 1);
    SetUpRally(field);
    CellBatch cells;
    CollectCells(field, cells);
    CellSquares squares;
    for (auto _ : state) {
        target->clear(sf::Color::Black);
        switch (way) {
            case Way::Rectangles: DrawEachCell(cells, *target); break;
            case Way::Quads: squares.Draw(cells, *target); break;
            case Way::Runs: cells.DrawBatched(*target); break;
        }
        target->draw(field.GetClientScoreText());
        target->draw(field.GetServerScoreText());
        target->display();
        glFinish();
    }
}

// (a) every cell as two RectangleShapes: 750 draw calls.
BENCHMARK_CAPTURE(Frame, Rectangles, Way::Rectangles)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
// (b) the same 1500 squares in one vertex array: one draw call.
BENCHMARK_CAPTURE(Frame, Quads, Way::Quads)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// (c) what the game draws: each run of cells one textured rectangle, seven in
// all, one draw call.
BENCHMARK_CAPTURE(Frame, Runs, Way::Runs)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
