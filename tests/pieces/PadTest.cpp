/*
 * Drives paddles through single calls and compares the resulting row, hit answer or hit velocity
 * with fixed numbers. A position names the paddle's top row: one placed at row 32 covers rows 32
 * to 43, so the lowest top row, 62, puts its last row on 73. The moves run from a table with a
 * fresh paddle per entry; the later tests build their own.
 */
#include "pieces/ClientPad.h"
#include "pieces/ServerPad.h"

#include <gtest/gtest.h>

namespace {

enum class Move { Up, Down, Action0, Action1, ActionMinus1, Action2, ActionMinus2 };

struct MoveCase {
    const char* name;
    int startRow;
    Move move;
    int expectedRow;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MoveCase.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// Rows grow downwards, so action 1 lowers the row number and -1 raises it; 2 and -2 are ignored,
// not taken as two steps. Each limit is tried from the row beside it and from the row itself.
const MoveCase kMoves[] = {
    {"up_from_middle", 32, Move::Up, 31},
    {"down_from_middle", 32, Move::Down, 33},
    {"up_stops_at_top_row_1", 1, Move::Up, 1},
    {"up_from_2_reaches_1", 2, Move::Up, 1},
    {"down_stops_at_62", 62, Move::Down, 62},
    {"down_from_61_reaches_62", 61, Move::Down, 62},
    {"action_1_moves_up", 32, Move::Action1, 31},
    {"action_minus_1_moves_down", 32, Move::ActionMinus1, 33},
    {"action_0_stays", 32, Move::Action0, 32},
    {"action_2_stays", 32, Move::Action2, 32},
    {"action_1_at_top_stays", 1, Move::Action1, 1},
    {"action_minus_1_at_bottom_stays", 62, Move::ActionMinus1, 62},
    {"action_minus_2_stays", 32, Move::ActionMinus2, 32},
};

class PadMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(PadMoves, OneRowPerCallWithinRows1To62) {
    const MoveCase& c = GetParam();
    ClientPad pad(sf::Vector2i(2, c.startRow), sf::Color::Cyan);
    switch (c.move) {
        case Move::Up: pad.MoveUp(); break;
        case Move::Down: pad.MoveDown(); break;
        case Move::Action0: pad.Update(0); break;
        case Move::Action1: pad.Update(1); break;
        case Move::ActionMinus1: pad.Update(-1); break;
        case Move::Action2: pad.Update(2); break;
        case Move::ActionMinus2: pad.Update(-2); break;
    }
    EXPECT_EQ(pad.GetPosition(), sf::Vector2i(2, c.expectedRow));
}

INSTANTIATE_TEST_SUITE_P(Table, PadMoves, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(Pad, HeldDownKeyNeverLeavesThePlayableRows) {
    ServerPad pad(sf::Vector2i(97, 32), sf::Color::Green);
    // From row 32 the limit takes 30 calls, so the other 70 push against it.
    for (int i = 0; i < 100; ++i) pad.MoveDown();
    EXPECT_EQ(pad.GetPosition().y, 62);
    for (int i = 0; i < 100; ++i) pad.MoveUp();
    EXPECT_EQ(pad.GetPosition().y, 1);
}

TEST(Pad, IsHitAtLooksOnlyAtTheRowsItCovers) {
    const Pad pad(sf::Vector2i(2, 32), sf::Color::Cyan);
    for (int column : {-5, 0, 2, 3, 50, 120}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(pad.IsHitAt(sf::Vector2i(column, 31)));
        EXPECT_TRUE(pad.IsHitAt(sf::Vector2i(column, 32)));
        EXPECT_TRUE(pad.IsHitAt(sf::Vector2i(column, 43)));
        EXPECT_FALSE(pad.IsHitAt(sf::Vector2i(column, 44)));
    }
}

TEST(Pad, HitVelocityByRowForPaddleAtRows32To43) {
    const Pad pad(sf::Vector2i(97, 32), sf::Color::Green);
    // Indexed by the distance from the top row: row 34 is entry 2 and gives -1, row 43 is entry 11
    // and gives 2.
    const int expected[12] = {-2, -2, -1, -1, 0, 0, 0, 0, 1, 1, 2, 2};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(32 + i);
        EXPECT_EQ(pad.GetHitVelocity(sf::Vector2i(96, 32 + i)), expected[i]);
    }
}

TEST(Pad, HitVelocityOffThePaddleNeverReadsPastTheTable) {
    const Pad pad(sf::Vector2i(97, 32), sf::Color::Green);
    EXPECT_EQ(pad.GetHitVelocity(sf::Vector2i(96, 31)), 0);
    EXPECT_EQ(pad.GetHitVelocity(sf::Vector2i(96, 44)), 0);
    // The smallest int, written as a subtraction because 2147483648 does not fit an int. Taking
    // the top row 32 from it would overflow.
    EXPECT_EQ(pad.GetHitVelocity(sf::Vector2i(96, -2147483647 - 1)), 0);
}

TEST(Pad, ResetRestoresTheStartAfterMovesAndPlacement) {
    ClientPad pad(sf::Vector2i(2, 32), sf::Color::Cyan);
    pad.MoveUp();
    pad.Update(-1);
    pad.Update(-1);
    pad.SetPosition(sf::Vector2i(40, 5));
    // By now the row has gone 32, 31, 32, 33 and then 5.
    pad.Reset();
    EXPECT_EQ(pad.GetPosition(), sf::Vector2i(2, 32));
}

}  // namespace
