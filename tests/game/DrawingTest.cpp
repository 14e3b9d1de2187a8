// The game draws its cells in batches; these tests hold each batch to the
// picture of the plain way, every cell as two rectangles (DrawRect), pixel
// for pixel. They render offscreen but still need a display for the renderer.
#include "game/Field.h"
#include "pieces/ClientPad.h"
#include "pieces/Peggle.h"
#include "pieces/ServerPad.h"
#include "screen/Cells.h"
#include "screen/Media.h"
#include "support/HitSounds.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using V = sf::Vector2i;

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;

// The number of pixels that differ, and where the first one is.
std::string Differences(const sf::Image& expected, const sf::Image& actual) {
    if (expected.getSize() != actual.getSize()) return "sizes differ";
    unsigned count = 0;
    std::ostringstream first;
    for (unsigned y = 0; y < expected.getSize().y; ++y) {
        for (unsigned x = 0; x < expected.getSize().x; ++x) {
            const sf::Color e = PixelAt(expected, x, y);
            const sf::Color a = PixelAt(actual, x, y);
            if (e == a) continue;
            if (count++ == 0)
                first << " first at (" << x << ", " << y << "): expected " << int(e.r) << "," << int(e.g) << ","
                      << int(e.b) << "," << int(e.a) << " got " << int(a.r) << "," << int(a.g) << "," << int(a.b) << ","
                      << int(a.a);
        }
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ;" + first.str();
}

// The 6 x 6 inset of a grid cell, the way the picture shows it.
bool CellIs(const sf::Image& image, int column, int row, sf::Color color) {
    const unsigned left = static_cast<unsigned>(column) * 8;
    const unsigned top = static_cast<unsigned>(row) * 8;
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            const bool inset = x >= 1 && x <= 6 && y >= 1 && y <= 6;
            if (PixelAt(image, left + x, top + y) != (inset ? color : sf::Color::Black)) return false;
        }
    }
    return true;
}

unsigned WhitePixels(const sf::Image& image, unsigned left, unsigned top, unsigned right, unsigned bottom) {
    unsigned count = 0;
    for (unsigned y = top; y < bottom; ++y)
        for (unsigned x = left; x < right; ++x) {
            const sf::Color c = PixelAt(image, x, y);
            if (c.r > 128 && c.g > 128 && c.b > 128) ++count;
        }
    return count;
}

class Drawing : public testing::Test {
protected:
    void SetUp() override {
        // Checked before any texture exists: without a display the renderer aborts.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs a display for the renderer (DISPLAY is not set)";
        _texture = std::make_unique<sf::RenderTexture>();
        ASSERT_TRUE(SizeRenderTexture(*_texture, kWidth, kHeight));
    }

    sf::RenderTarget& Target() { return *_texture; }

    sf::Image Render(const std::function<void()>& draw) {
        draw();
        _texture->display();
        return _texture->getTexture().copyToImage();
    }

    std::unique_ptr<sf::RenderTexture> _texture;
};

struct FieldCase {
    const char* name;
    V clientPad;
    V serverPad;
    V ball;
    int clientScore;
    int serverScore;
    bool initial;  // the bare field of the waiting screens: no pieces
};

