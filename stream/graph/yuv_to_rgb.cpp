#include "stream/graph/yuv_to_rgb.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KD_HAVE_X86 1
#else
#define KD_HAVE_X86 0
#endif

namespace stream::graph {

namespace {

// Fixed point: channel values are carried in 1/64 steps in 16-bit lanes.
//   luma term    Y * 1.164383 * 64         = (Y << 8) * kLuma >> 16
//   blue term    2.017232 * 64 * (Cb - 128) = 2u + u * kBlueCb / 2^15
//   red term     1.596027 * 64 * (Cr - 128) = v + v * kRedCr / 2^15
//   green term  -0.391762 * 64 * (Cb - 128) - 0.812968 * 64 * (Cr - 128)
// with u = (Cb - 128) * 64 and v = (Cr - 128) * 64, the products rounded to
// nearest (the vector "multiply high with round"). The biases take away the
// luma offset 16 * 1.164383 * 64; the sums are then cut down to whole steps.
// Measured against libswscale's limited-range BT.601 conversion over every
// luma value and a grid of chroma pairs, these biases centre the differences
// on zero (green runs higher than the others without its extra bias).
constexpr int kLuma = 19077;
constexpr int kBlueCb = 565;
constexpr int kRedCr = 19531;
constexpr int kGreenCb = -12837;
constexpr int kGreenCr = -26639;
constexpr int kBias = -1192;
constexpr int kGreenBias = -1192 - 41;

int mulRound(int a, int b)
{
    return (a * b + (1 << 14)) >> 15;
}

std::uint32_t channel(int sum)
{
    // The vector code saturates the 16-bit sum; both clamp to 0..255 after
    // the shift, so the results agree.
    return static_cast<std::uint32_t>(std::clamp(std::min(sum, 32767) >> 6, 0, 255));
}

struct ChromaTerms {
    int blue;
    int green;
    int red;
};

ChromaTerms chromaTerms(int cb, int cr)
{
    const int u = (cb - 128) * 64;
    const int v = (cr - 128) * 64;
    return {2 * u + mulRound(u, kBlueCb) + kBias, mulRound(u, kGreenCb) + mulRound(v, kGreenCr) + kGreenBias,
            v + mulRound(v, kRedCr) + kBias};
}

std::uint32_t pixel(int y, const ChromaTerms& c)
{
    const int luma = (y * 256 * kLuma) >> 16;
    return 0xFF000000u | channel(luma + c.red) << 16 | channel(luma + c.green) << 8 | channel(luma + c.blue);
}

// Pixels [x, end) of one row; the chroma terms once for each pair.
void plainRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x, int end,
              std::uint32_t* out)
{
    if (x < end && (x & 1)) {
        *out++ = pixel(luma[x], chromaTerms(cb[x / 2], cr[x / 2]));
        ++x;
    }
    for (; x + 1 < end; x += 2) {
        const ChromaTerms c = chromaTerms(cb[x / 2], cr[x / 2]);
        *out++ = pixel(luma[x], c);
        *out++ = pixel(luma[x + 1], c);
    }
    if (x < end)
        *out = pixel(luma[x], chromaTerms(cb[x / 2], cr[x / 2]));
}

void plainRect(const YuvPicture& p, int left, int top, int width, int height, std::uint8_t* out,
               std::ptrdiff_t outStride)
{
    for (int j = 0; j < height; ++j) {
        const int row = top + j;
        plainRow(p.luma(row), p.cb(row), p.cr(row), left, left + width,
                 reinterpret_cast<std::uint32_t*>(out + j * outStride));
    }
}

#if KD_HAVE_X86

// 32 pixels of one row from x (even) on, with the chroma terms of their 16
// chroma samples already doubled up to pixel order.
struct Terms32 {
    __m256i blueLow, blueHigh, greenLow, greenHigh, redLow, redHigh;
};

__attribute__((target("avx2"))) inline Terms32 avx2Terms(const std::uint8_t* cb, const std::uint8_t* cr)
{
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i bias = _mm256_set1_epi16(kBias);
    const __m256i u = _mm256_slli_epi16(
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))), k128), 6);
    const __m256i v = _mm256_slli_epi16(
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr))), k128), 6);
    const __m256i blue = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_add_epi16(u, u), _mm256_mulhrs_epi16(u, _mm256_set1_epi16(kBlueCb))), bias);
    const __m256i red =
        _mm256_add_epi16(_mm256_add_epi16(v, _mm256_mulhrs_epi16(v, _mm256_set1_epi16(kRedCr))), bias);
    const __m256i green = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhrs_epi16(u, _mm256_set1_epi16(kGreenCb)),
                                                            _mm256_mulhrs_epi16(v, _mm256_set1_epi16(kGreenCr))),
                                           _mm256_set1_epi16(kGreenBias));
    // The terms are in order c0..c7 | c8..c15 (one per 128-bit lane); the
    // unpacked luma below is in order p0..p7 | p16..p23 and p8..p15 |
    // p24..p31, which is what doubling each term within its lane gives.
    return {_mm256_unpacklo_epi16(blue, blue),   _mm256_unpackhi_epi16(blue, blue),
            _mm256_unpacklo_epi16(green, green), _mm256_unpackhi_epi16(green, green),
            _mm256_unpacklo_epi16(red, red),     _mm256_unpackhi_epi16(red, red)};
}

