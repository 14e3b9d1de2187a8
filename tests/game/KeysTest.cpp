// The keys a frame sees, followed through the window's events and asked of the
// window only when the focus comes or goes.
#include "game/Keys.h"

#include <gtest/gtest.h>
#include <SFML/Window/Event.hpp>

#include <string>
#include <vector>

namespace {

// One thing that happens to the watch: a window event, or the window's answer
// when it is asked.
struct Step {
    // Passed to KeyWatch::Take when isAnswer is false; a step that is an answer leaves it zeroed
    // and unread.
    sf::Event event;
    bool isAnswer;
    // Read together with now, and only in an answer. Keys reported with focused false must not
    // count, which is why the table pairs false with kUp.
    bool focused;
    HeldKeys now;
};

// Step{} zeroes everything, so isAnswer stays false and the step goes to Take. The key code is
// written only for the two key events because sf::Event keeps its per-type data in a union: for a
// Resized event the same bytes belong to the size.
Step Event(sf::Event::EventType type, sf::Keyboard::Key code = sf::Keyboard::Unknown) {
    Step step{};
    step.event.type = type;
    if (type == sf::Event::KeyPressed || type == sf::Event::KeyReleased) step.event.key.code = code;
    return step;
}

Step Press(sf::Keyboard::Key code) {
    return Event(sf::Event::KeyPressed, code);
}

Step Release(sf::Keyboard::Key code) {
    return Event(sf::Event::KeyReleased, code);
}

Step Gained() {
    return Event(sf::Event::GainedFocus);
}

Step Lost() {
    return Event(sf::Event::LostFocus);
}

HeldKeys Keys(bool up, bool down, bool space) {
    HeldKeys keys;
    keys.up = up;
    keys.down = down;
    keys.space = space;
    return keys;
}

// These two constants stand above the table because it copies them: objects in one source file are
// initialised from top to bottom, so a table placed earlier would copy keys not yet set.
const HeldKeys kNone = Keys(false, false, false);
const HeldKeys kUp = Keys(true, false, false);

// Builds the window's reply to being asked. With now left out the reply says that no game key is
// down, so Answer(true) is the plain start from which later presses are followed.
Step Answer(bool focused, HeldKeys now = kNone) {
    Step step{};
    step.isAnswer = true;
    step.focused = focused;
    step.now = now;
    return step;
}

// held and needsAsking are what the watch must report after the last step; nothing is compared
// between steps.
struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    HeldKeys held;
    bool needsAsking;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// Losing the focus does not clear the keys by itself: after Answer(true), Press(Up), Lost() the
// watch still reports Up but wants to be asked, and the next answer settles it. In
// key_released_elsewhere_does_not_stick, Answer(false) drops Up, Gained() calls for another
// question, and Answer(true) reports no keys, so Up stays released. An answer replaces whatever
// was followed before it: in the last case Up was pressed, the answer names only Down, and only
// Down counts.
const KeyCase kCases[] = {
    {"nothing_counts_before_the_window_is_asked", {}, kNone, true},
    {"asked_at_the_start_a_held_key_counts", {Answer(true, kUp)}, kUp, false},
    {"every_game_key_from_the_answer", {Answer(true, Keys(true, true, true))}, Keys(true, true, true), false},
    {"a_press_counts", {Answer(true), Press(sf::Keyboard::Down)}, Keys(false, true, false), false},
    {"a_release_ends_it", {Answer(true), Press(sf::Keyboard::Up), Release(sf::Keyboard::Up)}, kNone, false},
    {"keys_held_together",
     {Answer(true), Press(sf::Keyboard::Up), Press(sf::Keyboard::Space), Press(sf::Keyboard::Down),
      Release(sf::Keyboard::Space)},
     Keys(true, true, false),
     false},
    {"repeated_presses_of_a_held_key",
     {Answer(true), Press(sf::Keyboard::Up), Press(sf::Keyboard::Up), Press(sf::Keyboard::Up)},
     kUp,
     false},
    {"a_release_without_its_press", {Answer(true), Release(sf::Keyboard::Up)}, kNone, false},
    {"other_keys_and_events_change_nothing",
     {Answer(true, kUp), Press(sf::Keyboard::Left), Release(sf::Keyboard::A), Press(sf::Keyboard::Escape),
      Event(sf::Event::MouseMoved), Event(sf::Event::Resized), Release(sf::Keyboard::Unknown)},
     kUp,
     false},
    {"losing_the_focus_asks_again", {Answer(true), Press(sf::Keyboard::Up), Lost()}, kUp, true},
    {"gaining_the_focus_asks_again", {Answer(false), Gained()}, kNone, true},
    {"without_the_focus_nothing_counts", {Answer(false, kUp)}, kNone, false},
    {"presses_without_the_focus_do_not_count", {Answer(false), Press(sf::Keyboard::Up)}, kNone, false},
    {"key_still_held_after_the_focus_left",
     {Answer(true), Press(sf::Keyboard::Up), Lost(), Answer(false, kUp)},
     kNone,
     false},
    {"key_held_as_the_focus_returns_counts_at_once", {Answer(false), Gained(), Answer(true, kUp)}, kUp, false},
    // Released over another window: the release never reaches this one, and
    // the key must not stay down when the focus comes back.
    {"key_released_elsewhere_does_not_stick",
     {Answer(true), Press(sf::Keyboard::Up), Lost(), Answer(false), Gained(), Answer(true)},
     kNone,
     false},
    // Where the pointer decides, a window may hear of the focus without having it.
    {"focus_event_without_the_focus",
     {Answer(false), Gained(), Answer(false), Press(sf::Keyboard::Down)},
     kNone,
     false},
    {"a_press_before_the_answer_is_overruled_by_it",
     {Answer(false), Gained(), Press(sf::Keyboard::Up), Answer(true, Keys(false, true, false))},
     Keys(false, true, false),
     false},
};

class KeyWatchCases : public testing::TestWithParam<KeyCase> {};

// Each case starts with a new watch, so the empty step list shows its initial state: no keys held
// and an answer needed. The steps must run in order, since the same press counts after
// Answer(true) and is ignored after Answer(false).
TEST_P(KeyWatchCases, HeldKeysAfterTheSteps) {
    KeyWatch watch;
    for (const Step& step : GetParam().steps) {
        if (step.isAnswer)
            watch.Answer(step.focused, step.now);
        else
            watch.Take(step.event);
    }
    // The three keys are compared one by one, so a failure names the key that differs.
    const HeldKeys held = watch.Held();
    EXPECT_EQ(GetParam().held.up, held.up);
    EXPECT_EQ(GetParam().held.down, held.down);
    EXPECT_EQ(GetParam().held.space, held.space);
    EXPECT_EQ(GetParam().needsAsking, watch.NeedsAsking());
}

// GoogleTest needs names that are unique within the suite and made of letters, digits and
// underscores, so a new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, KeyWatchCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
