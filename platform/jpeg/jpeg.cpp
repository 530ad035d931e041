#include "platform/jpeg/jpeg.h"

#include "platform/jpeg/row_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform::jpeg {

namespace {

// A TurboJPEG handle (null when it could not be made), destroyed with the
// object.
class TjHandle {
public:
    explicit TjHandle(tjhandle handle) : handle_(handle) {}
    ~TjHandle() { destroy(); }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
    tjhandle get() const { return handle_; }
    void replace(tjhandle handle)
    {
        destroy();
        handle_ = handle;
    }

private:
    void destroy()
    {
        if (handle_)
            tjDestroy(handle_);
        handle_ = nullptr;
    }

    tjhandle handle_;
};

// Every file is read with a decompressor of its own. A decompressor keeps
// the Huffman and quantization tables of the files it has read (for streams
// that send their tables once and leave them out of later pictures), and a
// file that uses a table it does not define would decode with a table of an
// earlier file: one damaged frame would spoil the frames after it, and a
// file's result would depend on what came before it. Making and destroying
// a handle takes under a microsecond; decoding a 640x480 frame takes about
// two milliseconds.
TjHandle newDecompressor() { return TjHandle(tjInitDecompress()); }

// One compressor per thread, made on first use and destroyed when the thread
// ends: every encode sets all of its tables, so nothing carries over from
// one picture to the next. A compressor that has reported an error is
// replaced.
TjHandle& compressor()
{
    thread_local TjHandle handle(tjInitCompress());
    return handle;
}

struct Header {
    int width = 0;
    int height = 0;
};

// TurboJPEG takes the size as unsigned long; longer input is refused.
bool sizeFits(std::span<const std::uint8_t> file)
{
    return !file.empty() && file.size() <= std::numeric_limits<unsigned long>::max()
           && file.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

bool readHeader(tjhandle handle, std::span<const std::uint8_t> file, Header& header)
{
    if (!handle || !sizeFits(file))
        return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, file.data(), static_cast<unsigned long>(file.size()), &width, &height,
                            &subsampling, &colourspace)
        != 0)
        return false;
    // Four-component pictures do not convert to BGR.
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK)
        return false;
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension)
        return false;
    header.width = width;
    header.height = height;
    return true;
}

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Densities of a JFIF APP0 segment right after the start-of-image marker.
void readDensity(std::span<const std::uint8_t> file, PictureInfo& info)
{
    info.xDensity = 0;
    info.yDensity = 0;
    // SOI, APP0 marker, length, "JFIF\0", version (2), units (1), densities (2 + 2).
    if (file.size() < 18 || file[2] != 0xFF || file[3] != 0xE0)
        return;
    if (be16(&file[4]) < 16 || std::memcmp(&file[6], "JFIF\0", 5) != 0)
        return;
    info.xDensity = static_cast<std::int16_t>(be16(&file[14]));
    info.yDensity = static_cast<std::int16_t>(be16(&file[16]));
}

bool endsWithEoi(std::span<const std::uint8_t> file)
{
    return file.size() >= 2 && file[file.size() - 2] == 0xFF && file[file.size() - 1] == 0xD9;
}

}  // namespace

bool GetPictureInfo(std::span<const std::uint8_t> file, PictureInfo& info)
{
    const TjHandle decompressor = newDecompressor();
    Header header;
    if (!readHeader(decompressor.get(), file, header))
        return false;
    info.left = 0;
    info.top = 0;
    info.width = header.width;
    info.height = header.height;
    info.colourDepth = 24;
    readDensity(file, info);
    return true;
}

