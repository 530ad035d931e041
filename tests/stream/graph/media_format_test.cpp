// The camera road's six video formats and the format blocks the graph reads:
// the decoder configuration of each mode is the camera's documented video
// object layer header, and a format block from outside is read only within
// its own bytes.
#include "stream/graph/camera_formats.h"
#include "stream/graph/media_type.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using namespace stream::graph;
using Bytes = std::vector<std::uint8_t>;

// Runs cameraMediaType for nine mode numbers and compares the block byte by byte: 48 zero bytes, a
// 40-byte bitmap header, then 19 bytes of decoder configuration. A change to any of these offsets
// has to be made in the slices below as well.
TEST(CameraFormats, EachModeCarriesItsSizeRateBytesAndPacing)
{
    // In every row w is the width divided by 32 and h the height divided by 8: 320 gives 0x0A and
    // 240 gives 0x1E, 160 gives 0x05 and 120 gives 0x0F.
    struct Case {
        int mode;
        int width, height;
        std::uint8_t r, w, h;
        int pacingMs;
    };
    // Mode 1 paces at 33 ms: the camera sends 30 planes a second.
    const Case cases[] = {
        {1, 320, 240, 0xF5, 0x0A, 0x1E, 33}, {2, 320, 240, 0x7D, 0x0A, 0x1E, 66},
        {3, 320, 240, 0x3D, 0x0A, 0x1E, 133}, {4, 160, 120, 0xF5, 0x05, 0x0F, 33},
        {5, 160, 120, 0x7D, 0x05, 0x0F, 66}, {6, 160, 120, 0x3D, 0x05, 0x0F, 133},
        {0, 320, 240, 0xF5, 0x0A, 0x1E, 33}, {7, 320, 240, 0xF5, 0x0A, 0x1E, 33},
        {-3, 320, 240, 0xF5, 0x0A, 0x1E, 33},
    };
    // Modes outside 1 to 6 do not fail: the rows for 0, 7 and -3 expect exactly what mode 1 gives.
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const MediaType type = cameraMediaType(c.mode);
        EXPECT_EQ(type.major, MajorType::Video);
        EXPECT_EQ(type.subtype, Subtype::Mpeg4Video);
        EXPECT_TRUE(type.temporalCompression);
        EXPECT_FALSE(type.fixedSizeSamples);
        // 48 + 40 + 19 = 107. This has to be an ASSERT, because the slices below would run past
        // the end of a shorter block.
        ASSERT_EQ(type.format.size(), 107u);
        // Bitmap header: size 59, width, height, 1 plane, 24 bits, M4S2.
        const Bytes header(type.format.begin() + 48, type.format.begin() + 68);
        // Numbers are little-endian, so 320 is written as 64, 1. The size field of 59 counts the
        // 40 header bytes and the 19 configuration bytes behind them. Both heights, 240 and 120,
        // fit in one byte.
        const Bytes expectedHeader = {59, 0, 0, 0,
                                      static_cast<std::uint8_t>(c.width), static_cast<std::uint8_t>(c.width >> 8), 0, 0,
                                      static_cast<std::uint8_t>(c.height), 0, 0, 0,
                                      1, 0, 24, 0, 'M', '4', 'S', '2'};
        EXPECT_EQ(header, expectedHeader);
        EXPECT_TRUE(std::all_of(type.format.begin(), type.format.begin() + 48, [](auto b) { return b == 0; }))
            << "rectangles, rates and the time per frame are 0";
        const Bytes config(type.format.begin() + 88, type.format.end());
        // Just three of the 19 bytes depend on the mode; the rest must be the same for all of
        // them.
        const Bytes expectedConfig = {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xC4,
                                      0x8D, 0x08, 0x00, c.r,  c.w,  0x04, c.h,  0x14, 0x63};
        EXPECT_EQ(config, expectedConfig);
        EXPECT_EQ(cameraMode(c.mode).pacing.count(), c.pacingMs);
    }
}

