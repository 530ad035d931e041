// The header walk: what is kept of each object, and the headers refused for
// sizes that do not cover an object's fixed part or pass their container.

#include "asf_test_support.h"
#include "stream/asf/asf_header.h"

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;

TEST(AsfHeader, AUsualHeaderIsKept)
{
    // The objects are given in mixed order, with padding between the streams and the codec list,
    // so the walk has to step over each by its size to reach the last one.
    const Bytes header = headerObject({fileProperties(3100), headerExtension(),
                                       streamProperties(kVideoMediaId, 1, videoFormat(352, 288, {1, 2, 3})),
                                       streamProperties(kAudioMediaId, 2, audioFormat(2), {9, 9, 9, 9}),
                                       object(kPaddingId, Bytes(10, 0)), codecList(2)});
    AsfHeaderInfo info;
    ASSERT_TRUE(parseHeaderObject(header, info));
    EXPECT_EQ(info.prerollMs(), 3100u);
    EXPECT_EQ(info.videoStream, 1);
    EXPECT_EQ(info.audioStream, 2);
    EXPECT_EQ(info.encodedWidth, 352u);
    EXPECT_EQ(info.encodedHeight, 288u);
    EXPECT_TRUE(info.hasHeaderExtension);
    // The streams array is indexed by stream number, not by the order in which the objects appear.
    EXPECT_EQ(info.streams[1].type, StreamType::Video);
    EXPECT_EQ(info.streams[1].typeData, videoFormat(352, 288, {1, 2, 3}));
    EXPECT_EQ(info.streams[2].type, StreamType::Audio);
    EXPECT_EQ(info.streams[2].errorCorrection, (Bytes{9, 9, 9, 9}));
    // The codec list is kept whole, object head included, as the comparison with the complete
    // object shows.
    EXPECT_EQ(info.codecList, codecList(2));
    // Padding is kept with its head too: 24 bytes of head and 10 of data make 34.
    EXPECT_EQ(info.padding.size(), 34u);
    EXPECT_FALSE(info.hasStream(0));
    EXPECT_FALSE(info.hasStream(3));
}

