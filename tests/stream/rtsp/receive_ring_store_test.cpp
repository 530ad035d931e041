// The packet ring and the stream store: sizes, refusal rules and the order
// of what comes out, also with a writer and a reader on two threads.

#include "stream/rtsp/packet_ring.h"
#include "stream/rtsp/stream_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace stream::rtsp;
using Bytes = std::vector<std::uint8_t>;

// Rising values make a shifted, swapped or missing byte show up in a comparison. They wrap after
// 255, so long blocks repeat every 256 bytes.
Bytes counting(std::size_t length, std::uint8_t from)
{
    Bytes b(length);
    std::iota(b.begin(), b.end(), from);
    return b;
}

TEST(PacketRing, HoldsOneDatagramLessThanItHasSlots)
{
    PacketRing ring;
    Bytes out(8000);
    // The first byte of each datagram is its index, which lets the later read prove that the
    // oldest comes out first.
    for (std::size_t i = 0; i < PacketRing::kSlotCount - 1; ++i)
        ASSERT_TRUE(ring.Put(counting(20, static_cast<std::uint8_t>(i)))) << i;
    EXPECT_FALSE(ring.Put(counting(20, 0))) << "the 256th datagram finds the ring full";
    EXPECT_EQ(ring.size(), 255u);
    EXPECT_EQ(ring.highWater(), 255u);
    ASSERT_EQ(ring.Get(out), 20u);
    EXPECT_EQ(out[0], 0) << "oldest first";
    EXPECT_TRUE(ring.Put(counting(20, 0))) << "one slot freed, one datagram fits";
}

TEST(PacketRing, KeepsEachDatagramsLengthAndBytes)
{
    PacketRing ring;
    // All five are stored before any is read, so each slot must remember its own length. The list
    // covers the extremes, one byte and a completely full slot.
    const std::vector<std::size_t> lengths{1, 12, 2048, PacketRing::kSlotSize, 300};
    for (std::size_t length : lengths)
        ASSERT_TRUE(ring.Put(counting(length, static_cast<std::uint8_t>(length))));
    Bytes out(8000);
    for (std::size_t length : lengths) {
        ASSERT_EQ(ring.Get(out), length);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)),
                  counting(length, static_cast<std::uint8_t>(length)));
    }
    EXPECT_FALSE(ring.HasData());
    EXPECT_EQ(ring.Get(out), 0u);
}

TEST(PacketRing, RefusesWhatItCouldNotGiveBackWhole)
{
    PacketRing ring;
    // Get returns 0 for an empty ring, so a stored empty datagram could not be told from no
    // datagram.
    EXPECT_FALSE(ring.Put({})) << "an empty datagram";
    EXPECT_FALSE(ring.Put(Bytes(PacketRing::kSlotSize + 1, 0))) << "longer than a slot";
    ASSERT_TRUE(ring.Put(Bytes(10, 1)));
    // The waiting datagram has ten bytes and would fit here; the refusal depends on the slot size,
    // not on the stored length. The datagram stays in the ring for a later Get.
    Bytes small(PacketRing::kSlotSize - 1);
    EXPECT_EQ(ring.Get(small), 0u) << "a destination smaller than a slot takes nothing";
    EXPECT_TRUE(ring.HasData());
}

