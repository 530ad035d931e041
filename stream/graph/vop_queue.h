#pragma once
// The video output's queue of video object planes (VOPs) waiting to be
// decoded, bounded at 61, with the rule for a full queue: the plane that
// finds it full is dropped, and so is every following plane up to the next
// intra-coded one. A predicted plane refers to the one before it, so
// dropping a single plane would damage every picture up to the next key
// frame; dropping up to that key frame leaves only whole pictures.
//
// A plane larger than the output's sample buffer is refused as well (it
// could not be handed on), and it starts the same drop.
//
// Not thread-safe: the video output guards it with its own lock.

#include "stream/graph/media_sample.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace stream::graph {

enum class VopType { Intra, Predicted, Bidirectional, Sprite, None };

// The coding type of the first video object plane in `bytes` (the two bits
// after its start code 00 00 01 B6); None when there is no complete one.
VopType vopType(std::span<const std::uint8_t> bytes);

class VopQueue {
public:
    static constexpr std::size_t kLimit = 61;

    enum class Outcome { Queued, DroppedFull, DroppedToKey, DroppedTooLarge };

    struct Block {
        std::vector<std::uint8_t> bytes;
        Clock::time_point arrival;
    };

    struct Counts {
        std::uint64_t pushed = 0;
        std::uint64_t queued = 0;
        std::uint64_t droppedFull = 0;
        std::uint64_t droppedToKey = 0;
        std::uint64_t droppedTooLarge = 0;
    };

    explicit VopQueue(std::size_t largestBlock) : largestBlock_(largestBlock) {}

    Outcome push(std::span<const std::uint8_t> bytes, Clock::time_point arrival);
    std::optional<Block> pop();
    std::size_t size() const { return blocks_.size(); }
    bool empty() const { return blocks_.empty(); }
    // Drops everything queued; the next plane is taken only when it is
    // intra-coded (the decoder starts afresh after a clear).
    void clear();
    bool dropping() const { return dropping_; }
    const Counts& counts() const { return counts_; }

private:
    std::size_t largestBlock_;
    std::deque<Block> blocks_;
    bool dropping_ = false;
    Counts counts_;
};

}  // namespace stream::graph
