// The keys a frame sees, followed through the window's events and asked of the
// window only when the focus comes or goes; a key tapped between two frames
// counts in the second.
#include "screen/Keys.h"
#include "screen/Media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One thing that happens to the watch: a window event, the window's answer
// when it is asked, or a frame reading the keys.
struct Step {
    WindowEvent event;
    bool isAnswer;
    bool isFrame;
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

// A frame: reads the keys, and the taps it saw are spent.
Step Frame() {
    Step step{};
    step.isFrame = true;
    return step;
}

const HeldKeys kDown = Keys(false, true, false);
const HeldKeys kSpace = Keys(false, false, true);

struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    HeldKeys held;  // after the last step
    bool needsAsking;
    std::vector<HeldKeys> frames = {};  // what each Frame step read, in order
};

// The keys as a short text, so a failure shows all three at once.
std::string Text(const HeldKeys& keys) {
    std::string text;
    if (keys.up) text += "Up ";
    if (keys.down) text += "Down ";
    if (keys.space) text += "Space ";
    return text.empty() ? "none" : text.substr(0, text.size() - 1);
}

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

const KeyCase kCases[] = {
    {"nothing_counts_before_the_window_is_asked", {}, kNone, true},
    {"asked_at_the_start_a_held_key_counts", {Answer(true, kUp)}, kUp, false},
    {"every_game_key_from_the_answer", {Answer(true, Keys(true, true, true))}, Keys(true, true, true), false},
    {"a_press_counts", {Answer(true), Press(GameKey::Down)}, Keys(false, true, false), false},
    {"a_release_ends_it",
     {Answer(true), Press(GameKey::Up), Frame(), Release(GameKey::Up), Frame()},
     kNone,
     false,
     {kUp, kNone}},
    {"keys_held_together",
     {Answer(true), Press(GameKey::Up), Press(GameKey::Space), Press(GameKey::Down), Frame(), Release(GameKey::Space),
      Frame()},
     Keys(true, true, false),
     false,
     {Keys(true, true, true), Keys(true, true, false)}},
    // A tap quicker than a frame: down and up again between two readings.
    {"a_tap_between_frames_counts_in_the_next_only",
     {Answer(true), Frame(), Press(GameKey::Up), Release(GameKey::Up), Frame(), Frame()},
     kNone,
     false,
     {kNone, kUp, kNone}},
    {"a_tap_of_space_serves",
     {Answer(true), Press(GameKey::Space), Release(GameKey::Space), Frame()},
     kNone,
     false,
     {kSpace}},
    {"a_tap_counts_before_its_frame_reads_it",
     {Answer(true), Press(GameKey::Down), Release(GameKey::Down)},
     kDown,
     false},
    {"taps_in_successive_frames_each_count",
     {Answer(true), Press(GameKey::Down), Release(GameKey::Down), Frame(), Press(GameKey::Down), Release(GameKey::Down),
      Frame(), Frame()},
     kNone,
     false,
     {kDown, kDown, kNone}},
    {"two_taps_in_one_frame_count_once",
     {Answer(true), Press(GameKey::Up), Release(GameKey::Up), Press(GameKey::Up), Release(GameKey::Up), Frame(),
      Frame()},
     kNone,
     false,
     {kUp, kNone}},
    {"a_key_held_across_frames",
     {Answer(true), Press(GameKey::Up), Frame(), Frame(), Frame(), Release(GameKey::Up), Frame()},
     kNone,
     false,
     {kUp, kUp, kUp, kNone}},
    {"held_from_the_answer_across_frames", {Answer(true, kUp), Frame(), Frame()}, kUp, false, {kUp, kUp}},
    {"a_tap_beside_a_held_key",
     {Answer(true, kUp), Press(GameKey::Space), Release(GameKey::Space), Frame(), Frame()},
     kUp,
     false,
     {Keys(true, false, true), kUp}},
    {"a_tap_without_the_focus_counts_nowhere",
     {Answer(false), Press(GameKey::Up), Release(GameKey::Up), Frame(), Gained(), Answer(true), Frame()},
     kNone,
     false,
     {kNone, kNone}},
    {"a_tap_then_the_focus_leaves_before_the_frame",
     {Answer(true), Press(GameKey::Up), Release(GameKey::Up), Lost(), Answer(false), Frame()},
     kNone,
     false,
     {kNone}},
    {"an_answer_overrules_the_taps_before_it",
     {Answer(true), Press(GameKey::Up), Release(GameKey::Up), Answer(true), Frame()},
     kNone,
     false,
     {kNone}},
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
    std::vector<HeldKeys> frames;
    for (const Step& step : GetParam().steps) {
        if (step.isAnswer) {
            watch.Answer(step.focused, step.now);
        } else if (step.isFrame) {
            frames.push_back(watch.Held());
            watch.FrameRead();
        } else {
            watch.Take(step.event);
        }
    }
    EXPECT_EQ(Text(GetParam().held), Text(watch.Held()));
    EXPECT_EQ(GetParam().needsAsking, watch.NeedsAsking());
    std::vector<std::string> seen, expected;
    for (const HeldKeys& keys : frames) seen.push_back(Text(keys));
    for (const HeldKeys& keys : GetParam().frames) expected.push_back(Text(keys));
    EXPECT_EQ(expected, seen) << "the keys each frame read";
}

// Forgetting (the window made anew) lets go of the keys held and tapped.
TEST(KeyWatch, ForgetLetsGoOfHeldAndTappedKeys) {
    KeyWatch watch;
    watch.Answer(true, kUp);
    Step tap = Press(GameKey::Space);
    watch.Take(tap.event);
    watch.Forget();
    EXPECT_TRUE(watch.NeedsAsking());
    watch.Answer(true, kNone);
    EXPECT_EQ(Text(kNone), Text(watch.Held()));
}

INSTANTIATE_TEST_SUITE_P(Table, KeyWatchCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
