// Payloads into samples: times, durations, key-frame and damaged flags, the
// averaged frame gap, and the ring and queue limits.

#include "asf_test_support.h"
#include "stream/asf/asf_sample_queue.h"

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;

// took tells a delivered sample from an empty queue; size cannot, because a damaged sample is
// delivered with size 0.
struct Taken {
    std::uint32_t size = 0;
    AsfSample record;
    Bytes bytes;
    bool took = false;
};

// Takes one sample into a fresh buffer of the given room and keeps just the bytes reported as
// written. With partial set, the object still under assembly may be delivered too.
Taken takeOne(SampleQueue& q, bool partial = false, std::size_t room = kMaxSampleSize)
{
    Taken t;
    Bytes destination(room);
    t.size = q.take(destination, t.record, partial, t.took);
    t.bytes.assign(destination.begin(), destination.begin() + t.size);
    return t;
}

SamplePayload payload(std::uint32_t number, std::uint32_t offset, std::uint32_t objectSize, std::uint32_t t,
                   const Bytes& bytes, bool key = false)
{
    return SamplePayload{number, offset, objectSize, t, key, bytes};
}

// Whole video objects of 10 bytes at the given times.
SampleQueue videoAt(const std::vector<std::uint32_t>& times, std::int64_t lastAudio = kNoAudioTime)
{
    SampleQueue q(SampleQueue::Kind::Video, kVideoRingSize);
    EXPECT_TRUE(q.allocate());
    const Bytes bytes(10, 0x33);
    // Each object is closed by the arrival of the next, so n times leave n - 1 samples ready and
    // the last one under assembly. The first alone is a key frame.
    for (std::size_t i = 0; i < times.size(); ++i)
        q.add(payload(static_cast<std::uint32_t>(i), 0, 10, times[i], bytes, i == 0), lastAudio);
    return q;
}

TEST(AsfSampleQueue, VideoEndTimesAndDamageFollowTheFrameGaps)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> times;
        std::uint32_t firstEnd;
        bool firstDamaged;
        std::uint32_t defaultAfter;
    };
    // defaultAfter is read once all objects are in, so it reflects the last usable gap: 133 - 66 =
    // 67 in the first row. In the rows that go back or repeat, the first object ends at 500 + 80 =
    // 580, using the initial default of 80, and the later gap of 66 becomes the default
    // afterwards.
    const Case cases[] = {
        {"66 ms apart: the gap is the new default", {0, 66, 133}, 66, false, 67},
        {"a gap of exactly 1000 ms", {0, 1000, 1066}, 1000, false, 66},
        {"a jump of 1500 ms: damaged, the last gap as duration", {0, 66, 1566, 1632}, 66, false, 66},
        {"a time going back: damaged with the default", {500, 400, 466}, 580, true, 66},
        {"the same time twice: damaged", {500, 500, 566}, 580, true, 66},
        {"a next time of 0: damaged", {0, 0}, 80, true, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleQueue q = videoAt(c.times);
        const Taken first = takeOne(q);
        ASSERT_TRUE(first.took);
        EXPECT_EQ(first.record.endMs, c.firstEnd);
        EXPECT_EQ(first.record.damaged, c.firstDamaged);
        // A damaged sample keeps its times but carries no bytes.
        EXPECT_EQ(first.size, c.firstDamaged ? 0u : 10u);
        EXPECT_EQ(q.defaultDurationMs(), c.defaultAfter);
    }
    // The jump row: the object before the jump is damaged and ends one
    // frame gap after its start.
    SampleQueue q = videoAt({0, 66, 1566, 1632});
    // The first object, from 0 to 66, is taken only to reach the one before the jump.
    takeOne(q);
    const Taken beforeJump = takeOne(q);
    EXPECT_TRUE(beforeJump.record.damaged);
    EXPECT_EQ(beforeJump.size, 0u);
    EXPECT_EQ(beforeJump.record.presentationMs, 66u);
    // The 1500 ms gap is refused as a duration, so the default learned from the gap before it
    // applies: 66 + 66 = 132.
    EXPECT_EQ(beforeJump.record.endMs, 132u);
    const Taken afterJump = takeOne(q);
    EXPECT_FALSE(afterJump.record.damaged);
    EXPECT_EQ(afterJump.record.endMs, 1632u);
}

TEST(AsfSampleQueue, TheAverageGapReplacesTheDefaultFromTheEleventhGap)
{
    std::vector<std::uint32_t> times;
    // Integer division makes the gaps alternate between 66 and 67 ms, as real 15 fps timestamps
    // do. Fourteen times give thirteen gaps.
    for (int n = 0; n < 14; ++n)
        times.push_back(static_cast<std::uint32_t>(n * 1000 / 15));  // 0, 66, 133, 200 ...
    SampleQueue q(SampleQueue::Kind::Video, kVideoRingSize);
    ASSERT_TRUE(q.allocate());
    EXPECT_EQ(q.defaultDurationMs(), 80u);
    const Bytes bytes(4, 1);
    std::vector<bool> changed;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const auto r = q.add(payload(static_cast<std::uint32_t>(i), 0, 4, times[i], bytes), kNoAudioTime);
        // intervalChanged reports the average taking effect, not each move of the default: the
        // default already goes from 80 to 66 at object 1, yet the flag must stay false until
        // object 11.
        changed.push_back(r.intervalChanged);
        if (i == 1)
            EXPECT_EQ(q.defaultDurationMs(), 66u);
    }
    // Gaps complete with objects 1..13; the eleventh completes with object 11.
    for (std::size_t i = 0; i < changed.size(); ++i)
        EXPECT_EQ(changed[i], i >= 11) << i;
    // 866 ms over 13 gaps is 66.6, and the fraction is dropped.
    EXPECT_EQ(q.averagedIntervalMs(), 66u);
    EXPECT_EQ(q.defaultDurationMs(), 66u);
}

