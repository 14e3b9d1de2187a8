// The server's action reading, read after read: one action a frame, and a
// move that came together with another kept for the next frame.

#include "net/ActionQueue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Feeds a row of reads to an ActionQueue and checks the action that Take returns for each. Reads
// within a case depend on each other, since a move kept from one changes what the next returns;
// separate cases share nothing.
struct QueueCase {
    const char* name;
    std::vector<std::string> reads;  // what each frame's read brought
    std::vector<int> actions;        // the action taken in each frame
};

void PrintTo(const QueueCase& c, std::ostream* os) {
    *os << c.name;
}

const QueueCase kQueue[] = {
    {"one_action_a_read_is_taken_as_it_came", {"1\r\n", "0\r\n", "-1\r\n", "7\r\n", ""}, {1, 0, -1, 7, 0}},
    {"two_moves_together_are_both_kept_in_order", {"1\r\n-1\r\n", "0\r\n"}, {1, -1}},
    {"a_move_with_zeros_around_it_is_taken_now", {"0\r\n1\r\n0\r\n", "0\r\n"}, {1, 0}},
    {"zeros_together_are_one_zero", {"0\r\n0\r\n", "1\r\n"}, {0, 1}},
    {"a_third_move_is_dropped", {"1\r\n1\r\n-1\r\n", "0\r\n", "0\r\n"}, {1, 1, 0}},
    {"a_kept_move_goes_before_a_new_one", {"-1\r\n1\r\n", "-1\r\n", "0\r\n"}, {-1, 1, -1}},
    {"a_kept_move_is_taken_when_nothing_came", {"1\r\n1\r\n", "", ""}, {1, 1, 0}},
    {"a_kept_move_keeps_one_more_and_no_more", {"1\r\n-1\r\n", "1\r\n-1\r\n", "0\r\n"}, {1, -1, 1}},
    {"a_word_before_a_move_is_no_move", {"up\r\n-1\r\n", "0\r\n"}, {-1, 0}},
    {"a_cut_off_move_after_a_whole_one_is_kept", {"1\r\n-1", "0\r\n"}, {1, -1}},
    {"a_lone_sign_after_a_move_is_no_move", {"1\r\n-", "0\r\n"}, {1, 0}},
};

class ActionReading : public testing::TestWithParam<QueueCase> {};

TEST_P(ActionReading, OneActionAFrame) {
    const QueueCase& c = GetParam();
    // The loop indexes both vectors with one counter, so a row with too few actions has to stop
    // here before it is read past its end.
    ASSERT_EQ(c.reads.size(), c.actions.size());
    // One queue lasts the whole case. With "1\r\n1\r\n-1\r\n" first, frame 0 takes 1, keeps the
    // second 1 and drops the -1; frame 1 reads "0\r\n" but returns the kept 1; frame 2 returns 0.
    ActionQueue queue;
    for (std::size_t frame = 0; frame < c.reads.size(); ++frame)
        EXPECT_EQ(queue.Take(c.reads[frame]), c.actions[frame]) << "frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(Table, ActionReading, testing::ValuesIn(kQueue),
                         [](const testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

}  // namespace
