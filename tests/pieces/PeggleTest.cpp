#include "pieces/Peggle.h"
#include "support/HitSounds.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PeggleTest : public testing::Test {
protected:
    PeggleTest() : ball(sf::Vector2i(50, 37)) {
        HitSounds::Count() = 0;
        ball.SetHitSoundPlayer(HitSounds::Record);
    }

    // Serves, then fixes the direction so the steps are predictable.
    void Serve(sf::Vector2i vel) {
        ball.Start();
        ball.SetVelocity(vel);
    }

    Peggle ball;
};

TEST_F(PeggleTest, FirstServeMovesOnOddStepsUntil25StepsAreSkipped) {
    Serve(sf::Vector2i(2, 0));
    int x = 50;
    for (int step = 1; step <= 50; ++step) {
        ball.Update();
        if (step % 2 == 1) x += 2;
        ASSERT_EQ(ball.GetPosition().x, x) << "step " << step;
    }
    EXPECT_EQ(ball.GetWarmUpDelay(), 0);
    for (int step = 51; step <= 55; ++step) {
        ball.Update();
        x += 2;
        ASSERT_EQ(ball.GetPosition().x, x) << "step " << step;
    }
    EXPECT_EQ(ball.GetLoopCounter(), 50);
}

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
};

class PeggleWalls : public PeggleTest, public testing::WithParamInterface<WallCase> {};

TEST_P(PeggleWalls, StaysWithinRows1To73) {
    const WallCase& c = GetParam();
    ball.SetPosition(sf::Vector2i(40, c.row));
    ball.SetVelocity(sf::Vector2i(2, c.vy));
    for (int i = 0; i < c.steps; ++i) ball.Update();
    EXPECT_EQ(ball.GetPosition(), sf::Vector2i(40 + 2 * c.steps, c.expectedRow));
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(2, c.expectedVy));
    EXPECT_EQ(HitSounds::Count(), c.expectedSounds);
}

INSTANTIATE_TEST_SUITE_P(Table, PeggleWalls, testing::ValuesIn(kWalls),
                         [](const testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

TEST_F(PeggleTest, EveryReflectionPlaysOneHitSound) {
    ball.SetVelocity(sf::Vector2i(2, 1));
    ball.ReflectH();
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(-2, 1));
    ball.ReflectV();
    EXPECT_EQ(ball.GetVelocity(), sf::Vector2i(-2, -1));
    ball.PlayHitSound();
    EXPECT_EQ(HitSounds::Count(), 3);
}

TEST_F(PeggleTest, ServeIsNeverHorizontalAndAlwaysTwoColumnsAStep) {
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

}  // namespace
