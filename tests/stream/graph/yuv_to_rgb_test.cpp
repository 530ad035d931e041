// The conversion of decoded 4:2:0 pictures to 32-bit pixels: the vector and
// the plain conversions give the same bytes, both stay within 2 levels of
// libswscale's limited-range BT.601 conversion, a part of a picture converts
// to exactly that part of the whole (and nothing around it is touched), and
// the 24-bit snapshot rows are the same pixels bottom-up.
#include "stream/graph/yuv_to_rgb.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stream::graph;

// Noise varies all planes at random, Sweep walks systematically through luma and chroma
// combinations, Extremes jumps between range limits, and Gradient changes smoothly.
enum class Content { Noise, Sweep, Extremes, Gradient };

// The text goes into the trace of a failing picture, so a new enumerator needs its own case here.
const char* name(Content c)
{
    switch (c) {
    case Content::Noise:
        return "noise";
    case Content::Sweep:
        return "sweep";
    case Content::Extremes:
        return "extremes";
    case Content::Gradient:
        return "gradient";
    }
    // Reached just for a value outside the enumerators; it keeps the function from ending without
    // a return.
    return "?";
}

// A picture with its own planes; rows are padded past the width so that a
// conversion that mixes up width and stride shows.
struct Planes {
    int width = 0;
    int height = 0;
    // Bytes from one row to the next, for luma and then the two chroma planes.
    int stride[3] = {0, 0, 0};
    std::vector<std::uint8_t> plane[3];

    // The fixed default seed makes a failing noise picture come out the same on the next run.
    Planes(int w, int h, Content content, std::uint32_t seed = 7) : width(w), height(h)
    {
        // Chroma sizes round up, so an odd last column or row still has a sample: a 5x3 picture
        // has 3x2 chroma samples.
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        // The paddings differ between luma and chroma, so one stride cannot stand in for the
        // other: a width of 320 gives strides of 333 and 165.
        stride[0] = w + 13;
        stride[1] = stride[2] = cw + 5;
        // The loops below write inside the width only, so the padding keeps 0xEE and a read that
        // runs past a row picks up foreign values.
        plane[0].assign(static_cast<std::size_t>(stride[0]) * h, 0xEE);
        plane[1].assign(static_cast<std::size_t>(stride[1]) * ch, 0xEE);
        plane[2].assign(static_cast<std::size_t>(stride[2]) * ch, 0xEE);
        // One generator serves all three planes, so the noise depends on the order of the loops
        // below; reordering them changes every noise picture.
        std::mt19937 random(seed);
        const std::uint8_t extremes[] = {0, 16, 128, 235, 240, 255};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                luma(x, y) = sample(content, x, y, w, random, extremes, 0);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                chroma(1, x, y) = sample(content, x, y, cw, random, extremes, 1);
                chroma(2, x, y) = sample(content, x, y, cw, random, extremes, 2);
            }
    }

    // The last argument selects the plane, 0 for luma and 1 or 2 for chroma. The width is that of
    // the plane being filled, and just Noise advances the generator.
    static std::uint8_t sample(Content content, int x, int y, int w, std::mt19937& random,
                               const std::uint8_t (&extremes)[6], int which)
    {
        switch (content) {
        case Content::Noise:
            return static_cast<std::uint8_t>(random());
        case Content::Sweep:
            // Luma runs through every value along a row; each chroma pair
            // of a 16 x 16 grid gets its rows.
            if (which == 0)
                return static_cast<std::uint8_t>(x + y * w);
            // The factor 17 spreads 16 steps over 0 to 255. Chroma row 37 gets 5 * 17 = 85 in the
            // first plane and 2 * 17 = 34 in the second. All 256 pairs need 256 chroma rows, which
            // is why the Sweep picture is 512 high; its width of 256 puts every luma value in each
            // row.
            return static_cast<std::uint8_t>(which == 1 ? (y % 16) * 17 : (y / 16) * 17);
        case Content::Extremes:
            // Along a row the index steps by 5 modulo 6, so luma row 0 reads entries 0, 5, 4, 3,
            // 2, 1 and neighbours always differ.
            return extremes[(x * 5 + y * 3 + which) % 6];
        case Content::Gradient:
            // The 60 per plane keeps the planes apart: at the origin they hold 0, 60 and 120.
            return static_cast<std::uint8_t>((x * 7 + y * 3 + which * 60) % 256);
        }
        return 0;
    }

    std::uint8_t& luma(int x, int y) { return plane[0][static_cast<std::size_t>(y) * stride[0] + x]; }
    std::uint8_t& chroma(int p, int x, int y) { return plane[p][static_cast<std::size_t>(y) * stride[p] + x]; }

    // The view borrows the plane memory, so this object must outlive it and its vectors must not
    // be resized meanwhile.
    YuvPicture view() const
    {
        YuvPicture p;
        p.width = width;
        p.height = height;
        for (int i = 0; i < 3; ++i) {
            p.planes[i] = plane[i].data();
            p.strides[i] = stride[i];
        }
        return p;
    }
};

