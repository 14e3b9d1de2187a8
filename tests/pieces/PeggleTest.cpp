/*
 * Takes a ball through serves, wall hits and resets, and checks its position, velocity, warm-up
 * state and hit sounds. The fixture places the ball at column 50, row 37, and gives it a function
 * that counts sounds and a source of prepared random numbers, so a test can fix how a serve comes
 * out. Two tables run the wall and serve checks once for each row. The sound count and the
 * prepared numbers live outside the ball, so the fixture's constructor clears them before a test
 * body runs.
 */
#include "pieces/Peggle.h"
#include "support/HitSounds.h"
#include "support/ServeDraws.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// GoogleTest builds a new fixture for each test and each table row, so the ball starts with its
// step counter at 0. The warm-up tests rely on that, since the counter being odd or even decides
// whether a step moves.
class PeggleTest : public testing::Test {
protected:
    PeggleTest() : ball(sf::Vector2i(50, 37), HitSounds::Record, ServeDraws::Source()) {
        HitSounds::Count() = 0;
        ServeDraws::Next({});
    }

    // Serves, then fixes the direction so the steps are predictable.
    void Serve(sf::Vector2i vel) {
        // Start picks a velocity of its own, so SetVelocity has to come after it; the other way
        // round the serve would overwrite the fixed direction.
        ball.Start();
        ball.SetVelocity(vel);
    }

    Peggle ball;
};

TEST_F(PeggleTest, FirstServeMovesOnOddStepsUntil25StepsAreSkipped) {
    Serve(sf::Vector2i(2, 0));
    int x = 50;
    // Even steps are held, and each one uses up one of the 25 skips. Step 50 is the 25th, with the
    // ball at 50 + 25 * 2 = 100.
    for (int step = 1; step <= 50; ++step) {
        ball.Update();
        if (step % 2 == 1) x += 2;
        // ASSERT ends the test at the first wrong step; going on would only repeat the same offset
        // in the later ones.
        ASSERT_EQ(ball.GetPosition().x, x) << "step " << step;
    }
    EXPECT_EQ(ball.GetWarmUpDelay(), 0);
    for (int step = 51; step <= 55; ++step) {
        ball.Update();
        x += 2;
        ASSERT_EQ(ball.GetPosition().x, x) << "step " << step;
    }
    // The counter stops with the warm-up: steps 51 to 55 move the ball without adding to it.
    EXPECT_EQ(ball.GetLoopCounter(), 50);
}

// Reset restores place, velocity and delay but not the counter. The next serve's first step takes
// it from 1 to 2, which is even and held; the second makes it 3 and moves the ball from 50 to 48.
TEST_F(PeggleTest, ResetMidWarmUpKeepsAnOddCounterSoTheNextServeWaitsFirst) {
    Serve(sf::Vector2i(2, 0));
    ball.Update();  // counter 1: moves
    ball.Reset();
    EXPECT_EQ(ball.GetLoopCounter(), 1);
    EXPECT_EQ(ball.GetWarmUpDelay(), 25);
    EXPECT_FALSE(ball.IsMoving());
    EXPECT_EQ(ball.GetPosition(), sf::Vector2i(50, 37));
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(0, 0));

    Serve(sf::Vector2i(-2, 0));
    ball.Update();
    EXPECT_EQ(ball.GetPosition().x, 50) << "first step of this serve stands still";
    ball.Update();
    EXPECT_EQ(ball.GetPosition().x, 48) << "second step moves";
}

// Updates at rest must not count, or idle frames before a serve would change which of its steps
// are held.
TEST_F(PeggleTest, BallAtRestNeverMoves) {
    for (int i = 0; i < 10; ++i) ball.Update();
    EXPECT_EQ(ball.GetPosition(), sf::Vector2i(50, 37));
    EXPECT_EQ(ball.GetLoopCounter(), 0);
}

struct WallCase {
    const char* name;
    int row;
    int vy;
    int steps;
    int expectedRow;
    int expectedVy;
    int expectedSounds;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside WallCase;
// failures then show the case name instead of raw bytes.
void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

// A ball placed by hand is not warming up, so every step moves.
const WallCase kWalls[] = {
    {"down2_from_72_stops_on_73", 72, 2, 1, 73, -2, 1},
    {"down2_from_73_reflects_then_71", 73, 2, 1, 71, -2, 1},
    {"down1_from_73_reflects_then_72", 73, 1, 1, 72, -1, 1},
    {"down1_reaches_73_without_sound", 72, 1, 1, 73, 1, 0},
    {"up1_reaches_row_1", 2, -1, 1, 1, -1, 0},
    {"up1_from_row_1_reflects_to_2", 2, -1, 2, 2, 1, 1},
    {"up2_from_2_stops_on_1_and_turns", 2, -2, 1, 1, 2, 1},
    {"up2_from_3_reaches_1", 3, -2, 1, 1, -2, 0},
    {"up2_from_3_reflects_next_step", 3, -2, 2, 3, 2, 1},
    {"flat_ball_on_row_73_runs_along", 73, 0, 3, 73, 0, 0},
    {"flat_ball_on_row_1_runs_along", 1, 0, 3, 1, 0, 0},
};

class PeggleWalls : public PeggleTest, public testing::WithParamInterface<WallCase> {};

// A ball going down by 2 from row 72 would reach 74, so it ends on 73 with its direction turned
// and one sound. From 73 it turns first and is on 71 within the same step. The column advances by
// 2 in either case.
TEST_P(PeggleWalls, StaysWithinRows1To73) {
    const WallCase& c = GetParam();
    ball.SetPosition(sf::Vector2i(40, c.row));
    ball.SetVelocity(sf::Vector2i(2, c.vy));
    for (int i = 0; i < c.steps; ++i) ball.Update();
    EXPECT_EQ(ball.GetPosition(), sf::Vector2i(40 + 2 * c.steps, c.expectedRow));
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(2, c.expectedVy));
    EXPECT_EQ(HitSounds::Count(), c.expectedSounds);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PeggleWalls, testing::ValuesIn(kWalls),
                         [](const testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

TEST_F(PeggleTest, EveryReflectionPlaysOneHitSound) {
    ball.SetVelocity(sf::Vector2i(2, 1));
    ball.ReflectH();
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(-2, 1));
    ball.ReflectV();
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(-2, -1));
    // The third sound comes from this direct call; the two reflections made the others.
    ball.PlayHitSound();
    EXPECT_EQ(HitSounds::Count(), 3);
}

