// Loss accounting over the window of the last 100 sequence positions.

#include "stream/rtsp/loss_window.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using stream::rtsp::LossWindow;

// One row feeds `sequence` to a fresh window and compares the state after the last number, so rate
// and total are sums over the whole row.
struct LossCase {
    std::string name;
    std::uint16_t expected;  // before the first number
    std::vector<std::uint16_t> sequence;
    int rate;
    std::uint32_t total;
    std::uint16_t next;
};

// Test names and failure messages show the row by its name.
void PrintTo(const LossCase& c, std::ostream* os)
{
    *os << c.name;
}

class LossAccounting : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossAccounting, RateTotalAndNextExpected)
{
    const LossCase& c = GetParam();
    LossWindow w;
    // Has to come before the first number, because the first gap is measured from here.
    w.setExpected(c.expected);
    for (std::uint16_t q : c.sequence)
        w.account(q);
    EXPECT_EQ(w.rate(), c.rate);
    EXPECT_EQ(w.total(), c.total);
    EXPECT_EQ(w.expected(), c.next);
}

// A number ahead of the expected one loses the positions between: 14 when 12 is due loses two. Up
// to ten behind is late, which adds one loss and leaves the expected number alone. Eleven behind
// counts as a jump forward through the 16-bit wrap, so 89 after 100 gives the capped loss of 99
// and moves on to 90. From 65530 to 3 is nine across the wrap.
INSTANTIATE_TEST_SUITE_P(
    Table, LossAccounting,
    ::testing::Values(
        LossCase{"in_order", 10, {10, 11, 12, 13}, 0, 0, 14},
        LossCase{"gap_of_two", 10, {10, 11, 14}, 2, 2, 15},
        LossCase{"gap_then_late", 10, {10, 11, 14, 12}, 3, 3, 15},
        LossCase{"first_five_after_open", 0, {5}, 5, 5, 6},
        LossCase{"first_40000_after_open", 0, {40000}, 99, 99, 40001},
        LossCase{"across_the_wrap", 65530, {3}, 9, 9, 4},
        LossCase{"in_order_across_the_wrap", 65534, {65534, 65535, 0, 1}, 0, 0, 2},
        LossCase{"late_by_ten", 20, {20, 21, 12}, 1, 1, 22},
        LossCase{"far_behind_is_a_wrap", 100, {50}, 99, 99, 51},
        LossCase{"eleven_behind_is_far", 100, {89}, 99, 99, 90},
        LossCase{"hundred_ahead_not_capped", 0, {100}, 99, 100, 101},
        LossCase{"hundred_one_ahead_capped", 0, {101}, 99, 99, 102},
        LossCase{"duplicate_counts_as_late", 7, {7, 7}, 1, 1, 8}),
    [](const auto& info) { return info.param.name; });

TEST(LossWindow, MarksLeaveTheWindowAfterHundredPositions)
{
    LossWindow w;
    w.account(3);  // three lost
    ASSERT_EQ(w.rate(), 3);
    // The numbers 4 to 99 bring the window to exactly 100 positions, 0 to 99, with the lost 0, 1
    // and 2 still inside.
    for (std::uint16_t q = 4; q < 4 + 96; ++q)
        w.account(q);
    EXPECT_EQ(w.rate(), 3) << "the three marks are still among the last hundred positions";
    // Position 100 pushes out position 0, so one mark goes; 101 and 102 then push out the other
    // two.
    w.account(100);
    EXPECT_EQ(w.rate(), 2);
    w.account(101);
    w.account(102);
    EXPECT_EQ(w.rate(), 0);
    EXPECT_EQ(w.total(), 3u) << "the total keeps every loss";
}

TEST(LossWindow, ClearKeepsTheExpectedNumber)
{
    LossWindow w;
    w.account(50);
    w.clear();
    EXPECT_EQ(w.rate(), 0);
    EXPECT_EQ(w.total(), 0u);
    // If clearing also reset this to 0, the next packet in order, 51, would be booked as a large
    // loss.
    EXPECT_EQ(w.expected(), 51);
}

}  // namespace
