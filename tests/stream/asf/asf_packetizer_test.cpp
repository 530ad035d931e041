// Our ASF packetizer: the packets it makes are read back with the session's
// packet parser (every packet whole, every sample reassembled with its
// object size, time plus preroll and key-frame bit; key frames open their
// own packets) and the setup it takes from a stream header. Debian's ffprobe
// and ffmpeg read its packets in the cast tests (asf_cast_test.cpp).

#include "asf_test_support.h"
#include "stream/asf/asf_data_packet.h"
#include "stream/asf/asf_packetizer.h"

#include <map>

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;

// The two vectors run in parallel: startsHere[k] is the flag the packetizer reported with
// packets[k], and the callback in pack fills both together.
struct Made {
    std::vector<Bytes> packets;
    std::vector<bool> startsHere;
};

// One object put back together from its payloads. presentationMs is the time as read from the
// packet, so it still includes the preroll.
struct Object {
    int stream = 0;
    std::uint32_t objectNumber = 0;
    std::uint32_t objectSize = 0;
    std::uint32_t presentationMs = 0;
    bool key = false;
    Bytes bytes;
};

// Runs the samples through a fresh packetizer. The default setup is 1400-byte packets with 3000 ms
// of preroll; a videoStream of 0 stands for a stream without video.
Made pack(const std::vector<PacketizerSample>& samples, int videoStream, PacketizerSetup setup = {1400, 3000})
{
    Made made;
    // The callback copies each packet, so the bytes outlive the span it is handed.
    AsfPacketizer packetizer(setup, videoStream, [&](std::span<const std::uint8_t> p, bool startsHere) {
        made.packets.emplace_back(p.begin(), p.end());
        made.startsHere.push_back(startsHere);
    });
    for (const auto& s : samples)
        packetizer.add(s);
    // The last packet may still be partly filled after the final add, so flush comes before the
    // count is compared with the packets received.
    packetizer.flush();
    EXPECT_EQ(packetizer.packetsWritten(), made.packets.size());
    return made;
}

// Reassembles the objects of 1400-byte packets in order of their first
// payload; fails the test on a packet the parser refuses or a payload that
// does not continue its object.
std::vector<Object> reassemble(const Made& made)
{
    std::vector<Object> objects;
    // Payloads of different streams interleave, so each stream keeps its own object in progress.
    // An index is stored rather than a pointer because objects can reallocate as it grows.
    std::map<int, std::size_t> open;  // stream -> index in objects
    for (std::size_t k = 0; k < made.packets.size(); ++k) {
        const Bytes& p = made.packets[k];
        EXPECT_EQ(p.size(), kPacketSize);
        // The fixed-extent span below needs exactly kPacketSize bytes, so a packet of another size
        // is left out once its failure is recorded.
        if (p.size() != kPacketSize)
            continue;
        PacketView view;
        EXPECT_EQ(parseDataPacket(std::span<const std::uint8_t, kPacketSize>(p.data(), kPacketSize), view),
                  PacketParse::Ok)
            << "packet " << k;
        EXPECT_LE(view.payloadCount, kPacketizerMaxPayloads);
        for (std::size_t i = 0; i < view.payloadCount; ++i) {
            const PayloadView& pl = view.payloads[i];
            const Bytes data(p.begin() + static_cast<std::ptrdiff_t>(pl.dataAt),
                             p.begin() + static_cast<std::ptrdiff_t>(pl.dataAt + pl.length));
            // Offset 0 marks a new object, which also takes over as the stream's object in
            // progress. Whether the previous one was complete is left to the caller, who compares
            // bytes and sizes.
            if (pl.offset == 0) {
                objects.push_back({pl.stream, pl.objectNumber, pl.objectSize, pl.presentationMs, pl.keyFrame, data});
                open[pl.stream] = objects.size() - 1;
                continue;
            }
            auto it = open.find(pl.stream);
            if (it == open.end()) {
                ADD_FAILURE() << "a continuation without a start in packet " << k;
                continue;
            }
            Object& o = objects[it->second];
            // The offset must equal the bytes gathered so far, which catches gaps, repeats and
            // swapped payloads. If the first payload carried 1369 bytes, the next one must say
            // 1369.
            EXPECT_EQ(pl.offset, o.bytes.size()) << "packet " << k;
            EXPECT_EQ(pl.objectNumber, o.objectNumber);
            EXPECT_EQ(pl.presentationMs, o.presentationMs);
            o.bytes.insert(o.bytes.end(), data.begin(), data.end());
        }
    }
    return objects;
}

