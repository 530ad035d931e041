// The video output's queue: at most 61 planes, and a full queue drops the
// plane that found it full and every plane after it up to the next intra
// plane, so that the decoder never gets a predicted plane whose reference
// was dropped.
#include "stream/graph/vop_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace stream::graph;
using Bytes = std::vector<std::uint8_t>;

// A plane of the given coding type (0 intra, 1 predicted, 2 bidirectional,
// 3 sprite) with a tag byte after its header.
Bytes plane(int codingType, std::uint8_t tag = 0, std::size_t size = 16)
{
    Bytes b(std::max<std::size_t>(size, 6), 0x55);
    b[0] = 0;
    b[1] = 0;
    b[2] = 1;
    b[3] = 0xB6;
    b[4] = static_cast<std::uint8_t>(codingType << 6 | 0x10);
    b[5] = tag;
    return b;
}

TEST(VopType, ReadsTheCodingTypeOfTheFirstPlane)
{
    struct Case {
        const char* what;
        Bytes bytes;
        VopType type;
    };
    Bytes afterHeaders = {0, 0, 1, 0xB3, 0, 0x10, 7};  // a group header first
    const Bytes p = plane(1);
    afterHeaders.insert(afterHeaders.end(), p.begin(), p.end());
    const Case cases[] = {
        {"intra", plane(0), VopType::Intra},
        {"predicted", plane(1), VopType::Predicted},
        {"bidirectional", plane(2), VopType::Bidirectional},
        {"sprite", plane(3), VopType::Sprite},
        {"after other headers", afterHeaders, VopType::Predicted},
        {"a start code without its type byte", {0, 0, 1, 0xB6}, VopType::None},
        {"no plane start code", {0, 0, 1, 0xB3, 0x00, 0x10}, VopType::None},
        {"empty", {}, VopType::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vopType(c.bytes), c.type) << c.what;
}

TEST(VopQueue, HoldsSixtyOnePlanes)
{
    VopQueue queue(1024);
    for (int i = 0; i < 61; ++i)
        ASSERT_EQ(queue.push(plane(i % 15 == 0 ? 0 : 1), {}), VopQueue::Outcome::Queued) << i;
    EXPECT_EQ(queue.push(plane(1), {}), VopQueue::Outcome::DroppedFull);
    EXPECT_EQ(queue.size(), 61u);
}

// A sequence of pushes and pops, written as text: "I"/"P" push an intra or
// predicted plane, "-" pops one; the expected outcomes are "q" queued, "f"
// dropped because full, "k" dropped while waiting for an intra plane and
// "L" refused as too large ("B" pushes a plane larger than the buffer).
struct Sequence {
    const char* what;
    std::size_t prefill;  // planes queued first (intra, then predicted)
    std::string steps;
    std::string outcomes;
};

TEST(VopQueue, AFullQueueDropsUpToTheNextIntraPlane)
{
    const Sequence cases[] = {
        {"room: everything is queued", 0, "IPPIP", "qqqqq"},
        {"full: predicted planes are dropped even after room appears", 61, "P-P-P", "f.k.k"},
        {"full: the next intra plane is queued when there is room", 61, "P--PIP", "f..kqq"},
        {"full: an intra plane that finds the queue full starts the drop too", 61, "I-P-IP", "f.k.qq"},
        {"full again at the intra plane: the drop goes on", 61, "PPI-P-IP", "fkf.k.qq"},
        {"too large: refused, and its predicted planes dropped", 0, "IBPPIP", "qLkkqq"},
    };
    for (const Sequence& c : cases) {
        VopQueue queue(64);
        for (std::size_t i = 0; i < c.prefill; ++i)
            queue.push(plane(i == 0 ? 0 : 1), {});
        std::string got;
        std::uint8_t tag = 1;
        for (char step : c.steps) {
            if (step == '-') {
                queue.pop();
                got += '.';
                continue;
            }
            const Bytes b = step == 'B' ? plane(1, tag, 65) : plane(step == 'I' ? 0 : 1, tag);
            ++tag;
            switch (queue.push(b, {})) {
            case VopQueue::Outcome::Queued:
                got += 'q';
                break;
            case VopQueue::Outcome::DroppedFull:
                got += 'f';
                break;
            case VopQueue::Outcome::DroppedToKey:
                got += 'k';
                break;
            case VopQueue::Outcome::DroppedTooLarge:
                got += 'L';
                break;
            }
        }
        EXPECT_EQ(got, c.outcomes) << c.what;
    }
}

TEST(VopQueue, HandsPlanesOutInOrderAndCountsEveryOutcome)
{
    VopQueue queue(64);
    for (int i = 0; i < 61; ++i)
        queue.push(plane(i == 0 ? 0 : 1, static_cast<std::uint8_t>(i)), {});
    queue.push(plane(1, 200), {});  // full
    queue.pop();
    queue.push(plane(1, 201), {});  // waits for an intra plane
    queue.push(plane(0, 202), {});
    std::vector<std::uint8_t> tags;
    while (auto b = queue.pop())
        tags.push_back(b->bytes[5]);
    ASSERT_EQ(tags.size(), 61u);
    EXPECT_EQ(tags.front(), 1);
    EXPECT_EQ(tags[59], 60);
    EXPECT_EQ(tags.back(), 202);
    const auto& n = queue.counts();
    EXPECT_EQ(n.pushed, 64u);
    EXPECT_EQ(n.queued, 62u);
    EXPECT_EQ(n.droppedFull, 1u);
    EXPECT_EQ(n.droppedToKey, 1u);
}

TEST(VopQueue, AfterAClearOnlyAnIntraPlaneIsTaken)
{
    VopQueue queue(64);
    queue.push(plane(0), {});
    queue.push(plane(1), {});
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.push(plane(1), {}), VopQueue::Outcome::DroppedToKey);
    EXPECT_EQ(queue.push(plane(0), {}), VopQueue::Outcome::Queued);
}

}  // namespace
