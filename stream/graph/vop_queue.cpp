/*
 * push() decides admission around one flag, dropping_: a refusal or clear() raises it, and only an
 * intra-coded block lowers it. pop() hands blocks out in arrival order and leaves the flag alone,
 * so room made by popping does not end a drop.
 */
#include "stream/graph/vop_queue.h"

namespace stream::graph {

VopType vopType(std::span<const std::uint8_t> bytes)
{
    // The bound keeps the byte after the start code readable; its top two bits give the type, so
    // 0x50 >> 6 = 1 is Predicted.
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB6) {
            switch (bytes[i + 4] >> 6) {
            case 0:
                return VopType::Intra;
            case 1:
                return VopType::Predicted;
            case 2:
                return VopType::Bidirectional;
            default:
                return VopType::Sprite;
            }
        }
    }
    return VopType::None;
}

VopQueue::Outcome VopQueue::push(std::span<const std::uint8_t> bytes, Clock::time_point arrival)
{
    ++counts_.pushed;
    if (dropping_) {
        if (vopType(bytes) != VopType::Intra) {
            ++counts_.droppedToKey;
            return Outcome::DroppedToKey;
        }
        // Lowered before the checks below, so an intra block that fails one of them starts the
        // drop again.
        dropping_ = false;
    }
    if (bytes.size() > largestBlock_) {
        dropping_ = true;
        ++counts_.droppedTooLarge;
        return Outcome::DroppedTooLarge;
    }
    if (blocks_.size() >= kLimit) {
        dropping_ = true;
        ++counts_.droppedFull;
        return Outcome::DroppedFull;
    }
    blocks_.push_back({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), arrival});
    ++counts_.queued;
    return Outcome::Queued;
}

std::optional<VopQueue::Block> VopQueue::pop()
{
    if (blocks_.empty())
        return std::nullopt;
    Block b = std::move(blocks_.front());
    blocks_.pop_front();
    return b;
}

void VopQueue::clear()
{
    blocks_.clear();
    dropping_ = true;
}

}  // namespace stream::graph