// Neighbouring bytes differ by 7 modulo 256, so shifted or swapped pieces show up in a comparison:
// pattern(3, 250) gives 250, 1, 8. A different seed per sample tells the samples apart.
Bytes pattern(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

TEST(AsfPacketizer, SamplesComeBackWholeWithTimesPrerollAndKeyFramesOpeningPackets)
{
    struct In {
        int stream;
        std::uint32_t ms;
        bool key;
        std::size_t size;
    };
    struct Case {
        const char* what;
        std::vector<In> samples;
    };
    // In the exact-fill row, 14 bytes of packet head and 17 of payload head leave 1369 of the 1400
    // bytes for data.
    const Case cases[] = {
        {"small samples share a packet",
         {{1, 0, true, 300}, {2, 0, false, 128}, {2, 32, false, 128}, {1, 66, false, 200}}},
        {"a frame larger than several packets", {{1, 0, true, 5000}, {2, 10, false, 256}, {1, 66, false, 4000}}},
        {"a frame that fills a packet exactly", {{1, 0, true, 1400 - 14 - 17}, {1, 66, false, 1400 - 14 - 17}}},
        {"key frames in the middle", {{2, 0, false, 128}, {1, 0, false, 700}, {2, 32, false, 128}, {1, 66, true, 900},
                                      {1, 133, false, 50}, {1, 200, true, 3000}}},
        {"empty samples are left out", {{1, 0, true, 0}, {2, 0, false, 128}, {1, 66, false, 0}, {1, 133, true, 10}}},
        {"times past an hour", {{1, 3'700'000, true, 100}, {2, 3'700'010, false, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every buffer is built before the first sample and lives until the comparisons are done,
        // so the test holds whether a sample copies its bytes or only refers to them.
        std::vector<Bytes> bytes;
        std::vector<PacketizerSample> samples;
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            bytes.push_back(pattern(c.samples[i].size, static_cast<std::uint8_t>(i)));
        // Sample times count 10000 units to the millisecond. The extra 9999 is just short of one
        // more, so 66 ms goes in as 669999 and must come back as 66 plus the preroll, 3066. The
        // widening to 64 bits is needed because 3,700,000 ms times 10000 does not fit in 32.
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            samples.push_back(
                {c.samples[i].stream, std::uint64_t{c.samples[i].ms} * 10000 + 9999, c.samples[i].key, bytes[i]});
        const Made made = pack(samples, 1);
        const auto objects = reassemble(made);
        std::vector<In> expected;
        for (const In& in : c.samples)
            if (in.size > 0)
                expected.push_back(in);
        ASSERT_EQ(objects.size(), expected.size());
        std::size_t b = 0;
        // expected has no empty samples but bytes still does, so b walks the full list beside i.
        // With sizes 0, 128, 0, 10 the two expected objects are found at b = 1 and b = 3.
        for (std::size_t i = 0; i < expected.size(); ++i, ++b) {
            while (c.samples[b].size == 0)
                ++b;
            SCOPED_TRACE(::testing::Message() << "sample " << i);
            EXPECT_EQ(objects[i].stream, expected[i].stream);
            EXPECT_EQ(objects[i].bytes, bytes[b]);
            EXPECT_EQ(objects[i].objectSize, expected[i].size);
            EXPECT_EQ(objects[i].presentationMs, expected[i].ms + 3000) << "the preroll is added back";
            EXPECT_EQ(objects[i].key, expected[i].key);
        }
        // Exactly the packets that open with a key frame's start are flagged,
        // and every key frame opens a packet.
        std::size_t keys = 0;
        for (const In& in : expected)
            keys += in.stream == 1 && in.key ? 1 : 0;
        std::size_t flagged = 0;
        for (std::size_t k = 0; k < made.packets.size(); ++k) {
            PacketView view;
            const std::span<const std::uint8_t, kPacketSize> packetBytes(made.packets[k].data(), kPacketSize);
            ASSERT_EQ(parseDataPacket(packetBytes, view), PacketParse::Ok);
            const PayloadView& first = view.payloads[0];
            // The offset test keeps the later packets of a long key frame from counting as starts;
            // only the packet with its first byte does.
            const bool opensKey = first.stream == 1 && first.keyFrame && first.offset == 0;
            EXPECT_EQ(made.startsHere[k], opensKey) << "packet " << k;
            flagged += opensKey ? 1 : 0;
        }
        // A key frame that began in the middle of a packet would not be seen as first payload,
        // leaving flagged below keys.
        EXPECT_EQ(flagged, keys);
    }
}

TEST(AsfPacketizer, ObjectNumbersCountPerStreamAndAPacketHoldsAtMost63Payloads)
{
    std::vector<Bytes> bytes;
    std::vector<PacketizerSample> samples;
    for (int i = 0; i < 300; ++i)
        bytes.push_back(Bytes(1, static_cast<std::uint8_t>(i)));
    // A third of the samples goes to stream 1 and the rest to stream 2. A counter shared by both
    // would show at once: sample 1 is the first of stream 2 and must carry number 0.
    for (int i = 0; i < 300; ++i)
        samples.push_back({i % 3 == 0 ? 1 : 2, std::uint64_t(i) * 100000, false, bytes[static_cast<std::size_t>(i)]});
    // 63 one-byte payloads take 14 + 63 * 18 = 1148 bytes, so the payload limit closes a packet
    // and not the lack of room. Four packets hold 252 samples and the fifth the other 48.
    const Made made = pack(samples, 1);
    EXPECT_EQ(made.packets.size(), 5u) << "300 one-byte payloads, 63 to a packet";
    const auto objects = reassemble(made);
    ASSERT_EQ(objects.size(), 300u);
    std::uint32_t video = 0, audio = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].bytes, bytes[i]);
        EXPECT_EQ(objects[i].objectNumber, (objects[i].stream == 1 ? video++ : audio++) & 0xFF);
    }
}

TEST(AsfPacketizer, WithoutVideoEveryPacketOpeningAnObjectIsAStart)
{
    // The first object takes 1017 of the 1386 bytes after the packet head. The 369 left cannot
    // hold the second one whole, so it is split over both packets.
    const Bytes a = pattern(1000, 1), b = pattern(1000, 2);
    const Made made = pack({{2, 0, false, a}, {2, 640000, false, b}}, 0);
    ASSERT_EQ(made.packets.size(), 2u);
    EXPECT_TRUE(made.startsHere[0]);
    EXPECT_FALSE(made.startsHere[1]) << "the second packet opens with the rest of the first object";
}

TEST(AsfPacketizer, SetupComesFromTheHeadersFileProperties)
{
    const Bytes usual = usualHeader();
    // Patches a copy of the header in place. Within the file properties the two sizes lie at 92
    // and 96: 24 bytes of object head, 16 of file id, six 8-byte fields and 4 bytes of flags come
    // before them.
    auto withPacketSizes = [&](std::uint32_t smallest, std::uint32_t largest) {
        Bytes h = usual;
        // The file properties follow the 30-byte preamble.
        writeLe(h.data() + 30 + 92, smallest, 4);
        writeLe(h.data() + 30 + 96, largest, 4);
        return h;
    };
    Bytes wrongId = usual;
    wrongId[0] ^= 1;
    // The object size follows the 16-byte id; here it claims one byte more than the header has.
    Bytes oversized = usual;
    writeLe(oversized.data() + 16, usual.size() + 1, 8);
    // An object's id and size alone take 24 bytes, so a size of 10 would lead a walk over the
    // objects back into this one.
    Bytes badObject = usual;
    writeLe(badObject.data() + 30 + 16, 10, 8);
    const Bytes noFileProperties = headerObject({headerExtension(), codecList(1)});
    struct Case {
        const char* what;
        Bytes header;
        std::optional<std::size_t> packetSize;
    };
    // A size of 31 is just the 14-byte packet head and 17-byte payload head, with no room for
    // data. The last row keeps 29 bytes, one short of the 30-byte preamble.
    const Case cases[] = {
        {"the usual header", usual, 1400},
        {"another fixed size", withPacketSizes(3200, 3200), 3200},
        {"sizes that differ", withPacketSizes(1400, 3200), std::nullopt},
        {"too small for a payload", withPacketSizes(31, 31), std::nullopt},
        {"above a word", withPacketSizes(70000, 70000), std::nullopt},
        {"not a header object", wrongId, std::nullopt},
        {"a header size past the bytes", oversized, std::nullopt},
        {"an object below its own head", badObject, std::nullopt},
        {"no file properties", noFileProperties, std::nullopt},
        {"cut short", Bytes(usual.begin(), usual.begin() + 29), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto setup = packetizerSetupFromHeader(c.header);
        // The presence check has to stop the test on a mismatch, since the packet size is
        // dereferenced below.
        ASSERT_EQ(setup.has_value(), c.packetSize.has_value());
        if (setup) {
            EXPECT_EQ(setup->packetSize, *c.packetSize);
            EXPECT_EQ(setup->prerollMs, 3000u);
        }
    }
}

}  // namespace
}  // namespace asftest