TEST(AsfSampleQueue, PayloadsJoinIntoObjects)
{
    SampleQueue q(SampleQueue::Kind::Video, kVideoRingSize);
    ASSERT_TRUE(q.allocate());
    const Bytes a(600, 0xA1), b(400, 0xB2), c(5, 0xC3);
    q.add(payload(7, 0, 1000, 100, a, true), kNoAudioTime);
    q.add(payload(7, 600, 1000, 100, b, false), kNoAudioTime);
    // All 1000 bytes are present, yet the object is not ready: it counts as finished once a
    // payload with another object number arrives, which object 8 then brings.
    EXPECT_EQ(q.ready(), 0u);
    q.add(payload(8, 0, 5, 166, c), kNoAudioTime);
    EXPECT_EQ(q.ready(), 1u);
    const Taken t = takeOne(q);
    EXPECT_EQ(t.size, 1000u);
    // The second payload had no key bit, so the flag must come from the payload that started the
    // object.
    EXPECT_TRUE(t.record.keyFrame);
    EXPECT_EQ(t.record.objectNumber, 7u);
    Bytes expected = a;
    append(expected, b);
    EXPECT_EQ(t.bytes, expected);
    // Taking object 7 frees its 1000 bytes; the 5 bytes of object 8 remain in the ring.
    EXPECT_EQ(q.ringUsed(), 5u);
}