const FieldCase kFields[] = {
    {"start_of_play", V(2, 32), V(97, 32), V(50, 37), 0, 0, false},
    {"mid_game", V(2, 20), V(97, 50), V(61, 18), 3, 7, false},
    {"paddles_at_the_walls", V(2, 1), V(97, 62), V(3, 73), 9, 10, false},
    {"ball_beside_a_paddle_top_row", V(2, 1), V(97, 32), V(3, 1), 1, 0, false},
    {"ball_over_the_border", V(2, 40), V(97, 40), V(0, 45), 4, 4, false},
    {"ball_in_a_corner", V(2, 40), V(97, 40), V(99, 74), 2, 5, false},
    {"ball_on_a_paddle_cell", V(2, 40), V(97, 40), V(97, 45), 6, 1, false},
    // A peer's state may put anything anywhere.
    {"paddle_over_the_border", V(0, 70), V(99, -5), V(-2, 20), 10, -3, false},
    {"pieces_off_the_grid", V(-30, 20), V(500, 20), V(2147483647, -2147483647), 0, 9, false},
    {"bare_field", V(2, 32), V(97, 32), V(50, 37), 5, 8, true},
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

// Every cell as DrawRect paints it, in the order they were added.
void DrawEachCell(const CellBatch& cells, sf::RenderTarget& target) {
    for (const CellBatch::Cell& cell : cells.GetCells()) DrawRect(cell.x, cell.y, cell.color, target);
}

// The frame the field should draw, the plain way: clear, the border, the
// pieces unless it is the bare field, each cell as two rectangles, then the
// score texts (the general message is empty during play) when there is a font.
void DrawPlainFrame(Field& field, bool initial, sf::RenderTarget& target, bool texts = true) {
    CellBatch cells;
    AddBorder(cells);
    if (!initial) {
        field.GetMatch().GetClientPad().Draw(cells);
        field.GetMatch().GetServerPad().Draw(cells);
        field.GetMatch().GetPeggle().Draw(cells);
    }
    target.clear(sf::Color::Black);
    DrawEachCell(cells, target);
    if (!texts) return;
    target.draw(field.GetClientScoreText());
    target.draw(field.GetServerScoreText());
}

class DrawingFields : public Drawing, public testing::WithParamInterface<FieldCase> {};

TEST_P(DrawingFields, FrameIsPixelIdenticalToRectangles) {
    const FieldCase& c = GetParam();
    Field field(Target(), 1);
    field.SetHitSound(HitSounds::Record);
    field.SetPosition_CP(c.clientPad);
    field.SetPosition_SP(c.serverPad);
    field.SetPosition_PG(c.ball);
    field.SetClientScore(c.clientScore);
    field.SetServerScore(c.serverScore);
    field.UpdateScoreTexts();
    ASSERT_EQ("", field.GetMensagemGeral());

    const sf::Image rectangles = Render([&] { DrawPlainFrame(field, c.initial, Target()); });
    const sf::Image batched = Render([&] { c.initial ? field.InitialDraw() : field.Draw(); });

    EXPECT_EQ("", Differences(rectangles, batched));

    // Not two empty pictures: the border, the scores and the pieces are there.
    EXPECT_TRUE(CellIs(batched, 40, 0, sf::Color::Red));
    EXPECT_TRUE(CellIs(batched, 0, 60, sf::Color::Red));
    EXPECT_TRUE(CellIs(batched, 99, 30, sf::Color::Red));
    EXPECT_TRUE(CellIs(batched, 60, 74, sf::Color::Red));
    EXPECT_EQ(sf::Color::Black, PixelAt(batched, 400, 300));
    EXPECT_GT(WhitePixels(batched, 12, 10, 200, 48), 20u) << "client score";
    EXPECT_GT(WhitePixels(batched, 716, 10, 792, 48), 20u) << "server score";
    if (c.initial) return;
    auto onGrid = [](V cell) { return cell.x >= 0 && cell.x < kColumns && cell.y >= 0 && cell.y < kRows; };
    const V padTop = c.clientPad;
    if (onGrid(padTop) && onGrid(padTop + V(0, 11))) {
        EXPECT_TRUE(CellIs(batched, padTop.x, padTop.y + 5, sf::Color::Cyan));
    }
    if (onGrid(c.ball)) {
        EXPECT_TRUE(CellIs(batched, c.ball.x, c.ball.y, sf::Color::Yellow)) << "drawn last, on top";
    }
    // A paddle within the border is its 12 cells and no more; the ball may cover
    // one, and the scores' texts cover the top rows 1 to 5 beside them.
    const struct {
        V top;
        sf::Color colour;
    } pads[] = {{c.clientPad, sf::Color::Cyan}, {c.serverPad, sf::Color::Green}};
    for (const auto& pad : pads) {
        if (pad.top.x < 1 || pad.top.x > kColumns - 2 || pad.top.y < 1 || pad.top.y + 11 > kRows - 2) continue;
        for (int row = std::max(pad.top.y, 6); row <= pad.top.y + 12; ++row) {
            const bool below = row == pad.top.y + 12;
            sf::Color expected = below ? sf::Color::Black : pad.colour;
            if (below && row == kRows - 1) expected = sf::Color::Red;
            if (V(pad.top.x, row) == c.ball) expected = sf::Color::Yellow;
            EXPECT_TRUE(CellIs(batched, pad.top.x, row, expected))
                << "paddle at column " << pad.top.x << ", row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DrawingFields, testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Batches the field never makes but a batch must still draw right: runs that
// change colour or direction, cells added out of order.
struct Cell {
    float x;
    float y;
    sf::Color color;
};

struct BatchCase {
    const char* name;
    std::vector<Cell> cells;
};

const BatchCase kBatches[] = {
    {"one_cell", {{10, 10, sf::Color::Red}}},
    {"row_changing_colour",
     {{10, 10, sf::Color::Red}, {11, 10, sf::Color::Red}, {12, 10, sf::Color::Cyan}, {13, 10, sf::Color::Cyan}}},
    {"row_then_column_from_its_end",
     {{10, 10, sf::Color::Red}, {11, 10, sf::Color::Red}, {11, 11, sf::Color::Red}, {11, 12, sf::Color::Red}}},
    {"right_to_left_and_upwards",
     {{12, 10, sf::Color::Green},
      {11, 10, sf::Color::Green},
      {10, 10, sf::Color::Green},
      {5, 9, sf::Color::Green},
      {5, 8, sf::Color::Green}}},
    {"later_cell_covers_a_run",
     {{10, 10, sf::Color::Red}, {11, 10, sf::Color::Red}, {12, 10, sf::Color::Red}, {11, 10, sf::Color::Yellow}}},
    {"same_cell_twice_in_a_row", {{20, 20, sf::Color::Red}, {20, 20, sf::Color::Red}, {21, 20, sf::Color::Red}}},
    {"half_off_the_picture",
     {{98, 5, sf::Color::Blue},
      {99, 5, sf::Color::Blue},
      {100, 5, sf::Color::Blue},
      {-1, 74, sf::Color::Blue},
      {0, 74, sf::Color::Blue}}},
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawingBatches : public Drawing, public testing::WithParamInterface<BatchCase> {};

TEST_P(DrawingBatches, RunsGiveThePixelsOfEveryCellDrawnAlone) {
    CellBatch batch;
    for (const Cell& cell : GetParam().cells) batch.Add(cell.x, cell.y, cell.color);
    const sf::Image each = Render([&] {
        Target().clear(sf::Color::Black);
        DrawEachCell(batch, Target());
    });
    const sf::Image runs = Render([&] {
        Target().clear(sf::Color::Black);
        batch.DrawBatched(Target());
    });
    EXPECT_EQ("", Differences(each, runs));

    const Cell& first = GetParam().cells.front();
    EXPECT_NE(sf::Color::Black,
              PixelAt(each, static_cast<unsigned>(first.x * 8 + 3), static_cast<unsigned>(first.y * 8 + 3)))
        << "the first cell shows";
}

INSTANTIATE_TEST_SUITE_P(Table, DrawingBatches, testing::ValuesIn(kBatches),
                         [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// Without y2k.ttf the texts have an empty font and show nothing: the frame is
// the cells alone, whole, and drawing it must not stop the program.
TEST_F(Drawing, WithoutTheFontTheFieldIsStillDrawn) {
    TempFolder folder("kestrova-test");  // no assets here
    testing::internal::CaptureStdout();
    Field field(Target(), 1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("Nao foi possivel carregar fonte y2k.ttf\n\n")) << said;
    field.SetHitSound(HitSounds::Record);
    field.SetClientScore(3);
    field.SetServerScore(10);
    field.UpdateScoreTexts();

    const sf::Image rectangles = Render([&] { DrawPlainFrame(field, false, Target(), false); });
    const sf::Image drawn = Render([&] { field.Draw(); });
    EXPECT_EQ(0u, WhitePixels(drawn, 0, 0, kWidth, kHeight)) << "no text shows";
    EXPECT_EQ("", Differences(rectangles, drawn));
    EXPECT_TRUE(CellIs(drawn, 40, 0, sf::Color::Red));
    EXPECT_TRUE(CellIs(drawn, 2, 37, sf::Color::Cyan));
    EXPECT_TRUE(CellIs(drawn, 97, 37, sf::Color::Green));
    EXPECT_TRUE(CellIs(drawn, 50, 37, sf::Color::Yellow));
}

}  // namespace
