#include "FieldFixture.h"
#include "game/Match.h"
#include "support/HitSounds.h"
#include "support/ServeDraws.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

using V = sf::Vector2i;

// The pieces, the scores and the hit flag, in the order of the state message.
std::string StateOf(const Match& match) {
    std::string text;
    for (const V& at :
         {match.GetClientPad().GetPosition(), match.GetServerPad().GetPosition(), match.GetPeggle().GetPosition()})
        text += std::to_string(at.x) + "," + std::to_string(at.y) + ",";
    return text + std::to_string(match.GetClientScore()) + "," + std::to_string(match.GetServerScore()) + "," +
           std::to_string(match.GetHadBip());
}

// A match with no field around it: keys come from `keys`, hit sounds are
// counted, serves draw the numbers ServeDraws::Next gave (0 once they run dry).
class Rules : public testing::Test {
protected:
    Rules() : match(HitSounds::Record, ServeDraws::Source()) {
        HitSounds::Count() = 0;
        ServeDraws::Next({});
    }

    Peggle& Ball() { return match.GetPeggle(); }

    // Puts the ball somewhere with a velocity but not serving, so no warm-up applies.
    void PlaceBall(V pos, V vel) {
        Ball().SetPosition(pos);
        Ball().SetVelocity(vel);
    }

    // One server frame of rules.
    void Frame() { match.UpdateServer(keys); }

    HeldKeys keys;
    Match match;
};

