/*
 * Plays game after game on a headless field in role 1 and checks ranges, velocities, scores and
 * the hit flag after each frame. Every pass chooses the server's keys, hands over a client action,
 * runs Update and then inspects the result. The keys object is shared by all the fields, while a
 * finished game's field is replaced by a new one. Totals of hits, points and games are kept across
 * the fields and compared with minimums at the end.
 */
#include "FieldFixture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using V = sf::Vector2i;

// Drives server-role fields through many whole games with random keys and
// random client actions, checking the invariants of play after every frame.
TEST(RandomPlay, InvariantsHoldForTensOfThousandsOfFrames) {
    // The fixed seed makes a failing frame repeatable. The generator's sequence is set by the C++
    // standard and the choices use plain remainders, so they do not depend on a library's
    // distributions.
    std::mt19937 random(20261215);
    HeadlessTarget target;
    HeldKeys keys;
    int hits = 0;
    int points = 0;
    int games = 0;

    // Captures target and keys by reference, so both must outlive every field made here.
    auto newField = [&] {
        auto field = std::make_unique<Field>(target, 1);
        field->SetKeySource(&keys);
        field->GetPeggle().SetHitSoundPlayer(HitSounds::Record);
        return field;
    };
    std::unique_ptr<Field> field = newField();

    for (int frame = 0; frame < 100000; ++frame) {
        // Players that mostly chase the ball, so rallies and hits happen, with random keys between.
        const int ballRow = field->GetPeggle().GetPosition().y;
        // Five rows below the pad's position is taken as its middle. Rows grow downwards: with the
        // pad at 32 the middle is 37, and a ball at row 30 calls for up.
        const int serverMiddle = field->GetServerPad().GetPosition().y + 5;
        const int clientMiddle = field->GetClientPad().GetPosition().y + 5;
        if (random() % 10 < 5) {
            keys.up = ballRow < serverMiddle;
            keys.down = ballRow > serverMiddle;
        } else {
            keys.up = random() % 2 == 0;
            keys.down = random() % 2 == 0;
        }
        keys.space = random() % 4 == 0;
        // The empty text and 2 are mixed in with the three actions the client sends, so the
        // invariants must hold for those as well.
        const char* actions[] = {"1\r\n", "-1\r\n", "0\r\n", "", "2\r\n"};
        if (random() % 10 < 5)
            field->ProcessarRespostaCliente(ballRow < clientMiddle   ? "1\r\n"
                                            : ballRow > clientMiddle ? "-1\r\n"
                                                                     : "0\r\n");
        else
            field->ProcessarRespostaCliente(actions[random() % 5]);
        // Taken before Update, so that the difference afterwards is the points scored in this
        // frame alone.
        const int scoreBefore = field->GetClientScore() + field->GetServerScore();

        field->Update();

        Peggle& ball = field->GetPeggle();
        const V pos = ball.GetPosition();
        const V vel = ball.GetVelocity();
        SCOPED_TRACE(testing::Message() << "frame " << frame << " ball " << pos.x << "," << pos.y << " vel " << vel.x
                                        << "," << vel.y);
        // The columns reach beyond the pads at 2 and 97 because a ball that got past one is still
        // seen on its way out, while the rows stay within 1 to 73.
        ASSERT_GE(pos.y, 1);
        ASSERT_LE(pos.y, 73);
        ASSERT_GE(pos.x, -2);
        ASSERT_LE(pos.x, 101);
        for (int padRow : {field->GetClientPad().GetPosition().y, field->GetServerPad().GetPosition().y}) {
            ASSERT_GE(padRow, 1);
            ASSERT_LE(padRow, 62);
        }
        ASSERT_LE(field->GetClientScore(), 10);
        ASSERT_LE(field->GetServerScore(), 10);
        // A moving ball covers exactly two columns a frame in either direction; one that is not
        // moving must have no leftover velocity in either coordinate.
        if (ball.IsMoving()) {
            ASSERT_EQ(std::abs(vel.x), 2);
            ASSERT_LE(std::abs(vel.y), 2);
        } else {
            ASSERT_EQ(vel, V(0, 0));
        }
        // On the frame of a hit the velocity already points away from the pad: columns 3 to 5 with
        // a positive x beside the left one, 94 to 96 with a negative x beside the right one.
        if (field->GetHadBip() == 1) {
            ++hits;
            const bool besideLeft = pos.x >= 3 && pos.x <= 5 && vel.x > 0;
            const bool besideRight = pos.x >= 94 && pos.x <= 96 && vel.x < 0;
            ASSERT_TRUE(besideLeft || besideRight);
        } else {
            ASSERT_EQ(field->GetHadBip(), 0);
        }
        points += field->GetClientScore() + field->GetServerScore() - scoreBefore;

        // A game may stop only with a score of 10. The replacement comes last in the pass because
        // ball refers into the old field, which is destroyed here, and the frame's points must be
        // counted before the scores start again.
        if (!field->IsGameRunning()) {
            ASSERT_TRUE(field->GetClientScore() == 10 || field->GetServerScore() == 10);
            ++games;
            field = newField();
        }
    }
    // The run must have exercised the rules, not just idled.
    std::printf("%d hits, %d points, %d games\n", hits, points, games);
    EXPECT_GT(hits, 200);
    EXPECT_GT(points, 50);
    EXPECT_GT(games, 3);
}

}  // namespace