std::size_t dibStride(int width)
{
    if (width < 1)
        return 0;
    return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

namespace {

// Mirrors a row of 32-bit pixels in place: pixel i and pixel pixels-1-i
// change places. Four pixels from each end at a time where SSE2 is there.
void mirrorRowSse2(std::uint32_t* row, int pixels)
{
    int left = 0, right = pixels;  // pixels [left, right) are still to be mirrored
#if defined(__SSE2__)
    for (; right - left >= 8; left += 4, right -= 4) {
        __m128i* a = reinterpret_cast<__m128i*>(row + left);
        __m128i* b = reinterpret_cast<__m128i*>(row + right - 4);
        const __m128i fromLeft = _mm_loadu_si128(a);
        const __m128i fromRight = _mm_loadu_si128(b);
        _mm_storeu_si128(a, _mm_shuffle_epi32(fromRight, _MM_SHUFFLE(0, 1, 2, 3)));
        _mm_storeu_si128(b, _mm_shuffle_epi32(fromLeft, _MM_SHUFFLE(0, 1, 2, 3)));
    }
#endif
    std::reverse(row + left, row + right);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with eight pixels from each end at a time, for processors with
// AVX2 (chosen at run time: the build targets plain x86-64).
__attribute__((target("avx2"))) void mirrorRowAvx2(std::uint32_t* row, int pixels)
{
    int left = 0, right = pixels;
    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (; right - left >= 16; left += 8, right -= 8) {
        __m256i* a = reinterpret_cast<__m256i*>(row + left);
        __m256i* b = reinterpret_cast<__m256i*>(row + right - 8);
        const __m256i fromLeft = _mm256_loadu_si256(a);
        const __m256i fromRight = _mm256_loadu_si256(b);
        _mm256_storeu_si256(a, _mm256_permutevar8x32_epi32(fromRight, reversed));
        _mm256_storeu_si256(b, _mm256_permutevar8x32_epi32(fromLeft, reversed));
    }
    mirrorRowSse2(row + left, right - left);
}
#endif

void mirrorRow(std::uint32_t* row, int pixels)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        mirrorRowAvx2(row, pixels);
        return;
    }
#endif
    mirrorRowSse2(row, pixels);
}

// The file as the decoders take it. Without its end-of-image marker a
// decoder would report the end of the data as damage even when every scan
// byte is there, so a file without one is copied with the marker added.
// Data that is really cut short still fails (the marker then comes in the
// middle of the scan).
class CompletedFile {
public:
    explicit CompletedFile(std::span<const std::uint8_t> file) : data_(file)
    {
        if (endsWithEoi(file) || file.size() + 2 > std::numeric_limits<unsigned long>::max())
            return;
        copy().assign(file.begin(), file.end());
        copy().push_back(0xFF);
        copy().push_back(0xD9);
        data_ = copy();
    }
    ~CompletedFile()
    {
        if (copy().capacity() > (1u << 20))
            std::vector<std::uint8_t>().swap(copy());  // do not keep a large copy per thread
        else
            copy().clear();
    }
    CompletedFile(const CompletedFile&) = delete;
    CompletedFile& operator=(const CompletedFile&) = delete;
    std::span<const std::uint8_t> data() const { return data_; }

private:
    static std::vector<std::uint8_t>& copy()
    {
        thread_local std::vector<std::uint8_t> completed;
        return completed;
    }
    std::span<const std::uint8_t> data_;
};

// A new RGB32 image for decoded pictures. libjpeg-turbo's SIMD colour
// conversion writes rows that begin on a 32-byte boundary with non-temporal
// stores, which go around the cache; a decoded picture is worked on and shown
// right away, so its memory begins 16 bytes past a 64-byte boundary (every
// row then avoids a 32-byte boundary when the row length is a multiple of
// 32, and most rows do otherwise). Measured on 320x240 frames: the decode
// into 32-byte aligned rows took 13 % longer, and turning the rows afterwards
// more than ten times as long.
QImage decodeTarget(int width, int height)
{
    constexpr std::size_t kAlignment = 64;
    constexpr std::size_t kOffset = 16;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = (stride * static_cast<std::size_t>(height) + kOffset + kAlignment - 1) / kAlignment
                              * kAlignment;
    void* block = std::aligned_alloc(kAlignment, bytes);
    if (!block)
        return {};
    QImage image(static_cast<uchar*>(block) + kOffset, width, height, static_cast<qsizetype>(stride),
                 QImage::Format_RGB32, [](void* memory) { std::free(memory); }, block);
    if (image.isNull())
        std::free(block);
    return image;
}

// Sets the fill bytes of `height` rows (`stride` bytes apart, `pixelBytes`
// used) to zero, so that the output depends on the file only.
void clearRowFill(std::uint8_t* bits, std::size_t stride, std::size_t pixelBytes, int height)
{
    if (stride > pixelBytes)
        for (int y = 0; y < height; ++y)
            std::memset(bits + static_cast<std::size_t>(y) * stride + pixelBytes, 0, stride - pixelBytes);
}

// Decodes a file whose headers `decompressor` has read into `target`: rows
// `pitch` bytes apart, 3 bytes per pixel in the given TurboJPEG pixel format
// and order.
bool decodeRows(tjhandle decompressor, std::span<const std::uint8_t> file, const Header& header,
                std::uint8_t* target, std::size_t pitch, int pixelFormat, int flags)
{
    const CompletedFile input(file);
    // Any warning (corrupt data, premature end) makes the result -1: only a
    // clean decode counts. Scans are limited so that crafted progressive
    // files cannot take unbounded time.
    const int rc = tjDecompress2(decompressor, input.data().data(), static_cast<unsigned long>(input.data().size()),
                                 target, header.width, static_cast<int>(pitch), header.height, pixelFormat,
                                 flags | TJFLAG_LIMITSCANS);
    if (rc != 0)
        return false;
    clearRowFill(target, pitch, static_cast<std::size_t>(header.width) * 3, header.height);
    return true;
}

}  // namespace

