// The RTP receiver's work on each datagram: the header gathering and patch,
// payloads behind extensions, and what a full store does.

#include "stream/rtsp/rtp_receiver_stage.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace stream::rtsp;
using Bytes = std::vector<std::uint8_t>;

// Shared by all tests of the program and never set back, so a new stage may see its first datagram
// with any number. Within a test the numbers follow on without gaps.
std::uint16_t g_sequence = 0;

// A datagram of payload type 101 with the next sequence number.
Bytes datagramWith(const Bytes& payload, bool extension = false)
{
    // 0x80 is RTP version 2 with no other bit set, and 0x90 adds the extension bit. Timestamp and
    // SSRC stay zero.
    Bytes d{static_cast<std::uint8_t>(extension ? 0x90 : 0x80), 101, static_cast<std::uint8_t>(g_sequence >> 8),
            static_cast<std::uint8_t>(g_sequence), 0, 0, 0, 0, 0, 0, 0, 0};
    ++g_sequence;
    // A 4-byte head that announces two words, then those 8 bytes, so the payload starts at 24
    // instead of 12. The exact comparisons of the stored bytes would show any extension byte taken
    // for payload.
    if (extension)
        d.insert(d.end(), {0xAB, 0xCD, 0, 2, 9, 9, 9, 9, 9, 9, 9, 9});
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// The stream: byte i is i modulo 256.
Bytes streamBytes(std::size_t from, std::size_t length)
{
    // Each value depends on its position in the stream, so a lost, repeated or misplaced piece
    // shows up in a comparison.
    Bytes b(length);
    for (std::size_t i = 0; i < length; ++i)
        b[i] = static_cast<std::uint8_t>(from + i);
    return b;
}

// Empties the store in one read; the buffer is as large as kSize.
Bytes readAll(StreamStore& store)
{
    Bytes out(StreamStore::kSize);
    out.resize(store.Read(out));
    return out;
}

// What the stage is expected to make of the gathered block: 0xFF in bytes 86 to 89 and zero in 90
// to 109. The block must be at least 110 bytes long; the shortest in the table has 134.
Bytes patched(Bytes block)
{
    for (std::size_t i = 86; i < 90; ++i)
        block[i] = 0xFF;
    for (std::size_t i = 90; i < 110; ++i)
        block[i] = 0;
    return block;
}

// The payloads before firstWrite add up to at least 134 bytes, and the one at firstWrite is the
// first to arrive after that.
struct GatherCase {
    std::string name;
    std::vector<std::size_t> payloads;
    std::size_t firstWrite;  // index of the payload that releases the gathered block
};

// Test names and failure messages show the row by its name.
void PrintTo(const GatherCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderGathering : public ::testing::TestWithParam<GatherCase> {};

TEST_P(HeaderGathering, NothingIsWrittenUntilTheBlockIsCompleteAndFollowed)
{
    const GatherCase& c = GetParam();
    StreamStore store;
    ASSERT_TRUE(store.Open());
    RtpReceiverStage stage(store);
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.payloads.size(); ++i) {
        // Every second payload sits behind an extension, so both the gathering and the later
        // direct writes have to skip it.
        stage.process(datagramWith(streamBytes(at, c.payloads[i]), i % 2 == 1));
        at += c.payloads[i];
        // Holds even for the payload that completes the block: it is written only when another one
        // follows.
        if (i < c.firstWrite) {
            EXPECT_EQ(store.used(), 0u) << "after payload " << i;
            EXPECT_TRUE(stage.gathering());
        }
    }
    EXPECT_FALSE(stage.gathering());
    const Bytes stored = readAll(store);
    std::size_t gathered = 0;
    for (std::size_t i = 0; i < c.firstWrite; ++i)
        gathered += c.payloads[i];
    // Gathering takes whole payloads, so the block can be longer than 134 bytes: 160 for 100 + 60,
    // or 1400 for one big payload. The patch stays at the same offsets.
    Bytes expected = patched(streamBytes(0, gathered));
    const Bytes rest = streamBytes(gathered, at - gathered);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(stored, expected);
}

// In the third row 133 + 1 reaches 134 at index 1, and index 2 releases the block. In the last row
// four payloads give 120, the fifth 150, and the 7 bytes at index 5 release them.
INSTANTIATE_TEST_SUITE_P(Table, HeaderGathering,
                         ::testing::Values(GatherCase{"payloads_100_60_then_a_third", {100, 60, 50}, 2},
                                           GatherCase{"exactly_134_then_one", {134, 1}, 1},
                                           GatherCase{"133_then_1_then_1", {133, 1, 1}, 2},
                                           GatherCase{"one_big_payload_first", {1400, 1400, 1400}, 1},
                                           GatherCase{"many_small", {30, 30, 30, 30, 30, 7, 99}, 5}),
                         [](const auto& info) { return info.param.name; });

TEST(HeaderGathering, EmptyPayloadsCountLossesButAddNothing)
{
    StreamStore store;
    ASSERT_TRUE(store.Open());
    RtpReceiverStage stage(store);
    stage.process(datagramWith({}));
    EXPECT_EQ(stage.gatheredLength(), 0u);
    EXPECT_TRUE(stage.gathering());
}

TEST(HeaderGathering, ResetGathersTheNextStreamAgain)
{
    StreamStore store;
    ASSERT_TRUE(store.Open());
    RtpReceiverStage stage(store);
    stage.process(datagramWith(streamBytes(0, 200)));
    stage.process(datagramWith(streamBytes(200, 10)));
    readAll(store);
    // Without the reset the next 140 bytes would go straight to the store, and used() would not be
    // 0 below.
    stage.resetGathering();
    stage.process(datagramWith(streamBytes(0, 140)));
    EXPECT_EQ(store.used(), 0u);
    stage.process(datagramWith(streamBytes(140, 5)));
    EXPECT_EQ(readAll(store).size(), 145u);
}

TEST(StoreFull, APayloadThatDoesNotFitIsDroppedAndLaterOnesStillCome)
{
    // Room for 600 bytes: after 400, the payload of 300 exceeds the 200 left and is dropped whole,
    // while 100 still fits and makes 500. The stored stream then jumps from byte 399 to byte 700.
    StreamStore store(600);
    ASSERT_TRUE(store.Open());
    RtpReceiverStage stage(store);
    stage.process(datagramWith(streamBytes(0, 200)));
    stage.process(datagramWith(streamBytes(200, 200)));  // 400 written
    stage.process(datagramWith(streamBytes(400, 300)));  // does not fit: dropped
    EXPECT_EQ(stage.bytesDropped(), 300u);
    stage.process(datagramWith(streamBytes(700, 100)));  // fits
    EXPECT_EQ(stage.bytesStored(), 500u);
    const Bytes stored = readAll(store);
    ASSERT_EQ(stored.size(), 500u);
    EXPECT_EQ(Bytes(stored.begin() + 400, stored.end()), streamBytes(700, 100));
}

}  // namespace
