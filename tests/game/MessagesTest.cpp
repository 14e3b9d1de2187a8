#include "FieldFixture.h"

#include <climits>
#include <string>

namespace {

using V = sf::Vector2i;

struct ActionCase {
    const char* name;
    std::string text;  // may hold zero bytes
    int expected;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

const ActionCase kActions[] = {
    {"up", "1\r\n", 1},
    {"down", "-1\r\n", -1},
    {"none", "0\r\n", 0},
    {"empty_text_is_no_action", "", 0},
    {"first_of_two_queued_messages", "-1\r\n0\r\n", -1},
    {"cut_off_message_keeps_its_number", "-1", -1},
    {"lone_sign_is_no_number", "-", 0},
    {"leading_whitespace_skipped", " \r\n 1\r\n", 1},
    {"word_is_no_number", "up\r\n", 0},
    {"any_number_is_taken", "7\r\n", 7},
    {"too_large_for_an_int_is_no_number", "99999999999\r\n", 0},
    {"too_small_for_an_int_is_no_number", "-99999999999\r\n", 0},
    {"int_limits_are_read", "-2147483648\r\n", INT_MIN},
    {"largest_int_is_read", "2147483647\r\n", INT_MAX},
    {"one_past_the_largest_int_is_no_number", "2147483648\r\n", 0},
    {"one_past_the_smallest_int_is_no_number", "-2147483649\r\n", 0},
    {"plus_sign_is_read", "+1\r\n", 1},
    {"two_signs_are_no_number", "+-1\r\n", 0},
    {"minus_then_plus_is_no_number", "-+1\r\n", 0},
    {"sign_then_space_is_no_number", "- 1\r\n", 0},
    {"every_blank_is_skipped", "\t\n\v\f\r 1\r\n", 1},
    {"zero_byte_is_no_blank",
     std::string("\0"
                 "1\r\n",
                 4),
     0},
    {"high_byte_is_no_blank",
     "\xa0"
     "1\r\n",
     0},
    {"leading_zeros_are_read", "0000000000000000000000001\r\n", 1},
    {"minus_zero_is_zero", "-0\r\n", 0},
    {"digits_end_at_a_point", "1.9\r\n", 1},
    {"digits_end_at_a_letter", "0x7\r\n", 0},
    {"digits_end_at_a_zero_byte",
     std::string("-1\0"
                 "5",
                 4),
     -1},
};

class ActionMessages : public FieldFixture, public testing::WithParamInterface<ActionCase> {};

TEST_P(ActionMessages, ServerReadsTheFirstInteger) {
    field.ProcessarRespostaCliente("1\r\n");  // a stale action must not survive a bad text
    field.ProcessarRespostaCliente(GetParam().text);
    EXPECT_EQ(field.GetAcaoCliente(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ActionMessages, testing::ValuesIn(kActions),
                         [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

class StateMessages : public FieldFixture {
protected:
    StateMessages() : FieldFixture(0) {}

    void ExpectStartState() {
        EXPECT_EQ(field.GetClientPad().GetPosition(), V(2, 32));
        EXPECT_EQ(field.GetServerPad().GetPosition(), V(97, 32));
        EXPECT_EQ(Ball().GetPosition(), V(50, 37));
        EXPECT_EQ(field.GetClientScore(), 0);
        EXPECT_EQ(field.GetServerScore(), 0);
        EXPECT_EQ(HitSounds::Count(), 0);
    }
};

TEST_F(StateMessages, WholeStatePlacesEveryPieceAndPlaysTheHitOnce) {
    field.ProcessarRespostaServidor("3,40,97,30,60,41,2,5,1,666\r\n");
    EXPECT_EQ(field.GetClientPad().GetPosition(), V(3, 40));
    EXPECT_EQ(field.GetServerPad().GetPosition(), V(97, 30));
    EXPECT_EQ(Ball().GetPosition(), V(60, 41));
    EXPECT_EQ(field.GetClientScore(), 2);
    EXPECT_EQ(field.GetServerScore(), 5);
    EXPECT_EQ(HitSounds::Count(), 1);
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

TEST_F(StateMessages, OfTwoQueuedStatesTheFirstApplies) {
    field.ProcessarRespostaServidor("2,31,97,33,52,38,0,0,0,666\r\n2,30,97,34,54,39,0,0,0,666\r\n");
    EXPECT_EQ(field.GetClientPad().GetPosition(), V(2, 31));
    EXPECT_EQ(field.GetServerPad().GetPosition(), V(97, 33));
    EXPECT_EQ(Ball().GetPosition(), V(52, 38));
}

TEST_F(StateMessages, ValuesAreTakenWithoutRangeChecks) {
    field.ProcessarRespostaServidor("-2,32,97,32,101,37,-7,2147483647,0,666\r\n");
    EXPECT_EQ(field.GetClientPad().GetPosition(), V(-2, 32));
    EXPECT_EQ(Ball().GetPosition(), V(101, 37));
    EXPECT_EQ(field.GetClientScore(), -7);
    EXPECT_EQ(field.GetServerScore(), INT_MAX);
}

struct IgnoredCase {
    const char* name;
    const char* text;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) {
    *os << c.name;
}

const IgnoredCase kIgnored[] = {
    {"empty", ""},
    {"check_value_665", "3,40,97,30,60,41,2,5,1,665\r\n"},
    {"cut_off_before_the_check_value", "3,40,97,30,60,41,2,5,1,"},
    {"nine_values", "3,40,97,30,60,41,2,5,666\r\n"},
    {"starts_mid_message", "0,41,2,5,1,666\r\n3,40,97,30,60,41,2,5,1,666\r\n"},
    {"garbage", "\x01\xff hello"},
    {"action_message", "1\r\n"},
};

class IgnoredStates : public StateMessages, public testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredStates, ChangeNothing) {
    field.ProcessarRespostaServidor(GetParam().text);
    ExpectStartState();
}

INSTANTIATE_TEST_SUITE_P(Table, IgnoredStates, testing::ValuesIn(kIgnored),
                         [](const testing::TestParamInfo<IgnoredCase>& info) { return std::string(info.param.name); });

TEST_F(StateMessages, AnySeparatorCharacterIsSkipped) {
    // One character of any kind separates the values, as the scan reads them.
    field.ProcessarRespostaServidor("3;40 97x30,60,41,2,5,0,666");
    EXPECT_EQ(field.GetClientPad().GetPosition(), V(3, 40));
    EXPECT_EQ(field.GetServerPad().GetPosition(), V(97, 30));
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
    field.Update();  // placed beside the right paddle: a hit
    EXPECT_EQ(field.GerarMensagemServidor(), "2,5,97,35,96,41,3,9,1,666\r\n");
    field.Update();
    EXPECT_EQ(field.GerarMensagemServidor(), "2,5,97,35,94,41,3,9,0,666\r\n");
}

TEST_F(FieldFixture, StateOfTheFrameTheBallLeaves) {
    PlaceBall(V(1, 20), V(-2, 1));
    field.SetClientScore(3);
    field.SetServerScore(9);
    field.Update();
    EXPECT_EQ(field.GerarMensagemServidor(), "2,32,97,32,-1,21,3,9,0,666\r\n");
}

struct ActionOutCase {
    bool up;
    bool down;
    const char* expected;
};

TEST(ActionMessageOut, HeldKeysGiveTheActionText) {
    const ActionOutCase cases[] = {{false, false, "0\r\n"}, {true, false, "1\r\n"},  {false, false, "0\r\n"},
                                   {false, true, "-1\r\n"}, {false, false, "0\r\n"}, {true, true, "1\r\n"},
                                   {false, false, "0\r\n"}};
    HeadlessTarget target;
    Field client(target, 0);
    for (const ActionOutCase& c : cases) {
        HeldKeys keys;
        keys.up = c.up;
        keys.down = c.down;
        client.SetKeySource(&keys);
        client.Update();
        EXPECT_EQ(client.GerarMensagemCliente(), c.expected) << c.up << c.down;
    }
}

}  // namespace
