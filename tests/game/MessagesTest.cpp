/*
 * Feeds message texts into a field and checks the pieces, scores and hit count that result, then
 * goes the other way and checks the text built from a field placed by hand. A state text is ten
 * numbers split by commas and ended by \r\n: left paddle x and y, right paddle x and y, ball x and
 * y, client score, server score, hit flag and the check value 666. An action text is a single
 * number, 1, 0 or -1.
 */
#include "FieldFixture.h"

#include <climits>
#include <string>

namespace {

using V = sf::Vector2i;

// The field's messages, as the wire unit builds and reads them, applied to
// the pieces, the scores and the hit sound.

TEST_F(FieldFixture, ActionReadReplacesTheLastOne) {
    field.ProcessarRespostaCliente("-1\r\n0\r\n");
    EXPECT_EQ(match.GetAcaoCliente(), -1);
    field.ProcessarRespostaCliente("up\r\n");  // a stale action must not survive a bad text
    EXPECT_EQ(match.GetAcaoCliente(), 0);
}

// Two moves the network let through together: the paddle takes both, one a frame.
TEST_F(FieldFixture, MoveThatCameWithAnotherMovesThePaddleNextFrame) {
    // The second -1 is used by the second Update even though a 0 has arrived by then: y goes from
    // 32 to 34, one step a frame.
    field.ProcessarRespostaCliente("-1\r\n-1\r\n");
    field.Update();
    field.ProcessarRespostaCliente("0\r\n");
    field.Update();
    EXPECT_EQ(match.GetClientPad().GetPosition(), V(2, 34));
}

// Plays the client, the side that takes state texts.
class StateMessages : public FieldFixture {
protected:
    StateMessages() : FieldFixture(0) {}

