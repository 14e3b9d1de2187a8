/*
 * Each frame picks both players' input from the state the last frame left, steps the match once,
 * then holds the ball, paddles, scores and hit flag to fixed bounds. The first broken bound ends
 * the test, with the frame, ball cell and velocity in the trace. A finished match is replaced at
 * once, while the tallies run on across matches.
 */
#include "game/Match.h"
#include "support/HitSounds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using V = sf::Vector2i;

// Drives server matches through many whole games with random keys and
// random client actions, checking the invariants of play after every frame.
TEST(RandomPlay, InvariantsHoldForTensOfThousandsOfFrames) {
    // The fixed seed repeats the sequence of draws made here, but serves draw from the clock, so
    // two runs can still differ.
    std::mt19937 random(20261215);
    HeldKeys keys;
    int hits = 0;
    int points = 0;
    int games = 0;

    auto newMatch = [] { return std::make_unique<Match>(HitSounds::Record, ClockSeededRandom()); };
    std::unique_ptr<Match> match = newMatch();

    for (int frame = 0; frame < 100000; ++frame) {
        // Players that mostly chase the ball, so rallies and hits happen, with random keys between.
        const int ballRow = match->GetPeggle().GetPosition().y;
        // A paddle's position is its top row: at 32 it covers rows 32 to 43, and this gives 37.
        const int serverMiddle = match->GetServerPad().GetPosition().y + 5;
        const int clientMiddle = match->GetClientPad().GetPosition().y + 5;
        if (random() % 10 < 5) {
            keys.up = ballRow < serverMiddle;
            keys.down = ballRow > serverMiddle;
        } else {
            keys.up = random() % 2 == 0;
            keys.down = random() % 2 == 0;
        }
        keys.space = random() % 4 == 0;
        // Nothing read is no action; 2 is one the paddle ignores.
        const int actions[] = {1, -1, 0, 0, 2};
        if (random() % 10 < 5)
            match->SetAcaoCliente(ballRow < clientMiddle ? 1 : ballRow > clientMiddle ? -1 : 0);
        else
            match->SetAcaoCliente(actions[random() % 5]);
        // Taken before the step, so the difference afterwards counts only this frame's points.
        const int scoreBefore = match->GetClientScore() + match->GetServerScore();

        match->UpdateServer(keys);

        Peggle& ball = match->GetPeggle();
        const V pos = ball.GetPosition();
        const V vel = ball.GetVelocity();
        SCOPED_TRACE(testing::Message() << "frame " << frame << " ball " << pos.x << "," << pos.y << " vel " << vel.x
                                        << "," << vel.y);
        ASSERT_GE(pos.y, 1);
        ASSERT_LE(pos.y, 73);
        // A ball that leaves shows outside for one frame before the point resets it: from column 0
        // it steps to -2, from 99 to 101.
        ASSERT_GE(pos.x, -2);
        ASSERT_LE(pos.x, 101);
        for (int padRow : {match->GetClientPad().GetPosition().y, match->GetServerPad().GetPosition().y}) {
            ASSERT_GE(padRow, 1);
            // Twelve rows from 62 end at 73, the ball's lowest row.
            ASSERT_LE(padRow, 62);
        }
        ASSERT_LE(match->GetClientScore(), 10);
        ASSERT_LE(match->GetServerScore(), 10);
        if (ball.IsMoving()) {
            ASSERT_EQ(std::abs(vel.x), 2);
            ASSERT_LE(std::abs(vel.y), 2);
        } else {
            ASSERT_EQ(vel, V(0, 0));
        }
        if (match->GetHadBip() == 1) {
            ++hits;
            // A hit leaves the ball already heading away: placed in column 3, or reflected from 3
            // and stepped to 5.
            const bool besideLeft = pos.x >= 3 && pos.x <= 5 && vel.x > 0;
            const bool besideRight = pos.x >= 94 && pos.x <= 96 && vel.x < 0;
            ASSERT_TRUE(besideLeft || besideRight);
        } else {
            ASSERT_EQ(match->GetHadBip(), 0);
        }
        points += match->GetClientScore() + match->GetServerScore() - scoreBefore;

        if (match->IsOver()) {
            ASSERT_TRUE(match->GetClientScore() == 10 || match->GetServerScore() == 10);
            ++games;
            match = newMatch();
        }
    }
    // The run must have exercised the rules, not just idled.
    std::printf("%d hits, %d points, %d games\n", hits, points, games);
    EXPECT_GT(hits, 200);
    EXPECT_GT(points, 50);
    EXPECT_GT(games, 3);
}

}  // namespace
