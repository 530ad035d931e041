/*
 * account() turns the gap between expected and arriving numbers into step() calls, each moving the
 * circular window on one position while keeping marksSet_ equal to the marks standing.
 */
#include "stream/rtsp/loss_window.h"

namespace stream::rtsp {

namespace {

// Losses above this many count as kCappedLosses.
constexpr int kLossRunLimit = 100;
constexpr int kCappedLosses = 99;

}  // namespace

void LossWindow::clear()
{
    marks_.fill(0);
    position_ = 0;
    marksSet_ = 0;
    total_ = 0;
}

void LossWindow::step(bool lost)
{
    marks_[static_cast<std::size_t>(position_)] = lost ? 1 : 0;
    position_ = (position_ + 1) % kPositions;
    // The slot written next is emptied here and its mark uncounted, so the write above never
    // covers a mark and the count stays at 99 or less.
    auto& next = marks_[static_cast<std::size_t>(position_)];
    if (next != 0) {
        --marksSet_;
        next = 0;
    }
    if (lost) {
        ++marksSet_;
        ++total_;
    }
}

void LossWindow::account(std::uint16_t sequence)
{
    if (sequence == expected_) {
        step(false);
        expected_ = static_cast<std::uint16_t>(sequence + 1);
        return;
    }
    // The signed 16-bit difference handles the wrap: expected 65535 and arriving 2 give -3, so
    // three are lost.
    const int behind = static_cast<std::int16_t>(static_cast<std::uint16_t>(expected_ - sequence));
    int lost = 0;
    if (behind < 0) {
        lost = -behind;
        expected_ = static_cast<std::uint16_t>(sequence + 1);
    } else if (behind > kLateLimit) {
        lost = 65536 - behind;
        expected_ = static_cast<std::uint16_t>(sequence + 1);
    } else {
        lost = 1;
    }
    if (lost > kLossRunLimit)
        lost = kCappedLosses;
    for (int i = 0; i < lost; ++i)
        step(true);
}

}  // namespace stream::rtsp