TEST(AsfHeader, StreamsAreChosenByTypeInNumberOrder)
{
    struct Case {
        const char* what;
        std::vector<Bytes> streams;
        int video;
        int audio;
    };
    // A stream that is not kept, for its number or its media type, does not make the header fail:
    // the parse must succeed in every case and only the chosen numbers differ. With videos 6 and
    // 2, in that order, the choice is 2, so the order of the objects does not decide.
    const Case cases[] = {
        {"audio only", {streamProperties(kAudioMediaId, 3, audioFormat())}, kNoStream, 3},
        {"video only", {streamProperties(kVideoMediaId, 4, videoFormat(176, 144))}, 4, kNoStream},
        {"two videos: the lower number",
         {streamProperties(kVideoMediaId, 6, videoFormat(352, 288)), streamProperties(kVideoMediaId, 2, videoFormat(176, 144))},
         2, kNoStream},
        {"stream number above 7 is not kept", {streamProperties(kVideoMediaId, 9, videoFormat(176, 144))}, kNoStream, kNoStream},
        {"other media type", {streamProperties(kFilePropertiesId, 1, {})}, kNoStream, kNoStream},
        {"encrypted flag does not hide a stream", {streamProperties(kAudioMediaId, 1, audioFormat(), {}, 0x8000)}, kNoStream, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // File properties go first in each case because a header without them is refused, which
        // would hide what the case is about.
        std::vector<Bytes> objects{fileProperties(0)};
        objects.insert(objects.end(), c.streams.begin(), c.streams.end());
        AsfHeaderInfo info;
        ASSERT_TRUE(parseHeaderObject(headerObject(objects), info));
        EXPECT_EQ(info.videoStream, c.video);
        EXPECT_EQ(info.audioStream, c.audio);
    }
    // The table compares only the chosen numbers, so the encrypted flag, 0x8000 in the stream's
    // flags, is checked here on its own.
    AsfHeaderInfo info;
    ASSERT_TRUE(parseHeaderObject(headerObject({fileProperties(0), streamProperties(kAudioMediaId, 1, audioFormat(), {}, 0x8000)}), info));
    EXPECT_TRUE(info.streams[1].encrypted);
}

TEST(AsfHeader, BadSizesRefuseTheHeader)
{
    const Bytes file = fileProperties(3000);
    const Bytes video = streamProperties(kVideoMediaId, 1, videoFormat(176, 144));

    Bytes streamLengths = streamProperties(kVideoMediaId, 1, videoFormat(176, 144));
    // The length field follows two 16-byte ids and an 8-byte time offset, hence 40 bytes past the
    // 24-byte object head.
    streamLengths[24 + 40] += 1;  // type-dependent length one past the object
    Bytes codecEntryPastEnd = codecList(1);
    // The entry count comes after the 16-byte id that opens the codec list's data.
    codecEntryPastEnd[24 + 16] = 2;  // two entries announced, one there

    struct Case {
        const char* what;
        Bytes header;
    };
    // Apart from the two cases about file properties, each header starts with good ones, so the
    // refusal comes from the object under test. Size zero matters most to the walk, which would
    // never move on from such an object. The short objects state their true size, such as 24 + 76
    // = 100 against the 104 needed, so only the minimum for their type can refuse them.
    const Case cases[] = {
        {"object smaller than its 24-byte head", headerObject({file, objectWithSize(kPaddingId, {}, 23)})},
        {"object size zero", headerObject({file, objectWithSize(kPaddingId, {}, 0)})},
        {"object past the header's end", headerObject({file, objectWithSize(kPaddingId, Bytes(8, 0), 33)})},
        {"more objects counted than there are", headerObject({file, video}, 3)},
        {"file properties shorter than 104 bytes", headerObject({objectWithSize(kFilePropertiesId, Bytes(76, 0), 100)})},
        {"no file properties", headerObject({video})},
        {"stream properties shorter than 78 bytes", headerObject({file, objectWithSize(kStreamPropertiesId, Bytes(50, 0), 74)})},
        {"type-dependent data past the stream object", headerObject({file, streamLengths})},
        {"header extension shorter than 46 bytes", headerObject({file, objectWithSize(kHeaderExtensionId, Bytes(18, 0), 42)})},
        {"header extension data past the object", headerObject({file, headerExtension(1)})},
        {"codec list entry past the object", headerObject({file, codecEntryPastEnd})},
        {"codec list shorter than its fixed part", headerObject({file, objectWithSize(kCodecListId, Bytes(16, 0), 40)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsfHeaderInfo info;
        EXPECT_FALSE(parseHeaderObject(c.header, info));
    }
    // The same objects well formed are taken.
    AsfHeaderInfo info;
    // This guards against refusals for the wrong reason: the same builders with matching sizes
    // must pass, including an extension that states 26 data bytes and has 26.
    EXPECT_TRUE(parseHeaderObject(headerObject({file, video, headerExtension(26, Bytes(26, 0)), codecList(1),
                                                streamProperties(kAudioMediaId, 2, audioFormat(2))}),
                                  info));
    EXPECT_EQ(info.headerExtensionDataSize, 26u);
}

// A stream whose type-dependent data breaks its format's rules is left out:
// the header is taken with the other stream alone, and with neither usable
// the header is still read and names no stream.
TEST(AsfHeader, AnUnusableStreamCountsAsAbsent)
{
    const Bytes file = fileProperties(3000);
    const Bytes video = streamProperties(kVideoMediaId, 1, videoFormat(176, 144));
    const Bytes audio = streamProperties(kAudioMediaId, 2, audioFormat(2));

    // The video data opens with 11 bytes: width, height, a flag byte and, at byte 9, the size of
    // the format data. The bitmap-info header starts at byte 11 with its own size, 40 in a good
    // stream.
    Bytes bitmapTooBig = videoFormat(176, 144);
    bitmapTooBig[11] = 41;  // the bitmap-info header claims one byte more than the format data
    Bytes formatTooBig = videoFormat(176, 144);
    formatTooBig[9] = 41;  // the format data claims one byte more than is there
    // Both sizes are lowered together so that they still agree; what remains wrong is that 39 is
    // below the 40 bytes of a bitmap-info header.
    Bytes formatTooSmall = videoFormat(176, 144);
    formatTooSmall[9] = 39;
    formatTooSmall[11] = 39;
    Bytes audioExtraTooBig = audioFormat(2);
    // Byte 16 of a wave format is the low byte of its count of extra bytes; 3 is more than follow
    // it.
    audioExtraTooBig[16] = 3;

    struct Case {
        const char* what;
        Bytes bad;
        bool badIsVideo;
    };
    // In each case the object's own sizes hold and only the content of the type-dependent data is
    // bad. That is what separates these from a type-dependent length past the object, which
    // refuses the whole header.
    const Case cases[] = {
        {"bitmap-info header past the format data", streamProperties(kVideoMediaId, 1, bitmapTooBig), true},
        {"format data past the type-dependent data", streamProperties(kVideoMediaId, 1, formatTooBig), true},
        {"format data shorter than a bitmap-info header", streamProperties(kVideoMediaId, 1, formatTooSmall), true},
        {"video type-dependent data too short", streamProperties(kVideoMediaId, 1, Bytes(8, 0)), true},
        {"video without type-dependent data", streamProperties(kVideoMediaId, 1, {}), true},
        {"wave format extra bytes past the data", streamProperties(kAudioMediaId, 2, audioExtraTooBig), false},
        {"wave format too short", streamProperties(kAudioMediaId, 2, Bytes(14, 0)), false},
        {"audio without type-dependent data", streamProperties(kAudioMediaId, 2, {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsfHeaderInfo info;
        // The bad stream is paired with a good one of the other kind, video as number 1 and audio
        // as 2, so the two never compete for the same number or choice.
        ASSERT_TRUE(parseHeaderObject(headerObject({file, c.bad, c.badIsVideo ? audio : video}), info));
        EXPECT_FALSE(info.hasStream(c.badIsVideo ? 1 : 2));
        EXPECT_EQ(info.videoStream, c.badIsVideo ? kNoStream : 1);
        EXPECT_EQ(info.audioStream, c.badIsVideo ? 2 : kNoStream);
        // The encoded width comes from the video stream, so it is checked only where that stream
        // is the good one.
        if (!c.badIsVideo)
            EXPECT_EQ(info.encodedWidth, 176u);

        AsfHeaderInfo alone;
        // True with no stream named is a valid outcome, so a caller has to look at videoStream and
        // audioStream as well as the result.
        ASSERT_TRUE(parseHeaderObject(headerObject({file, c.bad}), alone));
        EXPECT_EQ(alone.videoStream, kNoStream);
        EXPECT_EQ(alone.audioStream, kNoStream);
    }
}

TEST(AsfHeader, ThePreambleGivesTheSizeWithinItsBounds)
{
    // Builds only the first 30 bytes, a 24-byte object head and 6 zero bytes, whatever size is
    // stated. The size must therefore be readable before the rest of the header has arrived.
    auto preamble = [](std::uint64_t size, const Guid& id = kHeaderObjectId) {
        Bytes b = objectWithSize(id, {}, size);
        putLe(b, 0, 6);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::uint64_t> size;
    };
    // Both bounds are tested on each side: 30, the preamble's own length, passes and 29 does not;
    // 716800 passes and 716801 does not.
    const Case cases[] = {
        {"smallest", preamble(30), 30},
        {"largest the ring takes", preamble(716800), 716800},
        {"one past the ring", preamble(716801), std::nullopt},
        {"below the preamble", preamble(29), std::nullopt},
        {"not a header object", preamble(1000, kDataObjectId), std::nullopt},
        {"too few bytes", Bytes(20, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refusal and too few bytes both give nullopt, so the result alone does not tell a caller
        // which it was.
        EXPECT_EQ(headerObjectSize(c.bytes), c.size);
    }
}

TEST(AsfHeader, TheDataObjectHeaderGivesThePacketCount)
{
    AsfHeaderInfo info;
    std::uint32_t packets = 0;
    ASSERT_TRUE(parseDataObjectHeader(dataObjectHeader(4321), info, packets));
    EXPECT_EQ(packets, 4321u);
    EXPECT_EQ(info.dataReserved, 0x0101);
    Bytes wrong = dataObjectHeader(1);
    // One flipped bit in the object id is enough for a refusal; the sizes behind it are still
    // good.
    wrong[0] ^= 1;
    EXPECT_FALSE(parseDataObjectHeader(wrong, info, packets));
    const Bytes whole = dataObjectHeader(1);
    // The data object header is 50 bytes long, 24 of head, a 16-byte id, an 8-byte packet count
    // and 2 reserved bytes, so 49 is one short.
    EXPECT_FALSE(parseDataObjectHeader(std::span(whole).first(49), info, packets));
}

TEST(AsfHeader, TheSimulatorsHeadersAreRead)
{
    struct Case {
        const char* what;
        camsim::asf::StreamOptions options;
        int video;
        int audio;
    };
    camsim::asf::StreamOptions base;
    base.durationMs = 500;
    // Each change is made to a copy of base, so no case carries over options from another.
    auto with = [&](auto change) {
        camsim::asf::StreamOptions o = base;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"both", base, 1, 2},
        {"video only", with([](auto& o) { o.audio = false; }), 1, kNoStream},
        {"audio only", with([](auto& o) { o.video = false; }), kNoStream, 2},
        {"filled extension", with([](auto& o) { o.filledHeaderExtension = true; }), 1, 2},
        {"big header", with([](auto& o) { o.bigHeader = true; }), 1, 2},
        {"CIF", with([](auto& o) { o.width = 352; o.height = 288; o.halfRate = true; }), 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = simulatedStream(c.options);
        const auto size = headerObjectSize(s.header);
        // Both spans below are cut at *size, so the test has to stop here if there is none.
        ASSERT_TRUE(size.has_value());
        AsfHeaderInfo info;
        ASSERT_TRUE(parseHeaderObject(std::span(s.header).first(*size), info));
        std::uint32_t packets = 0;
        // The simulator's header bytes hold the header object and, right behind it, the data
        // object header; the size read from the preamble is where one ends and the other begins.
        ASSERT_TRUE(parseDataObjectHeader(std::span(s.header).subspan(*size), info, packets));
        // The count stated in the header must equal the number of packets the simulator made.
        EXPECT_EQ(packets, s.packets.size());
        EXPECT_EQ(info.videoStream, c.video);
        EXPECT_EQ(info.audioStream, c.audio);
        EXPECT_EQ(info.prerollMs(), c.options.prerollMs);
        // Without a video stream there is no encoded size to compare with the options.
        if (c.video != kNoStream) {
            EXPECT_EQ(info.encodedWidth, static_cast<std::uint32_t>(c.options.width));
            EXPECT_EQ(info.encodedHeight, static_cast<std::uint32_t>(c.options.height));
        }
        EXPECT_EQ(info.headerExtensionDataSize, c.options.filledHeaderExtension ? 26u : 0u);
    }
}

}  // namespace
}  // namespace asftest
