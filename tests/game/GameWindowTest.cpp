// The picture keeps its shape in any window: one scale for both directions,
// centred, as large as fits. F11 or Alt+Enter switches to fullscreen and back
// once per press, however long the key is held.

#include "game/GameWindow.h"

#include <gtest/gtest.h>

#include <vector>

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

using Kind = WindowEvent::Kind;

WindowEvent KeyEvent(Kind kind, GameKey key, bool alt = false) {
    WindowEvent event;
    event.kind = kind;
    event.key = key;
    event.alt = alt;
    return event;
}

WindowEvent Press(GameKey key, bool alt = false) {
    return KeyEvent(Kind::KeyPressed, key, alt);
}

WindowEvent Release(GameKey key) {
    return KeyEvent(Kind::KeyReleased, key);
}

WindowEvent FocusLost() {
    WindowEvent event;
    event.kind = Kind::FocusLost;
    return event;
}

struct SwitchCase {
    const char* name;
    std::vector<WindowEvent> events;
    std::vector<int> switches;  // the events, by index, that switch
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

const WindowEvent kF11 = Press(GameKey::F11);
const WindowEvent kAltEnter = Press(GameKey::Enter, true);

const SwitchCase kSwitches[] = {
    {"f11_switches", {kF11}, {0}},
    {"alt_enter_switches", {kAltEnter}, {0}},
    {"enter_alone_does_not", {Press(GameKey::Enter)}, {}},
    {"other_keys_do_not", {Press(GameKey::Up), Press(GameKey::Space), Press(GameKey::Escape, true)}, {}},
    // The keyboard repeats a held key's press, with no release between.
    {"f11_held_switches_once", {kF11, kF11, kF11, kF11}, {0}},
    {"alt_enter_held_switches_once", {kAltEnter, kAltEnter, kAltEnter}, {0}},
    {"each_press_switches", {kF11, Release(GameKey::F11), kF11, Release(GameKey::F11), kF11}, {0, 2, 4}},
    {"held_then_pressed_again", {kF11, kF11, Release(GameKey::F11), kF11, kF11}, {0, 3}},
    {"another_key_s_release_keeps_the_hold", {kF11, Release(GameKey::Up), Release(GameKey::Enter), kF11}, {0}},
    {"alt_enter_then_f11", {kAltEnter, kF11, kAltEnter}, {0, 1, 2}},
    {"enter_held_after_alt_is_let_go", {kAltEnter, Press(GameKey::Enter), kAltEnter}, {0}},
    // Let go over another window, the release is never heard here.
    {"the_focus_leaving_ends_the_hold", {kF11, FocusLost(), kF11}, {0, 2}},
};

class FullscreenKeyTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(FullscreenKeyTest, SwitchesOncePerPress) {
    FullscreenKey key;
    std::vector<int> switches;
    for (size_t i = 0; i < GetParam().events.size(); ++i) {
        if (key.Take(GetParam().events[i])) switches.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(GetParam().switches, switches);
}

INSTANTIATE_TEST_SUITE_P(Keys, FullscreenKeyTest, testing::ValuesIn(kSwitches),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxTest, testing::ValuesIn(kFits),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
