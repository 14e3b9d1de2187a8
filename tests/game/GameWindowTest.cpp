// The picture keeps its shape in any window: one scale for both directions,
// centred, as large as fits.

#include "game/GameWindow.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* name;
    unsigned width;
    unsigned height;
    Viewport part;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const FitCase kFits[] = {
    // name                        window        left    top     width   height
    {"the_picture_s_own_size",      800,  600,  {0.f,    0.f,    1.f,    1.f}},
    {"twice_as_large",             1600, 1200,  {0.f,    0.f,    1.f,    1.f}},
    {"wide_screen_bars_at_sides",  1920, 1080,  {0.125f, 0.f,    0.75f,  1.f}},
    {"maximized_under_a_title",    1920, 1061,  {0.131597f, 0.f, 0.736806f, 1.f}},
    {"tall_window_bars_above",      800,  800,  {0.f,    0.125f, 1.f,    0.75f}},
    {"smaller_than_the_picture",    400,  600,  {0.f,    0.25f,  1.f,    0.5f}},
    {"no_size_yet",                   0,    0,  {0.f,    0.f,    1.f,    1.f}},
};
// clang-format on

class LetterboxTest : public testing::TestWithParam<FitCase> {};

TEST_P(LetterboxTest, FillsTheLargestCentredPartOfTheSameShape) {
    const FitCase& c = GetParam();
    const Viewport part = LetterboxViewport(c.width, c.height);
    EXPECT_NEAR(part.left, c.part.left, 1e-5);
    EXPECT_NEAR(part.top, c.part.top, 1e-5);
    EXPECT_NEAR(part.width, c.part.width, 1e-5);
    EXPECT_NEAR(part.height, c.part.height, 1e-5);
    if (c.width > 0 && c.height > 0) {
        // Square cells: the part's pixels keep 4:3.
        EXPECT_NEAR(part.width * c.width * 3.f, part.height * c.height * 4.f, 1e-2);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxTest, testing::ValuesIn(kFits),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