TEST(AsfSampleQueue, BrokenObjectsAreDeliveredAsDamaged)
{
    const Bytes half(50, 1);
    struct Case {
        const char* what;
        SampleQueue::Kind kind;
        std::vector<SamplePayload> payloads;
        std::int64_t lastAudio;
    };
    // In each row object 1 is the broken one and object 2 arrives to close it. The middle-loss row
    // skips bytes 50 to 99, and the oversized row claims one byte more than the limit.
    const Case cases[] = {
        {"video: lost start (first payload at offset 50)", SampleQueue::Kind::Video,
         {payload(1, 50, 100, 0, half), payload(2, 0, 100, 66, half)}, kNoAudioTime},
        {"video: a payload in the middle lost", SampleQueue::Kind::Video,
         {payload(1, 0, 150, 0, half), payload(1, 100, 150, 0, half), payload(2, 0, 100, 66, half)}, kNoAudioTime},
        {"video: tail lost (bytes short of the object size)", SampleQueue::Kind::Video,
         {payload(1, 0, 100, 0, half), payload(2, 0, 100, 66, half)}, kNoAudioTime},
        {"video: over 10 s from the audio", SampleQueue::Kind::Video,
         {payload(1, 0, 50, 20000, half), payload(2, 0, 50, 19000, half)}, 9000},
        {"audio: bytes short of the object size", SampleQueue::Kind::Audio,
         {payload(1, 0, 128, 0, half), payload(2, 0, 50, 32, half)}, kNoAudioTime},
        {"audio: lost start", SampleQueue::Kind::Audio, {payload(1, 64, 114, 0, half), payload(2, 0, 50, 32, half)}, kNoAudioTime},
        {"object larger than 409600 bytes", SampleQueue::Kind::Video,
         {payload(1, 0, 409601, 0, half), payload(2, 0, 50, 66, half)}, kNoAudioTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleQueue q(c.kind, c.kind == SampleQueue::Kind::Video ? kVideoRingSize : kAudioRingSize);
        ASSERT_TRUE(q.allocate());
        for (const SamplePayload& p : c.payloads)
            q.add(p, c.lastAudio);
        // Taken without the partial flag, so this is object 1; object 2 is still under assembly
        // and its 50 bytes are what the ring holds afterwards.
        const Taken t = takeOne(q);
        ASSERT_TRUE(t.took);
        EXPECT_TRUE(t.record.damaged);
        EXPECT_EQ(t.size, 0u);
        EXPECT_EQ(q.ringUsed(), 50u) << "the damaged object's bytes are freed";
    }
    // Audio at most 10 s from video is fine; the first audio time counts.
    SampleQueue q = videoAt({20000, 20066}, 10000);
    // 20000 is exactly 10000 ms from the audio time, which is still within the limit. The object
    // at 20066 is not taken here; it only closes the first.
    EXPECT_FALSE(takeOne(q).record.damaged);
}

TEST(AsfSampleQueue, AFullRingDamagesTheNewSampleAndKeepsTheUnreadOnes)
{
    SampleQueue q(SampleQueue::Kind::Audio, kAudioRingSize);
    ASSERT_TRUE(q.allocate());
    // 120 objects of 256 bytes take 30720 of the 65536 bytes.
    std::vector<Bytes> objects;
    for (std::uint32_t n = 0; n < 120; ++n)
        objects.emplace_back(256, static_cast<std::uint8_t>(n));
    for (std::uint32_t n = 0; n < 120; ++n)
        q.add(payload(n, 0, 256, n * 64, objects[n]), kNoAudioTime);
    // A big object that does not fit in the room left.
    const Bytes big(65536 - 120 * 256 + 1, 0xEE);
    q.add(payload(200, 0, static_cast<std::uint32_t>(big.size()), 120 * 64, big), kNoAudioTime);
    // Object 201 closes the big one. Its 4 bytes must still find room, which shows that the failed
    // object does not keep the ring filled.
    q.add(payload(201, 0, 4, 121 * 64, Bytes(4, 0x44)), kNoAudioTime);
    for (std::uint32_t n = 0; n < 120; ++n) {
        const Taken t = takeOne(q);
        ASSERT_EQ(t.size, 256u) << n;
        EXPECT_EQ(t.bytes, objects[n]) << n;
    }
    const Taken damaged = takeOne(q);
    EXPECT_TRUE(damaged.record.damaged);
    EXPECT_EQ(damaged.record.objectNumber, 200u);
    // Nothing follows object 201, so it is still the entry under assembly and needs the partial
    // flag.
    EXPECT_EQ(takeOne(q, true).bytes, Bytes(4, 0x44));
    EXPECT_EQ(q.ringUsed(), 0u);
}

TEST(AsfSampleQueue, AFullQueueDropsItsOldestSample)
{
    SampleQueue q(SampleQueue::Kind::Audio, kAudioRingSize);
    ASSERT_TRUE(q.allocate());
    for (std::uint32_t n = 0; n < 140; ++n)
        q.add(payload(n & 0xFF, 0, 8, n * 32, Bytes(8, static_cast<std::uint8_t>(n))), kNoAudioTime);
    // Object 139 is still under assembly, so 139 were finished. Twelve of them are dropped and 127
    // stay ready.
    EXPECT_EQ(q.ready(), kQueueEntries - 1);
    const Taken oldest = takeOne(q);
    EXPECT_EQ(oldest.record.objectNumber, 12u);  // 0..11 dropped; 139 under assembly
    EXPECT_EQ(oldest.bytes, Bytes(8, 12));
    // The 126 samples still ready and the one under assembly hold 8 bytes each; the dropped ones
    // must have given theirs back.
    EXPECT_EQ(q.ringUsed(), 127u * 8);
}

TEST(AsfSampleQueue, TakingFollowsTheQueueAndThePartialFlag)
{
    SampleQueue q(SampleQueue::Kind::Audio, kAudioRingSize);
    ASSERT_TRUE(q.allocate());
    EXPECT_FALSE(takeOne(q, true).took);
    q.add(payload(1, 0, 8, 0, Bytes(4, 1)), kNoAudioTime);
    EXPECT_FALSE(takeOne(q, true).took) << "half an object is not delivered";
    q.add(payload(1, 4, 8, 0, Bytes(4, 2)), kNoAudioTime);
    EXPECT_FALSE(takeOne(q, false).took) << "the entry under assembly needs the partial flag";
    const Taken whole = takeOne(q, true);
    ASSERT_TRUE(whole.took);
    EXPECT_EQ(whole.size, 8u);
    // No later object exists to give the end time, so the default duration is added to the start
    // at 0.
    EXPECT_EQ(whole.record.endMs, 64u) << "start + the default audio duration";
    // An entry delivered early through the partial flag must not be delivered a second time.
    EXPECT_FALSE(takeOne(q, true).took);
    // The next object starts afresh.
    q.add(payload(2, 0, 4, 32, Bytes(4, 3)), kNoAudioTime);
    q.add(payload(3, 0, 4, 64, Bytes(4, 4)), kNoAudioTime);
    const Taken next = takeOne(q);
    EXPECT_EQ(next.bytes, Bytes(4, 3));
    // Object 3 has arrived, so object 2 ends at its start time and not at 32 plus the default.
    EXPECT_EQ(next.record.endMs, 64u);

    // A destination too small for the sample: delivered as damaged.
    q.add(payload(4, 0, 100, 96, Bytes(100, 5)), kNoAudioTime);
    // Object 5 closes object 4, so that the cramped take below finds object 4 ready without the
    // partial flag.
    q.add(payload(5, 0, 4, 128, Bytes(4, 6)), kNoAudioTime);
    takeOne(q);  // object 3
    // One byte less than the 100-byte sample needs. The sample still leaves the queue, but with no
    // bytes.
    const Taken cramped = takeOne(q, false, 99);
    EXPECT_TRUE(cramped.took);
    EXPECT_EQ(cramped.size, 0u);
    EXPECT_TRUE(cramped.record.damaged);
}

}  // namespace
}  // namespace asftest