// Converts the whole picture into rows without padding, so pixel (x, y) is at y * width + x. The
// buffer starts as zeros, so a pixel left unwritten fails the opacity check.
std::vector<std::uint32_t> converted(RgbConverter converter, const YuvPicture& p)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(p.width) * p.height, 0);
    convertToRgb32(converter, p, 0, 0, p.width, p.height, reinterpret_cast<std::uint8_t*>(out.data()),
                   static_cast<std::ptrdiff_t>(p.width) * 4);
    return out;
}

// libswscale's conversion (the one the decoder used before). Its 2x2 chroma
// path wants an even height and leaves the pixels past the last whole group
// of 16 alone; the picture is padded by repeating its last row and column
// (what a 2x2 block at the edge sees) and cropped back.
std::vector<std::uint32_t> swscaleConverted(const Planes& in)
{
    // Rounds the width up to a multiple of 16 and the height to an even number: 33x17 becomes
    // 48x18, with 24 chroma columns.
    const int w = (in.width + 15) & ~15;
    const int h = (in.height + 1) & ~1;
    const int cw = w / 2;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(w) * h), u(static_cast<std::size_t>(cw) * h / 2),
        v(static_cast<std::size_t>(cw) * h / 2);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            y[static_cast<std::size_t>(r) * w + c] =
                in.plane[0][static_cast<std::size_t>(std::min(r, in.height - 1)) * in.stride[0]
                            + std::min(c, in.width - 1)];
    // The last real chroma column, 16 for a width of 33; columns beyond it repeat it. Rows need no
    // such limit, because h / 2 equals the number of chroma rows in the input.
    const int lastChroma = (in.width - 1) / 2;
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < cw; ++c) {
            const std::size_t from = static_cast<std::size_t>(r) * in.stride[1] + std::min(c, lastChroma);
            u[static_cast<std::size_t>(r) * cw + c] = in.plane[1][from];
            v[static_cast<std::size_t>(r) * cw + c] = in.plane[2][from];
        }
    // Input and output have the same size, so the scaler changes only the pixel format and the
    // result can be compared pixel by pixel.
    SwsContext* scaler = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                        nullptr, nullptr);
    EXPECT_TRUE(scaler);
    std::vector<std::uint32_t> padded(static_cast<std::size_t>(w) * h);
    const std::uint8_t* src[3] = {y.data(), u.data(), v.data()};
    const int srcStride[3] = {w, cw, cw};
    std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(padded.data())};
    const int dstStride[1] = {w * 4};
    sws_scale(scaler, src, srcStride, 0, h, dst, dstStride);
    sws_freeContext(scaler);
    std::vector<std::uint32_t> out;
    // Takes the first in.width pixels of each real row, which drops the padding on the right and
    // at the bottom.
    for (int r = 0; r < in.height; ++r)
        out.insert(out.end(), padded.begin() + static_cast<std::ptrdiff_t>(r) * w,
                   padded.begin() + static_cast<std::ptrdiff_t>(r) * w + in.width);
    return out;
}

// Returns the largest difference over blue, green and red. 0xFF102030 against 0xFF112230 differs
// by 0, 2 and 1, so the result is 2. The top byte is left out; the test checks it separately.
int channelDifference(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        worst = std::max(worst, std::abs(d));
    }
    return worst;
}

struct PictureCase {
    int width;
    int height;
    Content content;
};

// Widths just below, at and above 32 and 64 reach the leftover columns of a loop that works on 32
// bytes at a time, the size of an AVX2 register. Odd heights leave a last chroma row that serves
// one luma row.
const PictureCase kPictures[] = {
    {1, 1, Content::Noise},       {2, 2, Content::Extremes},   {3, 5, Content::Noise},
    {31, 7, Content::Gradient},   {32, 2, Content::Noise},     {33, 17, Content::Noise},
    {63, 9, Content::Extremes},   {64, 64, Content::Noise},    {65, 3, Content::Gradient},
    {160, 120, Content::Noise},   {161, 121, Content::Noise},  {256, 512, Content::Sweep},
    {320, 240, Content::Noise},   {320, 240, Content::Extremes}, {97, 33, Content::Extremes},
};

TEST(YuvToRgb, VectorAndPlainGiveTheSameBytesAndStayNearSwscale)
{
    for (const auto& c : kPictures) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + name(c.content));
        const Planes planes(c.width, c.height, c.content);
        const YuvPicture picture = planes.view();
        // The plain conversion runs on every machine and is the one measured against libswscale;
        // the vector one is covered through being equal to it.
        const auto plain = converted(RgbConverter::Plain, picture);
        if (rgbConverterAvailable(RgbConverter::Avx2))
            EXPECT_TRUE(converted(RgbConverter::Avx2, picture) == plain) << "the vector conversion differs";
        const auto reference = swscaleConverted(planes);
        int worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            // The loop goes on to the end so that the message names the worst pixel, not the first
            // bad one. At width 33, index 70 is column 4 of row 2.
            const int d = channelDifference(plain[i], reference[i]);
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
            ASSERT_EQ(plain[i] >> 24, 0xFFu) << "opaque at " << i;
        }
        EXPECT_LE(worst, 2) << "pixel " << worstAt % c.width << "," << worstAt / c.width << ": "
                            << std::hex << plain[worstAt] << " against " << reference[worstAt];
    }
}