// One frame at a paddle: the ball's cell and velocity before it, then what a single Update must
// leave. Rows grow downwards, so a negative vertical speed means up.
struct HitCase {
    const char* name;
    V ball;
    V vel;
    V expectedBall;
    V expectedVel;
    // 1 when the frame hit a paddle, 0 otherwise. The wall bounce at the end of the table turns
    // the ball too, yet leaves this at 0.
    int expectedBip;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of HitCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

// Paddles at their start rows 32..43: client in column 2, server in column 97.
const HitCase kHits[] = {
    {"even_ball_meets_left_paddle_by_placement_at_4", V(4, 37), V(-2, 0), V(3, 37), V(2, 0), 1},
    {"left_placement_uses_the_row_it_moves_to", V(4, 34), V(-2, -2), V(3, 32), V(2, -2), 1},
    {"left_placement_onto_the_last_row", V(4, 42), V(-2, 1), V(3, 43), V(2, 2), 1},
    {"left_ball_beside_paddle_reflects_then_steps", V(3, 35), V(-2, 1), V(5, 34), V(2, -1), 1},
    {"even_ball_meets_right_paddle_beside_it_at_96", V(96, 37), V(2, 0), V(94, 37), V(-2, 0), 1},
    {"odd_ball_meets_right_paddle_by_placement_at_95", V(95, 37), V(2, 0), V(96, 37), V(-2, 0), 1},
    {"right_bottom_rows_send_it_steeply_down", V(95, 41), V(2, 1), V(96, 42), V(-2, 2), 1},
    {"middle_rows_5_to_8_send_it_back_flat_top", V(96, 36), V(2, 2), V(94, 36), V(-2, 0), 1},
    {"middle_rows_5_to_8_send_it_back_flat_bottom", V(4, 37), V(-2, 2), V(3, 39), V(2, 0), 1},
    {"row_above_left_paddle_passes", V(4, 30), V(-2, 0), V(2, 30), V(-2, 0), 0},
    {"row_below_right_paddle_passes", V(96, 44), V(2, 0), V(98, 44), V(2, 0), 0},
    {"odd_ball_passes_beside_left_paddle_above_it", V(3, 20), V(-2, 0), V(1, 20), V(-2, 0), 0},
    {"odd_ball_passes_right_paddle_below_it", V(95, 50), V(2, 0), V(97, 50), V(2, 0), 0},
    {"moving_into_the_paddle_row_from_above_is_caught", V(4, 30), V(-2, 2), V(3, 32), V(2, -2), 1},
    {"ball_moving_left_ignores_the_right_paddle", V(96, 37), V(-2, 0), V(94, 37), V(-2, 0), 0},
    {"wall_bounce_alone_is_no_hit", V(60, 72), V(2, 2), V(62, 73), V(2, -2), 0},
};

class RulesHits : public Rules, public testing::WithParamInterface<HitCase> {};

TEST_P(RulesHits, BallMeetsPaddle) {
    const HitCase& c = GetParam();
    PlaceBall(c.ball, c.vel);
    Frame();
    EXPECT_EQ(Ball().GetPosition(), c.expectedBall);
    EXPECT_EQ(Ball().GetVelocity(), c.expectedVel);
    EXPECT_EQ(match.GetHadBip(), c.expectedBip);
}

// The case name becomes part of the test name, so it must be unique in the table and hold nothing
// but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RulesHits, testing::ValuesIn(kHits),
                         [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(Rules, MissedBallGoesOnToScore) {
    PlaceBall(V(4, 20), V(-2, 0));
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Ball().GetPosition(), V(-2, 20));
    EXPECT_EQ(match.GetServerScore(), 0) << "the point comes a frame later";
    Frame();
    EXPECT_EQ(match.GetServerScore(), 1);
    EXPECT_EQ(Ball().GetPosition(), V(50, 37));
}

TEST_F(Rules, PlacementHappensInAStepTheWarmUpWouldHold) {
    keys.space = true;
    Frame();  // serves and makes the first step, which moves
    keys.space = false;
    ASSERT_TRUE(Ball().IsMoving());
    ASSERT_EQ(Ball().GetLoopCounter(), 1);
    // The next step would stand still; the placement beside the paddle still happens.
    PlaceBall(V(4, 37), V(-2, 1));
    Frame();
    EXPECT_EQ(Ball().GetPosition(), V(3, 38));
    EXPECT_EQ(Ball().GetVelocity(), V(2, 0));
    EXPECT_EQ(match.GetHadBip(), 1);
    EXPECT_EQ(Ball().GetLoopCounter(), 1);
    EXPECT_EQ(Ball().GetWarmUpDelay(), 25);
    // ...and the held step comes now.
    Frame();
    EXPECT_EQ(Ball().GetPosition(), V(3, 38));
    EXPECT_EQ(Ball().GetLoopCounter(), 2);
}

TEST_F(Rules, PaddleHitPlaysOneSound) {
    PlaceBall(V(95, 37), V(2, 0));
    Frame();
    EXPECT_EQ(HitSounds::Count(), 1);
}

// A resting ball's column and the scores one frame later. Left of 0 is the server's point, right
// of 99 the client's; the pairs -1 and 0, 99 and 100 pin the borders.
struct ScoreCase {
    int column;
    int expectedClient;
    int expectedServer;
};

void PrintTo(const ScoreCase& c, std::ostream* os) {
    *os << "column " << c.column;
}

const ScoreCase kScores[] = {
    {-2, 0, 1}, {-1, 0, 1}, {0, 0, 0}, {1, 0, 0}, {50, 0, 0}, {98, 0, 0}, {99, 0, 0}, {100, 1, 0}, {101, 1, 0},
};

class RulesScores : public Rules, public testing::WithParamInterface<ScoreCase> {};

TEST_P(RulesScores, BallOutsideColumns0To99ScoresAndResets) {
    const ScoreCase& c = GetParam();
    match.SetAcaoCliente(1);
    match.GetServerPad().SetPosition(V(97, 10));
    PlaceBall(V(c.column, 60), V(0, 0));
    Frame();
    EXPECT_EQ(match.GetClientScore(), c.expectedClient);
    EXPECT_EQ(match.GetServerScore(), c.expectedServer);
    EXPECT_EQ(match.GetHadBip(), 0);
    const bool scored = c.expectedClient + c.expectedServer > 0;
    EXPECT_EQ(Ball().GetPosition(), scored ? V(50, 37) : V(c.column, 60));
    EXPECT_FALSE(Ball().IsMoving());
    // The client paddle still moves by the last action in the scoring frame.
    EXPECT_EQ(match.GetClientPad().GetPosition(), V(2, 31));
    EXPECT_EQ(match.GetServerPad().GetPosition(), scored ? V(97, 32) : V(97, 10));
}

INSTANTIATE_TEST_SUITE_P(Table, RulesScores, testing::ValuesIn(kScores),
                         [](const testing::TestParamInfo<ScoreCase>& info) {
                             // A minus sign is not allowed in a test name, and dropping it would
                             // give -1 and 1 the same name. So -1 becomes column_minus_1.
                             return "column_" + std::string(info.param.column < 0 ? "minus_" : "") +
                                    std::to_string(std::abs(info.param.column));
                         });

TEST_F(Rules, SpaceServesFromRestAndTheSameFrameSteps) {
    keys.space = true;
    Frame();
    EXPECT_TRUE(Ball().IsMoving());
    const int x = Ball().GetPosition().x;
    EXPECT_TRUE(x == 48 || x == 52) << x;
    EXPECT_EQ(std::abs(Ball().GetVelocity().x), 2);
}

// Serves with Space in the first frame and plays on until a point is scored;
// gives the ball's cell in each frame, the scoring frame last.
std::vector<V> PlayRally(Match& match, HeldKeys& keys) {
    std::vector<V> cells;
    const int points = match.GetClientScore() + match.GetServerScore();
    keys.space = true;
    for (int frame = 0; frame < 500 && match.GetClientScore() + match.GetServerScore() == points; ++frame) {
        match.UpdateServer(keys);
        keys.space = false;
        cells.push_back(match.GetPeggle().GetPosition());
    }
    return cells;
}

// Served to the left and up at 1, the ball passes high over the client
// paddle: 25 moves in its first 50 frames, one every other frame, then one
// a frame, out at column -2 in frame 51 and the server's point in frame 52.
TEST_F(Rules, EveryRallyWarmsUpAgain) {
    ServeDraws::Next({0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int rally = 1; rally <= 3; ++rally) {
        const std::vector<V> cells = PlayRally(match, keys);
        ASSERT_EQ(cells.size(), 52u) << "rally " << rally;
        for (int frame = 1; frame <= 51; ++frame) {
            const int moves = frame <= 50 ? (frame + 1) / 2 : frame - 25;
            ASSERT_EQ(cells[frame - 1], V(50 - 2 * moves, 37 - moves)) << "rally " << rally << " frame " << frame;
        }
        EXPECT_EQ(cells.back(), V(50, 37));
        EXPECT_EQ(match.GetServerScore(), rally);
        EXPECT_EQ(match.GetClientScore(), 0);
    }
}

TEST_F(Rules, EachServeDirectionLeavesTheServeCell) {
    const struct {
        int draws[3];
        V firstCell;
    } serves[] = {
        {{1, 1, 0}, V(52, 38)}, {{1, 1, 1}, V(52, 39)}, {{1, 0, 0}, V(52, 36)}, {{1, 0, 1}, V(52, 35)},
        {{0, 1, 0}, V(48, 38)}, {{0, 1, 1}, V(48, 39)}, {{0, 0, 0}, V(48, 36)}, {{0, 0, 1}, V(48, 35)},
    };
    for (const auto& serve : serves) {
        Match server(HitSounds::Record, ServeDraws::Source());
        HeldKeys space;
        space.space = true;
        ServeDraws::Next({serve.draws[0], serve.draws[1], serve.draws[2]});
        server.UpdateServer(space);
        const V cell = serve.firstCell;
        EXPECT_EQ(StateOf(server), "2,32,97,32," + std::to_string(cell.x) + "," + std::to_string(cell.y) + ",0,0,0");
    }
}

// A point puts both paddles and the ball back where a game starts, the ball
// at rest until the next Space, and leaves the other player's score alone.
TEST_F(Rules, APointResetsEveryPiece) {
    match.SetClientScore(4);
    match.SetServerScore(6);
    match.GetClientPad().SetPosition(V(2, 60));
    match.GetServerPad().SetPosition(V(97, 5));
    keys.space = true;
    ServeDraws::Next({1, 1, 1});
    Frame();
    keys.space = false;
    // Into the warm-up: this frame holds, the next moves the ball out.
    PlaceBall(V(99, 50), V(2, 2));
    Frame();
    Frame();
    ASSERT_EQ(Ball().GetPosition(), V(101, 52));
    ASSERT_LT(Ball().GetWarmUpDelay(), Peggle::kWarmUpSkips);
    Frame();  // the point
    EXPECT_EQ(match.GetClientScore(), 5);
    EXPECT_EQ(match.GetServerScore(), 6);
    EXPECT_EQ(StateOf(match), "2,32,97,32,50,37,5,6,0");
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_EQ(StateOf(match), "2,32,97,32,50,37,5,6,0") << "the ball waits for Space";
    EXPECT_FALSE(Ball().IsMoving());
    EXPECT_EQ(Ball().GetVelocity(), V(0, 0));
    EXPECT_EQ(Ball().GetWarmUpDelay(), Peggle::kWarmUpSkips);
}

TEST_F(Rules, HoldingSpaceWhileTheBallMovesDoesNothing) {
    keys.space = true;
    Frame();
    // A direction no serve can give: a second serve would replace it.
    Ball().SetVelocity(V(2, 0));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Ball().GetVelocity(), V(2, 0));
}

TEST_F(Rules, NoServeWithoutSpace) {
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(Ball().IsMoving());
    EXPECT_EQ(Ball().GetPosition(), V(50, 37));
}

struct KeysCase {
    const char* name;
    bool up;
    bool down;
    int serverPadRow;  // after one server frame from row 32
    // The sign runs against the rows: up is action 1 but lowers the row to 31, down is -1 and
    // raises it to 33.
    int clientAction;  // in the client build
};

void PrintTo(const KeysCase& c, std::ostream* os) {
    *os << c.name;
}

const KeysCase kKeys[] = {
    {"none", false, false, 32, 0},
    {"up", true, false, 31, 1},
    {"down", false, true, 33, -1},
    {"both_up_wins", true, true, 31, 1},
};

// Not built on the fixture, because every case needs two fields of its own, a server and a client,
// reading the same keys.
class RulesKeys : public testing::TestWithParam<KeysCase> {};

TEST_P(RulesKeys, ServerMovesItsPaddleClientTurnsKeysIntoAction) {
    const KeysCase& c = GetParam();
    HeldKeys keys;
    keys.up = c.up;
    keys.down = c.down;

    Match server(HitSounds::Record, ServeDraws::Source());
    server.UpdateServer(keys);
    EXPECT_EQ(server.GetServerPad().GetPosition(), V(97, c.serverPadRow));
    EXPECT_EQ(server.GetClientPad().GetPosition(), V(2, 32)) << "server keys never move the client paddle";

    Match client(HitSounds::Record, ServeDraws::Source());
    client.UpdateClient(keys);
    EXPECT_EQ(client.GetAcaoCliente(), c.clientAction);
    EXPECT_EQ(client.GetServerPad().GetPosition(), V(97, 32)) << "the client simulates nothing";
}

INSTANTIATE_TEST_SUITE_P(Table, RulesKeys, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

TEST_F(Rules, ClientPaddleMovesOneRowPerFrameByTheLastAction) {
    match.SetAcaoCliente(-1);
    Frame();
    Frame();
    EXPECT_EQ(match.GetClientPad().GetPosition(), V(2, 34));
    for (int other : {7, -7, 2, -2}) {
        match.SetAcaoCliente(other);
        Frame();
        EXPECT_EQ(match.GetClientPad().GetPosition(), V(2, 34)) << other;
    }
}

// The client hears the hit sound of a paddle hit only: the frame after a hit
// can score a point, and that frame's state says no hit.
TEST_F(Rules, PointFrameAfterAHitCarriesNoHit) {
    PlaceBall(V(95, 37), V(2, 0));
    Frame();
    ASSERT_EQ(match.GetHadBip(), 1);
    PlaceBall(V(-2, 37), V(-2, 0));
    Frame();
    EXPECT_EQ(match.GetServerScore(), 1);
    EXPECT_EQ(match.GetHadBip(), 0);
    EXPECT_EQ(StateOf(match), "2,32,97,32,50,37,0,1,0");
}

TEST_F(Rules, TenthPointEndsTheMatch) {
    match.SetClientScore(9);
    PlaceBall(V(101, 37), V(0, 0));
    EXPECT_FALSE(match.IsOver());
    Frame();
    EXPECT_EQ(match.GetClientScore(), 10);
    EXPECT_TRUE(match.IsOver());
}

struct EndCase {
    int client;
    int server;
    bool over;
};

// Ten ends it, whoever has it; a score the client was sent past 10 does not.
TEST(RulesEnd, OverExactlyWhenAScoreIs10) {
    const EndCase cases[] = {{0, 0, false},  {9, 9, false},  {10, 0, true},  {0, 10, true},
                             {10, 10, true}, {11, 0, false}, {3, 11, false}, {-10, 9, false}};
    for (const EndCase& c : cases) {
        Match match(HitSounds::Record, ServeDraws::Source());
        match.SetClientScore(c.client);
        match.SetServerScore(c.server);
        EXPECT_EQ(match.IsOver(), c.over) << c.client << ":" << c.server;
    }
}

// The game's own generator starts from the clock's second at every serve, so
// serves within one second go the same way.
TEST(RulesServes, ServesWithinOneSecondRepeat) {
    Match match(HitSounds::Record, ClockSeededRandom());
    Peggle& ball = match.GetPeggle();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        ball.Start();
        const sf::Vector2i first = ball.GetVelocity();
        bool same = true;
        for (int serve = 0; serve < 6; ++serve) {
            ball.Reset();
            ball.Start();
            same = same && ball.GetVelocity() == first;
        }
        if (std::time(nullptr) != before) continue;  // the second turned over meanwhile
        EXPECT_TRUE(same);
        return;
    }
    FAIL() << "the clock's second turned over in every attempt";
}

// The field asks its match each frame: a point shows in the texts of the
// frame that scores it, and a score of 10 ends the field's loop.
class FieldRules : public FieldFixture {};

struct FieldPointCase {
    const char* name;
    int clientBefore;
    int serverBefore;
    int column;
    const char* clientText;
    const char* serverText;
    bool running;
};

void PrintTo(const FieldPointCase& c, std::ostream* os) {
    *os << c.name;
}

const FieldPointCase kFieldPoints[] = {
    {"client_point", 0, 0, 100, "Score: 1", "Score: 0", true},
    {"server_point", 0, 0, -1, "Score: 0", "Score: 1", true},
    {"no_point", 0, 0, 99, "Score: 0", "Score: 0", true},
    {"clients_tenth", 9, 4, 101, "Score: 10", "Score: 4", false},
    {"servers_tenth", 2, 9, -2, "Score: 2", "Score: 10", false},
};

class FieldPoints : public FieldRules, public testing::WithParamInterface<FieldPointCase> {};

TEST_P(FieldPoints, ShowInTheirFrameAndTenEndsTheRun) {
    const FieldPointCase& c = GetParam();
    field.SetClientScore(c.clientBefore);
    field.SetServerScore(c.serverBefore);
    PlaceBall(V(c.column, 37), V(0, 0));
    field.Update();
    EXPECT_EQ(field.GetClientScoreText().getString().toAnsiString(), c.clientText);
    EXPECT_EQ(field.GetServerScoreText().getString().toAnsiString(), c.serverText);
    EXPECT_EQ(field.IsGameRunning(), c.running);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldPoints, testing::ValuesIn(kFieldPoints),
                         [](const testing::TestParamInfo<FieldPointCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FieldRulesClient, TenReceivedFromTheServerEndsTheClientsGame) {
    HeadlessTarget target;
    HeldKeys keys;
    Field client(target, 0);
    client.SetKeySource(&keys);
    client.ProcessarRespostaServidor("2,32,97,32,50,37,3,9,0,666\r\n");
    client.Update();
    EXPECT_TRUE(client.IsGameRunning());
    client.ProcessarRespostaServidor("2,32,97,32,50,37,3,10,0,666\r\n");
    client.Update();
    EXPECT_FALSE(client.IsGameRunning());
    EXPECT_EQ(client.GetServerScoreText().getString().toAnsiString(), "Score: 10");
}

TEST_F(FieldRules, ScoreTextsFollowTheScoresFrameByFrame) {
    // Changes of one score, of both, none, and back to where they started.
    struct Step {
        int client;
        int server;
    };
    const Step steps[] = {{0, 0},   {1, 0}, {1, 0}, {1, 2}, {3, 4}, {3, 4}, {0, 0},
                          {-5, 10}, {0, 0}, {0, 7}, {5, 7}, {0, 7}, {0, 2}};
    for (const Step& step : steps) {
        field.SetClientScore(step.client);
        field.SetServerScore(step.server);
        field.Update();
        EXPECT_EQ(field.GetClientScoreText().getString().toAnsiString(), "Score: " + std::to_string(step.client))
            << step.client << ":" << step.server;
        EXPECT_EQ(field.GetServerScoreText().getString().toAnsiString(), "Score: " + std::to_string(step.server))
            << step.client << ":" << step.server;
    }
}

}  // namespace