TEST_F(PeggleTest, ServeIsNeverHorizontalAndAlwaysTwoColumnsAStep) {
    // The C library's numbers as they come, unseeded.
    Peggle ball(sf::Vector2i(50, 37), HitSounds::Record, ServeRandom{[] {}, [] { return std::rand(); }});
    for (int i = 0; i < 20; ++i) {
        ball.Reset();
        ball.Start();
        const sf::Vector2i v = ball.GetVelocity();
        EXPECT_TRUE(ball.IsMoving());
        EXPECT_EQ(std::abs(v.x), 2);
        EXPECT_TRUE(std::abs(v.y) == 1 || std::abs(v.y) == 2) << v.y;
    }
    EXPECT_EQ(HitSounds::Count(), 0);
}

// For example, draws 6, 1, 3 are even, odd, odd: left, down, speed 2, hence (-2, 2).
struct ServeCase {
    const char* name;
    int draws[3];  // the generator's raw numbers, in the order the serve takes them
    sf::Vector2i expectedVel;
};

void PrintTo(const ServeCase& c, std::ostream* os) {
    *os << c.name;
}

// The first number picks left or right, the second up or down, the third the
// vertical speed: odd means right, down and 2. Large and even numbers as well
// as 0 and 1, as the C library's generator gives them.
const ServeCase kServes[] = {
    {"right_down_1", {1, 1, 0}, {2, 1}}, {"right_down_2", {3, 7, 1}, {2, 2}},
    {"right_up_1", {5, 0, 2}, {2, -1}},  {"right_up_2", {2147483647, 4, 9}, {2, -2}},
    {"left_down_1", {0, 9, 4}, {-2, 1}}, {"left_down_2", {6, 1, 3}, {-2, 2}},
    {"left_up_1", {2, 2, 6}, {-2, -1}},  {"left_up_2", {8, 0, 5}, {-2, -2}},
};

class PeggleServes : public PeggleTest, public testing::WithParamInterface<ServeCase> {};

TEST_P(PeggleServes, EachDirectionAndSpeedIsReached) {
    const ServeCase& c = GetParam();
    ServeDraws::Next({c.draws[0], c.draws[1], c.draws[2]});
    ball.Start();
    EXPECT_EQ(ServeDraws::Seeds(), 1);
    EXPECT_TRUE(ServeDraws::Pending().empty()) << "a serve takes three numbers";
    EXPECT_TRUE(ball.IsMoving());
    EXPECT_EQ(ball.GetVelocity(), c.expectedVel);
    // The first step of a first serve moves the ball the whole velocity.
    ball.Update();
    // The counter goes from 0 to 1 here, so the step is not held: (2, -1) leads to (52, 36).
    EXPECT_EQ(ball.GetPosition(), sf::Vector2i(50, 37) + c.expectedVel);
    EXPECT_EQ(HitSounds::Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PeggleServes, testing::ValuesIn(kServes),
                         [](const testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

// The first serve takes 1, 1, 1 and the second 0, 0, 0, so the final (-2, -1) shows that the
// second drew afresh.
TEST_F(PeggleTest, EveryServeSeedsAgain) {
    ServeDraws::Next({1, 1, 1, 0, 0, 0});
    ball.Start();
    ball.Reset();
    ball.Start();
    EXPECT_EQ(ServeDraws::Seeds(), 2);
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(-2, -1));
}

// After a point the next serve warms up again, from a full 25 held steps.
TEST_F(PeggleTest, EveryRallyWarmsUpAfterReset) {
    for (int rally = 1; rally <= 3; ++rally) {
        Serve(sf::Vector2i(2, 0));
        int x = 50;
        // Each rally ends with an even counter, so the next one again moves on its first step.
        // After 60 steps x is 50 + 25 * 2 + 10 * 2 = 120.
        for (int step = 1; step <= 60; ++step) {
            ball.Update();
            if (step % 2 == 1 || step > 50) x += 2;
            ASSERT_EQ(ball.GetPosition().x, x) << "rally " << rally << " step " << step;
        }
        ball.Reset();
        EXPECT_EQ(ball.GetWarmUpDelay(), Peggle::kWarmUpSkips);
        EXPECT_EQ(ball.GetPosition(), sf::Vector2i(50, 37));
    }
}

}  // namespace