// One channel of 32 pixels: luma plus term, back from 1/64 steps, to bytes.
__attribute__((target("avx2"))) inline __m256i avx2Channel(__m256i yLow, __m256i yHigh, __m256i low, __m256i high)
{
    return _mm256_packus_epi16(_mm256_srai_epi16(_mm256_adds_epi16(yLow, low), 6),
                               _mm256_srai_epi16(_mm256_adds_epi16(yHigh, high), 6));
}

__attribute__((target("avx2"))) inline void avx2Row32(const std::uint8_t* luma, const Terms32& t,
                                                      std::uint32_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i kY = _mm256_set1_epi16(static_cast<short>(kLuma));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma));
    const __m256i yLow = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, y), kY);
    const __m256i yHigh = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, y), kY);
    // Each channel's 32 bytes are in pixel order within each lane: p0..p15 |
    // p16..p31.
    const __m256i b = avx2Channel(yLow, yHigh, t.blueLow, t.blueHigh);
    const __m256i g = avx2Channel(yLow, yHigh, t.greenLow, t.greenHigh);
    const __m256i r = avx2Channel(yLow, yHigh, t.redLow, t.redHigh);
    const __m256i a = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i bgLow = _mm256_unpacklo_epi8(b, g);   // p0..p7 | p16..p23
    const __m256i bgHigh = _mm256_unpackhi_epi8(b, g);  // p8..p15 | p24..p31
    const __m256i raLow = _mm256_unpacklo_epi8(r, a);
    const __m256i raHigh = _mm256_unpackhi_epi8(r, a);
    const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow);    // p0..p3 | p16..p19
    const __m256i p1 = _mm256_unpackhi_epi16(bgLow, raLow);    // p4..p7 | p20..p23
    const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh);  // p8..p11 | p24..p27
    const __m256i p3 = _mm256_unpackhi_epi16(bgHigh, raHigh);  // p12..p15 | p28..p31
    // Each lane is stored where its pixels go (cheaper than putting the
    // lanes in order first on processors that split 256-bit shuffles).
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm256_castsi256_si128(p0));
    _mm_storeu_si128(o + 1, _mm256_castsi256_si128(p1));
    _mm_storeu_si128(o + 2, _mm256_castsi256_si128(p2));
    _mm_storeu_si128(o + 3, _mm256_castsi256_si128(p3));
    _mm_storeu_si128(o + 4, _mm256_extracti128_si256(p0, 1));
    _mm_storeu_si128(o + 5, _mm256_extracti128_si256(p1, 1));
    _mm_storeu_si128(o + 6, _mm256_extracti128_si256(p2, 1));
    _mm_storeu_si128(o + 7, _mm256_extracti128_si256(p3, 1));
}