bool decodeToDib(std::span<const std::uint8_t> file, std::uint8_t* target, std::size_t capacity, int& width,
                 int& height)
{
    if (!target)
        return false;
    const TjHandle decompressor = newDecompressor();
    Header header;
    if (!readHeader(decompressor.get(), file, header))
        return false;
    const std::size_t stride = dibStride(header.width);
    if (stride * static_cast<std::size_t>(header.height) > capacity)
        return false;
    if (!decodeRows(decompressor.get(), file, header, target, stride, TJPF_BGR, TJFLAG_BOTTOMUP))
        return false;
    width = header.width;
    height = header.height;
    return true;
}

bool decodeToImage(std::span<const std::uint8_t> file, QImage& image, std::size_t capacity, bool turned)
{
    Header header;
    if (!readHeader(newDecompressor().get(), file, header))
        return false;
    if (static_cast<std::size_t>(header.width) * 4 * static_cast<std::size_t>(header.height) > capacity)
        return false;
    if (image.width() != header.width || image.height() != header.height
        || image.format() != QImage::Format_RGB32 || !image.isDetached()) {
        QImage fresh = decodeTarget(header.width, header.height);
        if (fresh.isNull())
            return false;
        image = std::move(fresh);
    }
    // The image may be one another thread has just let go of: its last use
    // there comes before the writes here.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Row by row, each batch finished while it is still in the cache. A
    // turned picture's rows go bottom-up and are mirrored in place.
    const CompletedFile input(file);
    std::uint8_t* bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    const int width = header.width;
    const int height = header.height;
    const auto rowFor = [&](int y) {
        return bits + stride * static_cast<std::size_t>(turned ? height - 1 - y : y);
    };
    const auto done = [&](int first, int count) {
        if (turned)
            for (int y = first; y < first + count; ++y)
                mirrorRow(reinterpret_cast<std::uint32_t*>(rowFor(y)), width);
    };
    return detail::decodeRgb32Rows(input.data(), width, height, rowFor, done);
}

std::optional<Dib> GetPicture(std::span<const std::uint8_t> file)
{
    PictureInfo info;
    if (!GetPictureInfo(file, info))
        return std::nullopt;
    Dib dib;
    dib.bits.resize(dibStride(info.width) * static_cast<std::size_t>(info.height));
    if (!decodeToDib(file, dib.bits.data(), dib.bits.size(), dib.width, dib.height))
        return std::nullopt;
    return dib;
}

std::vector<std::uint8_t> encode(const QImage& image, int quality, std::string_view comment)
{
    tjhandle handle = compressor().get();
    if (!handle || image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjCompress2(handle, rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
                               rgb.height(), TJPF_RGB, &out, &outSize, TJSAMP_420, std::clamp(quality, 1, 100), 0);
    std::vector<std::uint8_t> file;
    if (rc == 0 && out)
        file.assign(out, out + outSize);
    tjFree(out);
    if (rc != 0)
        compressor().replace(tjInitCompress());
    if (file.empty() || comment.empty())
        return file;

    // The COM segment goes after APP0 when there is one, else after SOI.
    std::size_t at = 2;
    if (file.size() >= 6 && file[2] == 0xFF && file[3] == 0xE0)
        at = 4 + be16(&file[4]);
    if (at > file.size())
        return file;
    const std::size_t textSize = std::min<std::size_t>(comment.size(), 65533);
    const std::size_t segmentLength = textSize + 2;
    std::vector<std::uint8_t> segment;
    segment.reserve(segmentLength + 2);
    segment.push_back(0xFF);
    segment.push_back(0xFE);
    segment.push_back(static_cast<std::uint8_t>(segmentLength >> 8));
    segment.push_back(static_cast<std::uint8_t>(segmentLength & 0xFF));
    segment.insert(segment.end(), comment.begin(), comment.begin() + static_cast<std::ptrdiff_t>(textSize));
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
    return file;
}

namespace {

// Row conversions. Each does whole groups of five pixels (15 bytes) with one
// 16-byte load, shuffle and store where SSSE3 is there, and the rest pixel by
// pixel. A group's 16th stored byte is the first byte of the next output
// pixel, which the next group or the pixel loop writes afterwards, so the
// vector loop stops while at least six pixels are left.

// BGR to RGB (or back): the bytes of every pixel in reverse order.
void swapRowScalar(const std::uint8_t* from, std::uint8_t* to, int pixels)
{
    for (int x = 0; x < pixels; ++x, from += 3, to += 3) {
        const std::uint8_t b = from[0], g = from[1], r = from[2];
        to[0] = r;
        to[1] = g;
        to[2] = b;
    }
}

// The pixels of a row in reverse order, each pixel's bytes as they are.
void turnRowScalar(const std::uint8_t* from, std::uint8_t* to, int pixels)
{
    const std::uint8_t* src = from + static_cast<std::size_t>(pixels) * 3;
    for (int x = 0; x < pixels; ++x, to += 3) {
        src -= 3;
        to[0] = src[0];
        to[1] = src[1];
        to[2] = src[2];
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define KD_JPEG_SSSE3 1

__attribute__((target("ssse3"))) void swapRowSsse3(const std::uint8_t* from, std::uint8_t* to, int pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    for (; pixels - x >= 6; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + static_cast<std::size_t>(x) * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + static_cast<std::size_t>(x) * 3), _mm_shuffle_epi8(v, order));
    }
    swapRowScalar(from + static_cast<std::size_t>(x) * 3, to + static_cast<std::size_t>(x) * 3, pixels - x);
}

__attribute__((target("ssse3"))) void turnRowSsse3(const std::uint8_t* from, std::uint8_t* to, int pixels)
{
    // The load starts one byte before the group, so that it ends on the
    // group's last byte and stays inside the row.
    const __m128i order = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -128);
    int left = pixels;  // source pixels [0, left) are still to be written
    std::uint8_t* out = to;
    for (; left >= 6; left -= 5, out += 15) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + static_cast<std::size_t>(left - 5) * 3 - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, order));
    }
    turnRowScalar(from, out, left);
}

bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

void swapRow(const std::uint8_t* from, std::uint8_t* to, int pixels)
{
#ifdef KD_JPEG_SSSE3
    if (haveSsse3())
        return swapRowSsse3(from, to, pixels);
#endif
    swapRowScalar(from, to, pixels);
}

void turnRow(const std::uint8_t* from, std::uint8_t* to, int pixels)
{
#ifdef KD_JPEG_SSSE3
    if (haveSsse3())
        return turnRowSsse3(from, to, pixels);
#endif
    turnRowScalar(from, to, pixels);
}

}  // namespace

void copyDibTurned(const std::uint8_t* source, std::uint8_t* target, int width, int height)
{
    if (!source || !target || width < 1 || height < 1)
        return;
    const std::size_t stride = dibStride(width);
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = source + static_cast<std::size_t>(y) * stride;
        std::uint8_t* to = target + static_cast<std::size_t>(height - 1 - y) * stride;
        turnRow(from, to, width);
        if (stride > pixelBytes)
            std::memcpy(to + pixelBytes, from + pixelBytes, stride - pixelBytes);
    }
}

void turnDib(std::uint8_t* bits, int width, int height)
{
    if (!bits || width < 1 || height < 1)
        return;
    const std::size_t stride = dibStride(width);
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
    thread_local std::vector<std::uint8_t> spare;
    spare.resize(stride);
    // Row y and row height-1-y change places, each turned; the middle row of
    // an odd height goes through the spare row as well.
    for (int y = 0; y <= (height - 1) / 2; ++y) {
        std::uint8_t* top = bits + static_cast<std::size_t>(y) * stride;
        std::uint8_t* bottom = bits + static_cast<std::size_t>(height - 1 - y) * stride;
        turnRow(top, spare.data(), width);
        std::memcpy(spare.data() + pixelBytes, top + pixelBytes, stride - pixelBytes);
        if (bottom != top) {
            turnRow(bottom, top, width);
            std::memcpy(top + pixelBytes, bottom + pixelBytes, stride - pixelBytes);
        }
        std::memcpy(bottom, spare.data(), stride);
    }
}

bool dibToImage(const std::uint8_t* bits, int width, int height, QImage& image)
{
    if (!bits || width < 1 || height < 1)
        return false;
    if (image.width() != width || image.height() != height || image.format() != QImage::Format_RGB888
        || !image.isDetached()) {
        QImage fresh(width, height, QImage::Format_RGB888);
        if (fresh.isNull())
            return false;
        image = std::move(fresh);
    }
    const std::size_t stride = dibStride(width);
    std::uint8_t* rows = image.bits();
    const auto bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    for (int y = 0; y < height; ++y)
        swapRow(bits + static_cast<std::size_t>(height - 1 - y) * stride, rows + static_cast<std::size_t>(y) * bytesPerLine,
                width);
    return true;
}

QImage dibToImage(const std::uint8_t* bits, int width, int height)
{
    QImage image;
    if (!dibToImage(bits, width, height, image))
        return {};
    return image;
}

}  // namespace platform::jpeg