    void ExpectStartState() {
        EXPECT_EQ(match.GetClientPad().GetPosition(), V(2, 32));
        EXPECT_EQ(match.GetServerPad().GetPosition(), V(97, 32));
        EXPECT_EQ(Ball().GetPosition(), V(50, 37));
        EXPECT_EQ(match.GetClientScore(), 0);
        EXPECT_EQ(match.GetServerScore(), 0);
        // The count is shared by all fields, so the fixture's constructor zeroes it for each test.
        EXPECT_EQ(HitSounds::Count(), 0);
    }
};

TEST_F(StateMessages, WholeStatePlacesEveryPieceAndPlaysTheHitOnce) {
    field.ProcessarRespostaServidor("3,40,97,30,60,41,2,5,1,666\r\n");
    EXPECT_EQ(match.GetClientPad().GetPosition(), V(3, 40));
    EXPECT_EQ(match.GetServerPad().GetPosition(), V(97, 30));
    EXPECT_EQ(Ball().GetPosition(), V(60, 41));
    EXPECT_EQ(match.GetClientScore(), 2);
    EXPECT_EQ(match.GetServerScore(), 5);
    EXPECT_EQ(HitSounds::Count(), 1);
}

// Two states that came together: the older is applied, the newer lost,
// unless the newer ends the game.
TEST_F(StateMessages, OfTwoStatesTheOlderUnlessTheNewerEndsTheGame) {
    struct Case {
        const char* name;
        const char* text;
        int clientScore, serverScore;
        V ball;
    };
    // The cases run in order on one field, so each starts from the state the last one left. In the
    // cut-off case the newer text already reads 10, but it lacks the check value, so the older 9
    // to 5 stands.
    const Case cases[] = {
        {"mid-game", "3,40,97,30,60,41,2,5,0,666\r\n3,40,97,30,61,42,2,5,0,666\r\n", 2, 5, V(60, 41)},
        {"the newer ends it", "3,40,97,30,98,41,9,5,0,666\r\n2,32,97,32,50,37,10,5,0,666\r\n", 10, 5, V(50, 37)},
        {"the server's 10", "3,40,97,30,1,41,9,9,0,666\r\n2,32,97,32,50,37,9,10,0,666\r\n", 9, 10, V(50, 37)},
        {"the newer cut off", "3,40,97,30,98,41,9,5,0,666\r\n2,32,97,32,50,37,10,5", 9, 5, V(98, 41)},
    };
    for (const Case& c : cases) {
        field.ProcessarRespostaServidor(c.text);
        EXPECT_EQ(match.GetClientScore(), c.clientScore) << c.name;
        EXPECT_EQ(match.GetServerScore(), c.serverScore) << c.name;
        EXPECT_EQ(Ball().GetPosition(), c.ball) << c.name;
    }
}

TEST_F(StateMessages, HitFlagZeroPlaysNothing) {
    field.ProcessarRespostaServidor("3,40,97,30,60,73,2,5,0,666\r\n");
    EXPECT_EQ(Ball().GetPosition(), V(60, 73));
    EXPECT_EQ(HitSounds::Count(), 0);
}

TEST_F(StateMessages, AnyNonZeroHitFlagPlaysTheSound) {
    field.ProcessarRespostaServidor("2,32,97,32,50,37,0,0,-4,666\r\n");
    EXPECT_EQ(HitSounds::Count(), 1);
}

TEST_F(StateMessages, ValuesAreTakenWithoutRangeChecks) {
    field.ProcessarRespostaServidor("-2,32,97,32,101,37,-7,2147483647,0,666\r\n");
    EXPECT_EQ(match.GetClientPad().GetPosition(), V(-2, 32));
    EXPECT_EQ(Ball().GetPosition(), V(101, 37));
    EXPECT_EQ(match.GetClientScore(), -7);
    EXPECT_EQ(match.GetServerScore(), INT_MAX);
}

TEST_F(StateMessages, TextWithoutTheCheckValueChangesNothing) {
    // Most values differ from the start state and the hit flag is set, so a text applied even in
    // part would show.
    field.ProcessarRespostaServidor("3,40,97,30,60,41,2,5,1,665\r\n");
    ExpectStartState();
}

TEST_F(FieldFixture, FirstStateOfAGame) {
    EXPECT_EQ(field.GerarMensagemServidor(), "2,32,97,32,50,37,0,0,0,666\r\n");
}

TEST_F(FieldFixture, StateCarriesPositionsScoresAndHitFlag) {
    field.SetPosition_CP(V(2, 5));
    field.SetPosition_SP(V(97, 35));
    PlaceBall(V(95, 40), V(2, 1));
    field.SetClientScore(3);
    field.SetServerScore(9);
    // The ball stops at x 96, just before the paddle at 97, instead of moving its full 2.
    field.Update();  // placed beside the right paddle: a hit
    EXPECT_EQ(field.GerarMensagemServidor(), "2,5,97,35,96,41,3,9,1,666\r\n");
    // It now heads back at full speed, 96 to 94, and the hit flag lasts only the one frame.
    field.Update();
    EXPECT_EQ(field.GerarMensagemServidor(), "2,5,97,35,94,41,3,9,0,666\r\n");
}

TEST_F(FieldFixture, StateOfTheFrameTheBallLeaves) {
    PlaceBall(V(1, 20), V(-2, 1));
    field.SetClientScore(3);
    field.SetServerScore(9);
    field.Update();
    // The ball's x goes out as it is, 1 - 2 = -1, and the scores have not changed yet in this
    // frame.
    EXPECT_EQ(field.GerarMensagemServidor(), "2,32,97,32,-1,21,3,9,0,666\r\n");
}

struct ActionOutCase {
    bool up;
    bool down;
    const char* expected;
};

TEST(ActionMessageOut, HeldKeysGiveTheActionText) {
    // One client goes through all the rows, so the rows with no key held show that the action
    // falls back to 0. With both keys held, up wins.
    const ActionOutCase cases[] = {{false, false, "0\r\n"}, {true, false, "1\r\n"},  {false, false, "0\r\n"},
                                   {false, true, "-1\r\n"}, {false, false, "0\r\n"}, {true, true, "1\r\n"},
                                   {false, false, "0\r\n"}};
    HeadlessTarget target;
    Field client(target, 0);
    for (const ActionOutCase& c : cases) {
        // The keys live for one pass, so the source is set again before each Update.
        HeldKeys keys;
        keys.up = c.up;
        keys.down = c.down;
        client.SetKeySource(&keys);
        client.Update();
        EXPECT_EQ(client.GerarMensagemCliente(), c.expected) << c.up << c.down;
    }
}

}  // namespace