// Pixels [x, end) of one or two rows that share their chroma row (`second`
// may be null). Whole blocks of 32 from an even x; the last block is moved
// back to end at the row's end (pixels written twice get the same values),
// and what no block covers is done plainly.
__attribute__((target("avx2"))) void avx2Rows(const std::uint8_t* luma0, const std::uint8_t* luma1,
                                              const std::uint8_t* cb, const std::uint8_t* cr, int x, int end,
                                              std::uint32_t* out0, std::uint32_t* out1)
{
    const int first = x;
    if (x & 1) {
        plainRow(luma0, cb, cr, x, x + 1, out0);
        if (luma1)
            plainRow(luma1, cb, cr, x, x + 1, out1);
        ++x;
    }
    if (end - x < 32) {
        plainRow(luma0, cb, cr, x, end, out0 + (x - first));
        if (luma1)
            plainRow(luma1, cb, cr, x, end, out1 + (x - first));
        return;
    }
    // The last block starts at an even x; with an odd end one pixel is left.
    const int lastBlock = (end - 32) & ~1;
    for (;;) {
        const Terms32 t = avx2Terms(cb + x / 2, cr + x / 2);
        avx2Row32(luma0 + x, t, out0 + (x - first));
        if (luma1)
            avx2Row32(luma1 + x, t, out1 + (x - first));
        if (x == lastBlock)
            break;
        x = std::min(x + 32, lastBlock);
    }
    if (lastBlock + 32 < end) {
        plainRow(luma0, cb, cr, end - 1, end, out0 + (end - 1 - first));
        if (luma1)
            plainRow(luma1, cb, cr, end - 1, end, out1 + (end - 1 - first));
    }
}

void avx2Rect(const YuvPicture& p, int left, int top, int width, int height, std::uint8_t* out,
              std::ptrdiff_t outStride)
{
    int j = 0;
    auto rowOut = [&](int k) { return reinterpret_cast<std::uint32_t*>(out + k * outStride); };
    if (top & 1) {
        avx2Rows(p.luma(top), nullptr, p.cb(top), p.cr(top), left, left + width, rowOut(0), nullptr);
        j = 1;
    }
    for (; j + 1 < height; j += 2) {
        const int row = top + j;
        avx2Rows(p.luma(row), p.luma(row + 1), p.cb(row), p.cr(row), left, left + width, rowOut(j),
                 rowOut(j + 1));
    }
    if (j < height) {
        const int row = top + j;
        avx2Rows(p.luma(row), nullptr, p.cb(row), p.cr(row), left, left + width, rowOut(j), nullptr);
    }
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#else

bool hasAvx2()
{
    return false;
}

#endif

}  // namespace

bool rgbConverterAvailable(RgbConverter converter)
{
    return converter == RgbConverter::Plain || hasAvx2();
}

RgbConverter activeRgbConverter()
{
    return hasAvx2() ? RgbConverter::Avx2 : RgbConverter::Plain;
}

void convertToRgb32(RgbConverter converter, const YuvPicture& picture, int left, int top, int width, int height,
                    std::uint8_t* out, std::ptrdiff_t outStride)
{
    if (width <= 0 || height <= 0)
        return;
#if KD_HAVE_X86
    if (converter == RgbConverter::Avx2 && hasAvx2()) {
        avx2Rect(picture, left, top, width, height, out, outStride);
        return;
    }
#endif
    (void)converter;
    plainRect(picture, left, top, width, height, out, outStride);
}

void convertToRgb32(const YuvPicture& picture, int left, int top, int width, int height, std::uint8_t* out,
                    std::ptrdiff_t outStride)
{
    convertToRgb32(activeRgbConverter(), picture, left, top, width, height, out, outStride);
}

QImage toRgb32Image(const YuvPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    convertToRgb32(picture, 0, 0, picture.width, picture.height, image.bits(), image.bytesPerLine());
    return image;
}

void convertToBgr24BottomUp(const YuvPicture& picture, std::uint8_t* out, std::size_t stride)
{
    const int w = picture.width;
    const int h = picture.height;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(std::max(w, 0)));
    for (int y = 0; y < h; ++y) {
        convertToRgb32(picture, 0, y, w, 1, reinterpret_cast<std::uint8_t*>(row.data()), 0);
        std::uint8_t* dst = out + stride * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = static_cast<std::uint8_t>(row[x]);
            dst[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
            dst[3 * x + 2] = static_cast<std::uint8_t>(row[x] >> 16);
        }
        std::memset(dst + 3 * static_cast<std::size_t>(w), 0, stride - 3 * static_cast<std::size_t>(w));
    }
}

}  // namespace stream::graph
