#pragma once
// Lost-datagram accounting of the RTP receiver: a window of the last 100
// sequence positions, each marked when a datagram was missing there, a
// count of the marks set (the loss rate in percent) and a running total.
//
// Each arriving sequence number q is compared with the expected one e
// (16 bits, so numbers wrap):
//  - q = e: no loss; one clear position; e becomes q + 1;
//  - q ahead of e: the numbers between count as lost; e becomes q + 1;
//  - q more than 10 behind e: taken as a wrap of the numbers, the distance
//    the long way round counts as lost; e becomes q + 1;
//  - q 1 to 10 behind e: a late datagram; one loss, e stays.
// A run of more than 100 losses counts as 99 (the window cannot show more).
// Pure arithmetic: no clock, no lock.

#include <array>
#include <cstdint>

namespace stream::rtsp {

class LossWindow {
public:
    static constexpr int kPositions = 100;
    static constexpr int kLateLimit = 10;

    void clear();  // marks, count and total; the expected number stays
    void account(std::uint16_t sequence);

    int rate() const { return marksSet_; }
    std::uint32_t total() const { return total_; }
    std::uint16_t expected() const { return expected_; }
    void setExpected(std::uint16_t sequence) { expected_ = sequence; }

private:
    void step(bool lost);

    std::array<std::uint8_t, kPositions> marks_{};
    int position_ = 0;
    int marksSet_ = 0;
    std::uint32_t total_ = 0;
    std::uint16_t expected_ = 0;
};

}  // namespace stream::rtsp
