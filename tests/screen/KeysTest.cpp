// The keys a frame sees, followed through the window's events and asked of the
// window only when the focus comes or goes.
#include "screen/Keys.h"
#include "screen/Media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One thing that happens to the watch: a window event, or the window's answer
// when it is asked.
struct Step {
    WindowEvent event;
    bool isAnswer;
    bool focused;
    HeldKeys now;
};

using Kind = WindowEvent::Kind;

Step Event(Kind kind, GameKey key = GameKey::Other) {
    Step step{};
    step.event.kind = kind;
    step.event.key = key;
    return step;
}

Step Press(GameKey key) {
    return Event(Kind::KeyPressed, key);
}

Step Release(GameKey key) {
    return Event(Kind::KeyReleased, key);
}

Step Gained() {
    return Event(Kind::FocusGained);
}

Step Lost() {
    return Event(Kind::FocusLost);
}

HeldKeys Keys(bool up, bool down, bool space) {
    HeldKeys keys;
    keys.up = up;
    keys.down = down;
    keys.space = space;
    return keys;
}

const HeldKeys kNone = Keys(false, false, false);
const HeldKeys kUp = Keys(true, false, false);

Step Answer(bool focused, HeldKeys now = kNone) {
    Step step{};
    step.isAnswer = true;
    step.focused = focused;
    step.now = now;
    return step;
}

struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    HeldKeys held;
    bool needsAsking;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

const KeyCase kCases[] = {
    {"nothing_counts_before_the_window_is_asked", {}, kNone, true},
    {"asked_at_the_start_a_held_key_counts", {Answer(true, kUp)}, kUp, false},
    {"every_game_key_from_the_answer", {Answer(true, Keys(true, true, true))}, Keys(true, true, true), false},
    {"a_press_counts", {Answer(true), Press(GameKey::Down)}, Keys(false, true, false), false},
    {"a_release_ends_it", {Answer(true), Press(GameKey::Up), Release(GameKey::Up)}, kNone, false},
    {"keys_held_together",
     {Answer(true), Press(GameKey::Up), Press(GameKey::Space), Press(GameKey::Down), Release(GameKey::Space)},
     Keys(true, true, false),
     false},
    {"repeated_presses_of_a_held_key",
     {Answer(true), Press(GameKey::Up), Press(GameKey::Up), Press(GameKey::Up)},
     kUp,
     false},
    {"a_release_without_its_press", {Answer(true), Release(GameKey::Up)}, kNone, false},
    {"other_keys_and_events_change_nothing",
     {Answer(true, kUp), Press(GameKey::Other), Release(GameKey::Other), Press(GameKey::Escape), Event(Kind::Other),
      Event(Kind::Closed), Release(GameKey::Escape)},
     kUp,
     false},
    {"losing_the_focus_asks_again", {Answer(true), Press(GameKey::Up), Lost()}, kUp, true},
    {"gaining_the_focus_asks_again", {Answer(false), Gained()}, kNone, true},
    {"without_the_focus_nothing_counts", {Answer(false, kUp)}, kNone, false},
    {"presses_without_the_focus_do_not_count", {Answer(false), Press(GameKey::Up)}, kNone, false},
    {"key_still_held_after_the_focus_left",
     {Answer(true), Press(GameKey::Up), Lost(), Answer(false, kUp)},
     kNone,
     false},
    {"key_held_as_the_focus_returns_counts_at_once", {Answer(false), Gained(), Answer(true, kUp)}, kUp, false},
    // Released over another window: the release never reaches this one, and
    // the key must not stay down when the focus comes back.
    {"key_released_elsewhere_does_not_stick",
     {Answer(true), Press(GameKey::Up), Lost(), Answer(false), Gained(), Answer(true)},
     kNone,
     false},
    // Where the pointer decides, a window may hear of the focus without having it.
    {"focus_event_without_the_focus", {Answer(false), Gained(), Answer(false), Press(GameKey::Down)}, kNone, false},
    {"a_press_before_the_answer_is_overruled_by_it",
     {Answer(false), Gained(), Press(GameKey::Up), Answer(true, Keys(false, true, false))},
     Keys(false, true, false),
     false},
};

class KeyWatchCases : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyWatchCases, HeldKeysAfterTheSteps) {
    KeyWatch watch;
    for (const Step& step : GetParam().steps) {
        if (step.isAnswer)
            watch.Answer(step.focused, step.now);
        else
            watch.Take(step.event);
    }
    const HeldKeys held = watch.Held();
    EXPECT_EQ(GetParam().held.up, held.up);
    EXPECT_EQ(GetParam().held.down, held.down);
    EXPECT_EQ(GetParam().held.space, held.space);
    EXPECT_EQ(GetParam().needsAsking, watch.NeedsAsking());
}

INSTANTIATE_TEST_SUITE_P(Table, KeyWatchCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