// Damages one field of a good block at a time and checks that readVideoInfo either refuses the
// block or reports sizes that fit inside it.
TEST(VideoInfo, ReadsOnlyWithinTheBlock)
{
    // Five configuration bytes make the block 48 + 40 + 5 = 93 bytes long, with a header size
    // field of 45.
    const Bytes config = {1, 2, 3, 4, 5};
    Bytes good = videoInfoBlock({320, 240, 24, kMpeg4FourCc, config});

    // Changes only the size field at offset 48, not the length of the block, so the two can be
    // made to contradict each other.
    auto withHeaderSize = [&](std::uint32_t size) {
        Bytes b = good;
        b[48] = static_cast<std::uint8_t>(size);
        b[49] = static_cast<std::uint8_t>(size >> 8);
        b[50] = static_cast<std::uint8_t>(size >> 16);
        b[51] = static_cast<std::uint8_t>(size >> 24);
        return b;
    };
    // Width lies at offset 52 and height at 56. The cast to unsigned comes before the shift so
    // that negative values keep their two's complement bytes: -320 is written as C0 FE FF FF.
    auto withSize = [&](std::int32_t w, std::int32_t h) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) {
            b[52 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * i));
            b[56 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(h) >> (8 * i));
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes block;
        bool readable;
        int width, height;
        std::size_t configSize;
    };
    // Header size 46 is one byte more than the block holds. 0xFFFFFFF0 is there for 32-bit
    // arithmetic: adding 48 would wrap to 32 and look small enough. INT32_MIN has no positive
    // counterpart, so it cannot be turned into a height the way -240 becomes 240.
    const Case cases[] = {
        {"the block as written", good, true, 320, 240, 5},
        {"empty", {}, false, 0, 0, 0},
        {"shorter than its headers", Bytes(good.begin(), good.begin() + 87), false, 0, 0, 0},
        {"header size below 40", withHeaderSize(39), false, 0, 0, 0},
        {"header size past the block", withHeaderSize(46), false, 0, 0, 0},
        {"header size far past the block", withHeaderSize(0xFFFFFFF0u), false, 0, 0, 0},
        {"header without configuration", withHeaderSize(40), true, 320, 240, 0},
        {"zero width", withSize(0, 240), false, 0, 0, 0},
        {"negative width", withSize(-320, 240), false, 0, 0, 0},
        {"zero height", withSize(320, 0), false, 0, 0, 0},
        {"top-down height", withSize(320, -240), true, 320, 240, 5},
        {"the most negative height", withSize(320, INT32_MIN), false, 0, 0, 0},
        {"wider than the graph takes", withSize(kMaxPictureSide + 1, 240), false, 0, 0, 0},
        {"the widest the graph takes", withSize(kMaxPictureSide, kMaxPictureSide), true, kMaxPictureSide,
         kMaxPictureSide, 5},
    };
    for (const Case& c : cases) {
        const auto info = readVideoInfo(c.block);
        ASSERT_EQ(info.has_value(), c.readable) << c.what;
        // Refused blocks have nothing more to compare; the zeros in their rows are never read.
        if (!info)
            continue;
        EXPECT_EQ(info->width, c.width) << c.what;
        EXPECT_EQ(info->height, c.height) << c.what;
        EXPECT_EQ(info->configuration.size(), c.configSize) << c.what;
    }
}

TEST(MediaTypes, TheDefaultAudioTypeIsNarrowbandAdpcm)
{
    const MediaType audio = defaultAudioType();
    EXPECT_EQ(audio.major, MajorType::Audio);
    EXPECT_EQ(audio.formatType, FormatType::WaveFormat);
    // Little-endian fields: tag 0x45, 1 channel, 0x1F40 = 8000 samples a second, 0x0FA0 = 4000
    // bytes a second, block size 1, 4 bits a sample, no extra bytes. The rates agree: 8000 samples
    // of 4 bits are 4000 bytes.
    const Bytes expected = {0x45, 0, 1, 0, 0x40, 0x1F, 0, 0, 0xA0, 0x0F, 0, 0, 1, 0, 4, 0, 0, 0};
    EXPECT_EQ(audio.format, expected);
}

}  // namespace