// Odd left and top values matter most here: two columns and two rows share a chroma sample, so
// such a part begins in the middle of a shared block.
TEST(YuvToRgb, APartConvertsToThatPartOfTheWholeAndTouchesNothingElse)
{
    const Planes planes(70, 37, Content::Noise, 11);
    const YuvPicture picture = planes.view();
    const auto whole = converted(RgbConverter::Plain, picture);
    struct Part {
        int left, top, width, height;
    };
    // Several parts end exactly at the right or bottom edge, such as 37 + 33 = 70 and 20 + 17 =
    // 37, where a conversion that reads or writes too far would show.
    const Part parts[] = {
        {0, 0, 70, 37},  {1, 0, 69, 37},  {0, 1, 70, 36}, {1, 1, 33, 5},  {5, 3, 1, 1},   {69, 36, 1, 1},
        {2, 2, 31, 31},  {3, 7, 32, 2},   {6, 0, 64, 1},  {7, 10, 63, 4}, {37, 20, 33, 17}, {0, 36, 70, 1},
    };
    // Its top byte is not 0xFF, so no opaque pixel can be mistaken for the guard.
    constexpr std::uint32_t kGuard = 0x12345678;
    for (const RgbConverter converter : {RgbConverter::Plain, RgbConverter::Avx2}) {
        if (!rgbConverterAvailable(converter))
            continue;
        for (const Part& p : parts) {
            SCOPED_TRACE("part " + std::to_string(p.left) + "," + std::to_string(p.top) + " " +
                         std::to_string(p.width) + "x" + std::to_string(p.height) +
                         (converter == RgbConverter::Avx2 ? " vector" : " plain"));
            // The part lands at (3, 2) of a bigger buffer filled with a guard.
            const int stride = p.width + 9;
            // This leaves 3 guard columns on the left, 6 on the right, 2 rows above and 3 below.
            std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * (p.height + 5), kGuard);
            convertToRgb32(converter, picture, p.left, p.top, p.width, p.height,
                           reinterpret_cast<std::uint8_t*>(out.data() + 2 * stride + 3), stride * 4);
            for (int y = 0; y < p.height + 5; ++y)
                for (int x = 0; x < stride; ++x) {
                    const bool inside = x >= 3 && x < 3 + p.width && y >= 2 && y < 2 + p.height;
                    // Buffer position (3, 2) is the part's first pixel. For the part at 5,3 it
                    // must equal whole[3 * 70 + 5]. The expected values come from the plain
                    // conversion for both converters.
                    const std::uint32_t expected =
                        inside ? whole[static_cast<std::size_t>(p.top + y - 2) * 70 + (p.left + x - 3)] : kGuard;
                    ASSERT_EQ(out[static_cast<std::size_t>(y) * stride + x], expected) << "at " << x << "," << y;
                }
        }
    }
}

TEST(YuvToRgb, SnapshotRowsAreThePixelsBottomUpAndPadded)
{
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{1, 1}, std::pair{33, 17}, std::pair{64, 2}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Planes planes(w, h, Content::Noise, 3);
        const YuvPicture picture = planes.view();
        const auto rgb = converted(RgbConverter::Plain, picture);
        // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and gets 16, width 33 needs
        // 99 and gets 100, and width 64 needs 192 and gets no padding.
        const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
        // A non-zero fill makes padding bytes that the conversion fails to clear visible.
        std::vector<std::uint8_t> bits(stride * h, 0xAA);
        convertToBgr24BottomUp(picture, bits.data(), stride);
        for (int y = 0; y < h; ++y) {
            // Picture row 0 is the last row in memory, at h - 1.
            const std::uint8_t* row = bits.data() + stride * (h - 1 - y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = rgb[static_cast<std::size_t>(y) * w + x];
                ASSERT_EQ(row[3 * x], p & 0xFF) << x << "," << y << " blue";
                ASSERT_EQ(row[3 * x + 1], (p >> 8) & 0xFF) << x << "," << y << " green";
                ASSERT_EQ(row[3 * x + 2], (p >> 16) & 0xFF) << x << "," << y << " red";
            }
            for (std::size_t i = 3 * static_cast<std::size_t>(w); i < stride; ++i)
                ASSERT_EQ(row[i], 0) << "padding of row " << y;
        }
        // The image made for Qt must hold the same pixels, this time top-down.
        const QImage image = toRgb32Image(picture);
        ASSERT_EQ(image.size(), QSize(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(image.pixel(x, y), rgb[static_cast<std::size_t>(y) * w + x]) << x << "," << y;
    }
}

}  // namespace