TEST(PacketRing, OneWriterOneReaderLoseNothing)
{
    PacketRing ring(8, 64);
    constexpr int kCount = 20000;
    std::thread writer([&] {
        // The index moves on only after a successful Put, so a datagram refused by a full ring is
        // offered again unchanged.
        for (int i = 0; i < kCount;) {
            const Bytes d{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                          static_cast<std::uint8_t>(i % 7)};
            if (ring.Put(std::span<const std::uint8_t>(d.data(), 1 + static_cast<std::size_t>(i % 3))))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    Bytes out(64);
    int mismatches = 0;
    for (int i = 0; i < kCount;) {
        const std::size_t got = ring.Get(out);
        if (got == 0) {
            std::this_thread::yield();
            continue;
        }
        // Length and low byte together repeat only every 768 datagrams: 0 and 256 share the byte 0
        // but have lengths 1 and 2. Differences are counted rather than asserted, because a fatal
        // assertion would leave the test before the join, and destroying a joinable thread ends
        // the program.
        if (got != 1 + static_cast<std::size_t>(i % 3) || out[0] != static_cast<std::uint8_t>(i))
            ++mismatches;
        ++i;
    }
    writer.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(StreamStore, RefusesAWriteThatDoesNotFitWhole)
{
    StreamStore store(16);
    Bytes out(16);
    EXPECT_FALSE(store.Write(Bytes(4, 1))) << "closed";
    EXPECT_EQ(store.Read(out), 0u) << "closed";
    ASSERT_TRUE(store.Open());
    // Of 16 bytes at most 15 can be in use, which is why ten stored bytes leave room for five and
    // the write of six is refused.
    EXPECT_FALSE(store.Write(Bytes(16, 1))) << "a full-size write would make the ring look empty";
    EXPECT_TRUE(store.Write(counting(10, 0)));
    EXPECT_FALSE(store.Write(Bytes(6, 1))) << "five bytes free";
    EXPECT_EQ(store.used(), 10u) << "nothing of a refused write is kept";
    EXPECT_TRUE(store.Write(counting(5, 10)));
    EXPECT_EQ(store.used(), 15u);
    EXPECT_EQ(store.Read(out), 15u);
    // The two accepted writes join up as 0 to 14; any byte kept from the refused write between
    // them would break the run.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 15), counting(15, 0));
}

TEST(StreamStore, WrapsWritesAndReads)
{
    StreamStore store(16);
    ASSERT_TRUE(store.Open());
    Bytes out(16);
    ASSERT_TRUE(store.Write(counting(12, 0)));
    // Leaves the bytes 10 and 11 unread near the end of the buffer. The next write then has four
    // bytes of room before the end and puts its other eight at the start, and the read of 14 has
    // to follow the same path.
    ASSERT_EQ(store.Read(std::span<std::uint8_t>(out.data(), 10)), 10u);
    ASSERT_TRUE(store.Write(counting(12, 100))) << "passes the end of the buffer";
    ASSERT_EQ(store.Read(out), 14u);
    Bytes expected{10, 11};
    const Bytes more = counting(12, 100);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), expected);
    // The peak is the two unread bytes plus the twelve written after them, not the 24 bytes
    // written in total.
    EXPECT_EQ(store.highWater(), 14u);
}

// The end of a stream closes the store while the session still has its
// last bytes to read: they stay readable, nothing more is written, and the
// next reception starts empty.
TEST(StreamStore, TheTailStaysReadableAfterClose)
{
    StreamStore store(64);
    ASSERT_TRUE(store.Open());
    ASSERT_TRUE(store.Write(counting(40, 0)));
    Bytes out(30);
    ASSERT_EQ(store.Read(out), 30u);
    ASSERT_TRUE(store.Write(counting(20, 40))) << "wraps around the end";
    store.Close();
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.Write(counting(1, 60))) << "no writes after Close";
    Bytes tail(64);
    // Ten bytes left from the first write and twenty from the second. The second began at value
    // 40, so the tail runs from 30 to 59 without a break.
    ASSERT_EQ(store.Read(tail), 30u);
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 30), counting(30, 30));
    EXPECT_EQ(store.Read(tail), 0u);
    EXPECT_EQ(store.used(), 0u);
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.Read(tail), 0u);
}

TEST(StreamStore, OpenAfterCloseDropsWhatWasNotRead)
{
    StreamStore store;
    EXPECT_EQ(store.size(), 1048576u);
    ASSERT_TRUE(store.Open());
    ASSERT_TRUE(store.Write(Bytes(1000, 1)));
    store.Close();
    EXPECT_FALSE(store.isOpen());
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.used(), 0u);
    // Fits only if the 1000 unread bytes are really gone; had they stayed, 1047575 bytes would be
    // free and this write of 1048575 would be refused.
    EXPECT_TRUE(store.Write(Bytes(StreamStore::kSize - 1, 2))) << "the whole store less one byte";
}

}  // namespace
