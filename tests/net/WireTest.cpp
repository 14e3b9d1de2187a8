// The wire's two messages as pure functions: the exact bytes written, and
// what is read from any text a peer may send.

#include "net/Wire.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

// Two states are alike when they go on the wire alike.
static bool operator==(const WireState& a, const WireState& b) {
    // Comparing the built texts covers the nine values at once, but only as far as
    // BuildStateMessage writes each of them; the StateMessageOut tests pin that down against
    // literal text.
    return BuildStateMessage(a) == BuildStateMessage(b);
}

// A failed comparison then shows both states as wire text, ready to compare with the literals in
// the tables.
static void PrintTo(const WireState& s, std::ostream* os) {
    *os << BuildStateMessage(s);
}

namespace {

struct ActionCase {
    const char* name;
    // A std::string built with an explicit length keeps what follows a zero byte; a plain literal
    // would be cut there.
    std::string text;  // may hold zero bytes
    int expected;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

// The rule behind the table: skip blanks, take at most one sign, then digits up to the first other
// character. Without a digit right after the sign, or with a value outside int, the result is 0,
// not the nearest limit. So "1.9" gives 1, and "0x7" gives 0 because the digits end at the x. The
// literals split after \0 and \xa0 must stay split: joined, the following 1 would be read as part
// of the escape.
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

class ActionMessages : public testing::TestWithParam<ActionCase> {};

TEST_P(ActionMessages, ReadTheFirstInteger) {
    // No number and a real 0 both come back as 0, so a caller cannot tell a garbled message from
    // one that says no move.
    EXPECT_EQ(ParseActionMessage(GetParam().text), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within its table.
INSTANTIATE_TEST_SUITE_P(Table, ActionMessages, testing::ValuesIn(kActions),
                         [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST(ActionMessageOut, EachMoveAsItsNumberAndALineEnd) {
    EXPECT_EQ(BuildActionMessage(1), "1\r\n");
    EXPECT_EQ(BuildActionMessage(-1), "-1\r\n");
    EXPECT_EQ(BuildActionMessage(0), "0\r\n");
}

// Also the state the parsing tests start from. Its first values, 2 and 32, differ from the 3 and
// 40 that open most texts below, so a value left unread or wrongly written shows up.
const WireState kStart{2, 32, 97, 32, 50, 37, 0, 0, 0};

TEST(StateMessageOut, FirstStateOfAGame) {
    EXPECT_EQ(BuildStateMessage(kStart), "2,32,97,32,50,37,0,0,0,666\r\n");
}

TEST(StateMessageOut, EveryNumberInBaseTenWithItsSign) {
    // The state has nine values; the closing 666 is added by the builder as the check value and is
    // not a field.
    EXPECT_EQ(BuildStateMessage(WireState{-2, 0, 101, 10, -1, 73, INT_MIN, INT_MAX, 1}),
              "-2,0,101,10,-1,73,-2147483648,2147483647,1,666\r\n");
}

TEST(StateMessageIn, WholeStateReadsEveryValue) {
    WireState state = kStart;
    ASSERT_TRUE(ParseStateMessage("3,40,97,30,60,41,2,5,1,666\r\n", state));
    EXPECT_EQ(state, (WireState{3, 40, 97, 30, 60, 41, 2, 5, 1}));
}

TEST(StateMessageIn, WhatIsWrittenIsReadBack) {
    // The int limits and negative values go through both directions, so the builder must not write
    // a number that the parser refuses.
    const WireState sent{-2, 0, 101, 10, -1, 73, INT_MIN, INT_MAX, -4};
    WireState read = kStart;
    ASSERT_TRUE(ParseStateMessage(BuildStateMessage(sent), read));
    EXPECT_EQ(read, sent);
}

TEST(StateMessageIn, OfTwoQueuedStatesTheFirstIsRead) {
    WireState state;
    // Two messages can arrive in one read of a stream. Parsing stops at the first check value, and
    // the rest of the text does not make the first state invalid.
    ASSERT_TRUE(ParseStateMessage("2,31,97,33,52,38,0,0,0,666\r\n2,30,97,34,54,39,0,0,0,666\r\n", state));
    EXPECT_EQ(state, (WireState{2, 31, 97, 33, 52, 38, 0, 0, 0}));
}

TEST(StateMessageIn, AnySeparatorCharacterIsSkipped) {
    // One character of any kind separates the values, as the scan reads them.
    WireState state;
    // The ';', the blank and the 'x' each stand where a comma would. The text also has no line
    // end, so the check value alone completes a state.
    ASSERT_TRUE(ParseStateMessage("3;40 97x30,60,41,2,5,0,666", state));
    EXPECT_EQ(state, (WireState{3, 40, 97, 30, 60, 41, 2, 5, 0}));
}

// Texts the client reads as a state, each as the formatted scan always read
// them: blanks and a sign before a number, any one character between numbers.
struct ReadCase {
    const char* name;
    std::string text;
    WireState expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Exactly one character is dropped between numbers, and then blanks and a sign may follow. In
// "3--2" the first minus is the separator and the second the sign, giving 3 and -2. In "3  40" the
// first blank separates and the second is skipped. In "3.40" the point separates, giving 3 and 40,
// not a fraction.
const ReadCase kRead[] = {
    {"as_written", "3,40,97,30,60,41,2,5,1,666\r\n", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"blanks_before_numbers", " 3,\t40,\n97, \r 30,60,41,2,5,1,\v\f666", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"a_blank_as_separator_then_more", "3  40,97,30,60,41,2,5,1,666", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"a_plus_sign", "+3,+40,97,30,60,41,2,5,1,+666", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"a_minus_as_separator", "3--2,97,30,-1,41,2,5,1,666", {3, -2, 97, 30, -1, 41, 2, 5, 1}},
    {"a_digit_after_a_letter_separator", "3a40,97,30,60,41,2,5,1,666x", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"leading_zeros", "0003,00000000000000000040,97,30,60,41,2,5,1,0666", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"minus_zero", "-0,40,97,30,60,41,2,5,1,666", {0, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"the_ends_of_the_int_range",
     "-2147483648,2147483647,97,30,60,41,2,5,1,666",
     {INT_MIN, INT_MAX, 97, 30, 60, 41, 2, 5, 1}},
    {"digits_end_at_a_point", "3.40,97,30,60,41,2,5,1,666", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
    {"anything_after_the_check_value", "3,40,97,30,60,41,2,5,1,666,999 and more", {3, 40, 97, 30, 60, 41, 2, 5, 1}},
};

class ReadStates : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadStates, ReadEveryValue) {
    WireState state = kStart;
    ASSERT_TRUE(ParseStateMessage(GetParam().text, state));
    EXPECT_EQ(state, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadStates, testing::ValuesIn(kRead),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct IgnoredCase {
    const char* name;
    std::string text;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) {
    *os << c.name;
}

// A state needs ten numbers, the tenth being 666. With nine values, 666 lands in the ninth place
// and the tenth is missing. The text that starts mid-message gives 0, 41, 2, 5, 1, 666, 3, 40, 97
// and then 30 where the check value belongs. In "3,--40" the comma is already the separator, so
// two signs are left before the digits. The last number is 4294967296 + 666, which would pass as
// 666 if it were cut to 32 bits.
const IgnoredCase kIgnored[] = {
    {"empty", ""},
    {"check_value_665", "3,40,97,30,60,41,2,5,1,665\r\n"},
    {"cut_off_before_the_check_value", "3,40,97,30,60,41,2,5,1,"},
    {"nine_values", "3,40,97,30,60,41,2,5,666\r\n"},
    {"starts_mid_message", "0,41,2,5,1,666\r\n3,40,97,30,60,41,2,5,1,666\r\n"},
    {"garbage", "\x01\xff hello"},
    {"action_message", "1\r\n"},
    {"a_plus_without_digits", "3,+ 40,97,30,60,41,2,5,1,666"},
    {"a_minus_without_digits", "3,-,97,30,60,41,2,5,1,666"},
    {"a_sign_twice", "3,--40,97,30,60,41,2,5,1,666"},
    {"cut_off_after_a_separator_at_the_end", "3,40,97,30,60,41,2,5,1"},
    {"ends_at_a_zero_byte", std::string("3,40,97,30,60\0,41,2,5,1,666", 27)},
    // A number no int holds: the text is no state, whatever it would wrap to.
    {"a_number_above_the_int_range", "3,2147483648,97,30,60,41,2,5,1,666"},
    {"a_number_below_the_int_range", "3,40,97,30,-2147483649,41,2,5,1,666"},
    {"a_score_of_twenty_digits", "3,40,97,30,60,41,2,99999999999999999999,1,666"},
    {"the_check_value_wrapped_around", "3,40,97,30,60,41,2,5,1,4294967962"},
};

class IgnoredStates : public testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredStates, AreNotReadAndChangeNothing) {
    WireState state = kStart;
    EXPECT_FALSE(ParseStateMessage(GetParam().text, state));
    // Several of these texts hold nine good values and fail only at the check value. The parser
    // therefore must not touch the caller's state until the whole text is accepted.
    EXPECT_EQ(state, kStart);
}

INSTANTIATE_TEST_SUITE_P(Table, IgnoredStates, testing::ValuesIn(kIgnored),
                         [](const testing::TestParamInfo<IgnoredCase>& info) { return std::string(info.param.name); });

}  // namespace
