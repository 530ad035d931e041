#include "platform/jpeg/jpeg.h"

#include "jpeg_tools.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace pj = platform::jpeg;
using namespace jpegtest;

Bytes toBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Makes JPEG files with the real encoders in a private folder.
class JpegFiles : public ::testing::Test {
protected:
    // cjpeg reads a PPM of the picture; extra options go before the input.
    Bytes withCjpeg(const QImage& image, const QStringList& options = {})
    {
        const auto in = dir / "in.ppm";
        const auto out = dir / "out.jpg";
        kdtest::writeFile(in, ppmBytes(image));
        QStringList args = QStringList{"-quality", "95"} + options;
        args << "-outfile" << qpath(out) << qpath(in);
        return run("cjpeg", args, out);
    }

    // ImageMagick reads a PNG of the picture.
    Bytes withConvert(const QImage& image)
    {
        const auto in = dir / "in.png";
        const auto out = dir / "out.jpg";
        if (!image.save(qpath(in), "PNG"))
            return {};
        return run("convert", {qpath(in), "-quality", "95", qpath(out)}, out);
    }

    Bytes run(const QString& tool, const QStringList& args, const std::filesystem::path& out)
    {
        std::filesystem::remove(out);
        const ToolRun r = runTool(tool, args);
        if (!r.found)
            return {};
        EXPECT_TRUE(r.finished && r.exitCode == 0) << tool.toStdString() << " failed";
        return toBytes(kdtest::readFile(out));
    }

    kdtest::TempDir dir;
};

// The DIB pixel (x, y counted from the top) as RGB.
Rgb dibPixel(const Bytes& bits, int width, int height, int x, int y)
{
    const std::uint8_t* p = bits.data() + pj::dibStride(width) * static_cast<std::size_t>(height - 1 - y) + 3 * x;
    return {p[2], p[1], p[0]};
}

// Every pixel inside a band is within JPEG tolerance of the band's colour.
void expectBands(const Bytes& bits, int width, int height, bool grey = false)
{
    constexpr int kTolerance = 24;
    int checked = 0;
    for (int y = 0; y < height; ++y) {
        if (!inBandInterior(y, height, 3))
            continue;
        Rgb want = bandColour(y, height);
        if (grey) {
            const int luma = (299 * want.r + 587 * want.g + 114 * want.b) / 1000;
            want = {luma, luma, luma};
        }
        for (int x = 0; x < width; ++x) {
            const Rgb got = dibPixel(bits, width, height, x, y);
            ASSERT_LE(std::abs(got.r - want.r), kTolerance) << "x " << x << " y " << y;
            ASSERT_LE(std::abs(got.g - want.g), kTolerance) << "x " << x << " y " << y;
            ASSERT_LE(std::abs(got.b - want.b), kTolerance) << "x " << x << " y " << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, width * height / 5);
}

TEST(JpegLayout, StridePadsRowsToFourBytes)
{
    const struct {
        int width;
        std::size_t stride;
    } cases[] = {{0, 0}, {-5, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {33, 100}, {640, 1920}, {8192, 24576}};
    for (const auto& c : cases)
        EXPECT_EQ(pj::dibStride(c.width), c.stride) << c.width;
}

TEST(JpegLayout, DibToImageFlipsRowsSwapsBytesAndSkipsPadding)
{
    // 3 x 2, stride 12 (9 bytes of pixels + 3 fill bytes); bottom row first.
    const Bytes bits = {
        // bottom row: blue, green, red (as B, G, R bytes)
        255, 0, 0, 0, 255, 0, 0, 0, 255, 0xEE, 0xEE, 0xEE,
        // top row: white, black, (10, 20, 30)
        255, 255, 255, 0, 0, 0, 30, 20, 10, 0xEE, 0xEE, 0xEE};
    const QImage image = pj::dibToImage(bits.data(), 3, 2);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 0), QColor(10, 20, 30));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(2, 1), QColor(255, 0, 0));
    EXPECT_TRUE(pj::dibToImage(nullptr, 3, 2).isNull());
    EXPECT_TRUE(pj::dibToImage(bits.data(), 0, 2).isNull());
    EXPECT_TRUE(pj::dibToImage(bits.data(), 3, -1).isNull());
}

// Files of both real encoders in several shapes: sizes from the header, the
// pixels bottom-up in BGR order, odd widths with row padding.
TEST_F(JpegFiles, DecodesFilesOfRealEncoders)
{
    const struct {
        const char* name;
        const char* tool;
        int width, height;
        QStringList options;
        bool grey;
    } cases[] = {
        {"cjpeg 64x48", "cjpeg", 64, 48, {}, false},
        {"cjpeg odd width 33x40", "cjpeg", 33, 40, {}, false},
        {"cjpeg progressive 176x112", "cjpeg", 176, 112, {"-progressive"}, false},
        {"cjpeg greyscale 35x48", "cjpeg", 35, 48, {"-grayscale"}, true},
        {"convert 320x240", "convert", 320, 240, {}, false},
        {"convert odd width 17x40", "convert", 17, 40, {}, false},
    };
    int decoded = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!toolInstalled(c.tool)) {
            std::printf("skipping %s: %s is not installed\n", c.name, c.tool);
            continue;
        }
        const QImage pattern = bandImage(c.width, c.height);
        const Bytes file = std::string(c.tool) == "cjpeg" ? withCjpeg(pattern, c.options) : withConvert(pattern);
        ASSERT_FALSE(file.empty());

        pj::PictureInfo info;
        ASSERT_TRUE(pj::GetPictureInfo(file, info));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.left, 0);
        EXPECT_EQ(info.top, 0);
        EXPECT_EQ(info.colourDepth, 24);

        const auto dib = pj::GetPicture(file);
        ASSERT_TRUE(dib.has_value());
        ASSERT_EQ(dib->width, c.width);
        ASSERT_EQ(dib->height, c.height);
        ASSERT_EQ(dib->bits.size(), pj::dibStride(c.width) * c.height);
        expectBands(dib->bits, c.width, c.height, c.grey);

        // Into caller memory: exactly enough room works, one byte less is
        // refused before anything is written.
        const std::size_t need = pj::dibStride(c.width) * c.height;
        Bytes target(need, 0xAB);
        int w = -1, h = -1;
        EXPECT_TRUE(pj::decodeToDib(file, target.data(), need, w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(target, dib->bits);
        std::fill(target.begin(), target.end(), 0xAB);
        w = h = -1;
        EXPECT_FALSE(pj::decodeToDib(file, target.data(), need - 1, w, h));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](std::uint8_t b) { return b == 0xAB; }));

        // Straight into an image: the same pixels, top row first; an image
        // of the right size is written in place, one that is shared is not.
        const std::size_t imageBytes = 4 * static_cast<std::size_t>(c.width) * c.height;
        const QImage want = pj::dibToImage(dib->bits.data(), c.width, c.height).convertToFormat(QImage::Format_RGB32);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        const uchar* memory = image.constBits();
        EXPECT_TRUE(pj::decodeToImage(file, image, imageBytes));
        EXPECT_EQ(image, want);
        EXPECT_EQ(image.constBits(), memory);
        const QImage held = image;
        QImage other(1, 1, QImage::Format_RGB32);
        other.fill(Qt::red);
        const QImage heldOther = other;
        EXPECT_TRUE(pj::decodeToImage(file, other, imageBytes));
        EXPECT_EQ(other, want);
        EXPECT_EQ(heldOther.size(), QSize(1, 1));
        EXPECT_EQ(heldOther.pixel(0, 0), qRgb(255, 0, 0));
        QImage turned;
        EXPECT_TRUE(pj::decodeToImage(file, turned, imageBytes, true));
        EXPECT_EQ(turned, want.mirrored(true, true));
        QImage shared = held;
        EXPECT_TRUE(pj::decodeToImage(file, shared, imageBytes));
        EXPECT_NE(shared.constBits(), held.constBits());
        QImage small(2, 2, QImage::Format_RGB32);
        small.fill(Qt::blue);
        EXPECT_FALSE(pj::decodeToImage(file, small, imageBytes - 1));
        EXPECT_EQ(small.size(), QSize(2, 2));
        EXPECT_EQ(small.pixel(1, 1), qRgb(0, 0, 255));
        ++decoded;
    }
    if (decoded == 0)
        KD_MISSING_TOOL() << "neither cjpeg nor convert is installed";
}

// Turning a DIB by 180 degrees, into another area and in place, for widths
// with and without row fill bytes and odd and even heights.
TEST(JpegLayout, TurnsPicturesBy180Degrees)
{
    for (const QSize size : {QSize(1, 1), QSize(5, 3), QSize(7, 4), QSize(16, 9), QSize(33, 2)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        QImage image(size, QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 7, y * 11, (x + y) * 3));
        const std::size_t stride = pj::dibStride(size.width());
        Bytes dib(stride * static_cast<std::size_t>(size.height()));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                std::uint8_t* p = dib.data() + stride * static_cast<std::size_t>(size.height() - 1 - y) + 3 * x;
                p[0] = static_cast<std::uint8_t>(qBlue(c));
                p[1] = static_cast<std::uint8_t>(qGreen(c));
                p[2] = static_cast<std::uint8_t>(qRed(c));
            }
        Bytes copied(dib.size());
        pj::copyDibTurned(dib.data(), copied.data(), size.width(), size.height());
        pj::turnDib(dib.data(), size.width(), size.height());
        EXPECT_EQ(dib, copied);
        EXPECT_EQ(pj::dibToImage(dib.data(), size.width(), size.height()), image.mirrored(true, true));
    }
}

TEST_F(JpegFiles, ReadsJfifDensity)
{
    if (!toolInstalled("cjpeg"))
        KD_MISSING_TOOL() << "cjpeg is not installed";
    const QImage pattern = bandImage(16, 16);
    const auto in = dir / "in.ppm";
    const auto out = dir / "dense.jpg";
    kdtest::writeFile(in, ppmBytes(pattern));
    const ToolRun r = runTool("cjpeg", {"-outfile", qpath(out), qpath(in)});
    ASSERT_TRUE(r.finished && r.exitCode == 0);
    Bytes file = toBytes(kdtest::readFile(out));
    ASSERT_GT(file.size(), 20u);
    ASSERT_EQ(file[3], 0xE0);
    // Set 72 x 96 dots per inch in the APP0 segment.
    file[13] = 1;
    file[14] = 0, file[15] = 72, file[16] = 0, file[17] = 96;
    pj::PictureInfo info;
    ASSERT_TRUE(pj::GetPictureInfo(file, info));
    EXPECT_EQ(info.xDensity, 72);
    EXPECT_EQ(info.yDensity, 96);
}

// Damaged input: refused without a crash; where the headers are refused the
// target keeps every byte.
TEST_F(JpegFiles, RefusesDamagedInput)
{
    if (!toolInstalled("cjpeg"))
        KD_MISSING_TOOL() << "cjpeg is not installed";
    const Bytes good = withCjpeg(bandImage(64, 48));
    ASSERT_GT(good.size(), 400u);
    ASSERT_EQ(good[good.size() - 2], 0xFF);
    ASSERT_EQ(good[good.size() - 1], 0xD9);

    // Find the frame header to make a picture of absurd width.
    Bytes wide = good;
    for (std::size_t i = 2; i + 9 < wide.size(); ++i) {
        if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {
            wide[i + 7] = 0x23, wide[i + 8] = 0x28;  // width 9000
            break;
        }
    }

    const struct {
        const char* name;
        Bytes file;
        bool headerOk;
        bool targetUntouched;
    } cases[] = {
        {"empty", {}, false, true},
        {"garbage", Bytes(500, 0x5A), false, true},
        {"start marker only", {0xFF, 0xD8}, false, true},
        {"cut inside the headers", Bytes(good.begin(), good.begin() + 100), false, true},
        {"cut inside the scan", Bytes(good.begin(), good.begin() + good.size() * 2 / 3), true, false},
        {"scan data damaged", [&] {
             Bytes b = good;
             for (std::size_t i = b.size() - 120; i < b.size() - 20; ++i)
                 b[i] = 0xFF;
             return b;
         }(), true, false},
        {"width above the limit", wide, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pj::PictureInfo info;
        info.width = 7;
        EXPECT_EQ(pj::GetPictureInfo(c.file, info), c.headerOk);
        if (!c.headerOk) {
            EXPECT_EQ(info.width, 7);
        }
        Bytes target(64 * 1024, 0xAB);
        int w = -1, h = -1;
        EXPECT_FALSE(pj::decodeToDib(c.file, target.data(), target.size(), w, h));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        if (c.targetUntouched) {
            EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](std::uint8_t b) { return b == 0xAB; }));
        }
        EXPECT_FALSE(pj::GetPicture(c.file).has_value());
        for (const bool turned : {false, true}) {
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::blue);
            EXPECT_FALSE(pj::decodeToImage(c.file, image, 1 << 20, turned));
            if (c.targetUntouched) {
                EXPECT_EQ(image.size(), QSize(2, 2));
                EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
            }
        }
        // A refused file leaves the thread's decoders fit for the next one.
        pj::PictureInfo goodInfo;
        EXPECT_TRUE(pj::GetPictureInfo(good, goodInfo));
        EXPECT_TRUE(pj::GetPicture(good).has_value());
        QImage image;
        EXPECT_TRUE(pj::decodeToImage(good, image, 1 << 20));
    }
    int w = 0, h = 0;
    EXPECT_FALSE(pj::decodeToDib(good, nullptr, 1 << 20, w, h));
}

// Frames from some cameras end right after the scan data, without an
// end-of-image marker: they decode like complete files.
TEST_F(JpegFiles, DecodesFileWithoutEndMarker)
{
    if (!toolInstalled("cjpeg"))
        KD_MISSING_TOOL() << "cjpeg is not installed";
    const Bytes good = withCjpeg(bandImage(48, 32));
    const Bytes noEnd(good.begin(), good.end() - 2);
    const auto full = pj::GetPicture(good);
    const auto cut = pj::GetPicture(noEnd);
    ASSERT_TRUE(full && cut);
    EXPECT_EQ(cut->bits, full->bits);
    QImage fromFull, fromCut;
    EXPECT_TRUE(pj::decodeToImage(good, fromFull, 1 << 20));
    EXPECT_TRUE(pj::decodeToImage(noEnd, fromCut, 1 << 20));
    EXPECT_EQ(fromCut, fromFull);
}

TEST_F(JpegFiles, DecodesOnSeveralThreadsAtOnce)
{
    if (!toolInstalled("cjpeg"))
        KD_MISSING_TOOL() << "cjpeg is not installed";
    const Bytes a = withCjpeg(bandImage(64, 48));
    const Bytes b = withCjpeg(bandImage(31, 40));
    const auto wantA = pj::GetPicture(a);
    const auto wantB = pj::GetPicture(b);
    ASSERT_TRUE(wantA && wantB);
    std::atomic<int> mismatches{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i) {
                    const bool useA = (t + i) % 2 == 0;
                    const auto got = pj::GetPicture(useA ? a : b);
                    if (!got || got->bits != (useA ? wantA : wantB)->bits)
                        ++mismatches;
                    const QImage img = pj::dibToImage(got ? got->bits.data() : nullptr, got ? got->width : 0,
                                                      got ? got->height : 0);
                    if (pj::encode(img, 80).empty())
                        ++mismatches;
                }
            });
        }
    }
    EXPECT_EQ(mismatches.load(), 0);
}

// What each way of reading a file gives: the header, the DIB decode and the
// image decode upright and turned. Pictures count only where the decode
// reported success (a failed decode may leave its target partly written).
struct Readings {
    bool headerOk = false;
    pj::PictureInfo info;
    std::optional<pj::Dib> dib;
    std::optional<QImage> upright;
    std::optional<QImage> turned;
};

Readings readEveryWay(const Bytes& file)
{
    Readings r;
    r.headerOk = pj::GetPictureInfo(file, r.info);
    r.dib = pj::GetPicture(file);
    for (const bool turned : {false, true}) {
        QImage image;
        if (pj::decodeToImage(file, image, 1 << 20, turned))
            (turned ? r.turned : r.upright) = image;
    }
    return r;
}

// Reads `before` (when there is one) every way and then `file`, on a thread
// of their own, whose decoders have seen no other file.
Readings readAfter(const Bytes* before, const Bytes& file)
{
    Readings r;
    std::thread([&] {
        if (before)
            readEveryWay(*before);
        r = readEveryWay(file);
    }).join();
    return r;
}

void expectSameReadings(const Readings& got, const Readings& want)
{
    EXPECT_EQ(got.headerOk, want.headerOk);
    EXPECT_EQ(got.info.width, want.info.width);
    EXPECT_EQ(got.info.height, want.info.height);
    ASSERT_EQ(got.dib.has_value(), want.dib.has_value());
    if (got.dib)
        EXPECT_TRUE(got.dib->bits == want.dib->bits) << "DIB pixels differ";
    EXPECT_EQ(got.upright.has_value(), want.upright.has_value());
    EXPECT_TRUE(got.upright == want.upright) << "upright image differs";
    EXPECT_EQ(got.turned.has_value(), want.turned.has_value());
    EXPECT_TRUE(got.turned == want.turned) << "turned image differs";
}

// The file without those of its segments before the first scan that `drop`
// picks by marker and first byte of the segment (a table's class and number).
Bytes withoutSegments(const Bytes& file, const std::function<bool(std::uint8_t, std::uint8_t)>& drop)
{
    Bytes out(file.begin(), file.begin() + 2);
    std::size_t at = 2;
    while (at + 5 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
        const std::size_t end = at + 2 + (file[at + 2] << 8 | file[at + 3]);
        if (end > file.size())
            break;
        if (!drop(file[at + 1], file[at + 4]))
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    return out;
}

void appendSegment(Bytes& out, std::uint8_t marker, const Bytes& body)
{
    const std::size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// A file of our encoder that defines, after its scan (where they no longer
// change its own picture), quantization tables 0-3 and DC and AC Huffman
// tables 0-3 unlike any an encoder writes. A decoder that kept the tables of
// the files it read would hand these to a later file that uses a table it
// does not define, table 2 and 3 among them.
Bytes withTablesAfterScan(const QImage& picture)
{
    Bytes file = pj::encode(picture, 75);
    if (file.size() < 4)
        return {};
    Bytes tables;
    for (std::uint8_t id = 0; id < 4; ++id) {
        Bytes quant{id};
        for (int k = 0; k < 64; ++k)
            quant.push_back(static_cast<std::uint8_t>(1 + 2 * ((k * 7 + id * 13) % 120)));
        appendSegment(tables, 0xDB, quant);
        // DC: 12 codes of 4 bits, the symbols in a turned order.
        Bytes dc{id, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int symbol = 11; symbol >= 0; --symbol)
            dc.push_back(static_cast<std::uint8_t>((symbol + id) % 12));
        appendSegment(tables, 0xC4, dc);
        // AC: 162 codes of 8 bits.
        Bytes ac{static_cast<std::uint8_t>(0x10 | id), 0, 0, 0, 0, 0, 0, 0, 162, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int symbol = 0; symbol < 162; ++symbol)
            ac.push_back(static_cast<std::uint8_t>((symbol + 37 * id) % 162));
        appendSegment(tables, 0xC4, ac);
    }
    file.insert(file.end() - 2, tables.begin(), tables.end());  // before the end-of-image marker
    return file;
}

Bytes testData(const std::string& name)
{
    return toBytes(kdtest::readFile(std::filesystem::path(KD_SOURCE_DIR) / "tests/platform/jpeg/data" / name));
}

// A file decodes the same whatever was decoded before it. The decoders keep
// the Huffman and quantization tables of the files they have read; a file
// that uses a table it does not define must not pick one of those up. For
// every ordered pair of files, the second one read after the first (every
// way) must read as it does alone. The files: a damaged frame and a
// progressive file whose first scan uses a Huffman table the file defines
// only later (the pair fuzzing found: after the damaged frame the second
// file decoded differently upright and turned); a file that defines every
// table slot after its scan and a progressive file whose first scan uses a
// DC table it defines nowhere (the pair fuzzing found next: read after the
// first, the second decoded turned but not upright); and real encoders'
// files, among them ones with their own Huffman tables, frames that leave
// out tables (cameras' frames may leave out the typical Huffman tables) and
// files without their end-of-image marker.
TEST_F(JpegFiles, DecodesEachFileAsIfAlone)
{
    struct File {
        std::string name;
        Bytes bytes;
        std::optional<bool> decodesAlone = std::nullopt;  // where it matters to the pairs
    };
    std::vector<File> files = {
        {"damaged frame", testData("decoder_state_1_damaged.jpg")},
        {"progressive, uses a table before it is defined", testData("decoder_state_2_next.jpg")},
        {"defines every table after its scan", withTablesAfterScan(bandImage(16, 16)), true},
        {"progressive, uses a DC table defined nowhere", testData("decoder_state_3_undefined_dc_table.jpg"), false},
    };
    for (const File& f : files)
        ASSERT_FALSE(f.bytes.empty()) << f.name;
    if (toolInstalled("cjpeg")) {
        const QImage pattern = bandImage(40, 24);
        const Bytes typical = withCjpeg(pattern);
        const Bytes noHuffmanTables = withoutSegments(typical, [](std::uint8_t marker, std::uint8_t) {
            return marker == 0xC4;
        });
        const Bytes noChromaQuantTable = withoutSegments(typical, [](std::uint8_t marker, std::uint8_t table) {
            return marker == 0xDB && table == 0x01;
        });
        ASSERT_LT(noHuffmanTables.size() + 400, typical.size());
        ASSERT_EQ(noChromaQuantTable.size() + 69, typical.size());
        // Alone, a frame without Huffman tables decodes with the typical
        // ones; one without the quantization table it uses is refused.
        const auto typicalDib = pj::GetPicture(typical);
        const auto noHuffmanDib = pj::GetPicture(noHuffmanTables);
        ASSERT_TRUE(typicalDib && noHuffmanDib);
        EXPECT_EQ(noHuffmanDib->bits, typicalDib->bits);
        EXPECT_FALSE(readAfter(nullptr, noChromaQuantTable).dib.has_value());
        files.push_back({"typical", typical});
        files.push_back({"own Huffman tables", withCjpeg(pattern, {"-optimize"})});
        files.push_back({"progressive", withCjpeg(pattern, {"-progressive"})});
        files.push_back({"greyscale", withCjpeg(pattern, {"-grayscale"})});
        files.push_back({"no Huffman tables", noHuffmanTables});
        files.push_back({"no chroma quantization table", noChromaQuantTable});
        // Decoded through a copy that gets the end-of-image marker added.
        files.push_back({"no end-of-image marker", Bytes(typical.begin(), typical.end() - 2)});
        const Bytes progressive = withCjpeg(bandImage(24, 40), {"-progressive"});
        files.push_back({"progressive, no end-of-image marker", Bytes(progressive.begin(), progressive.end() - 2)});
    } else {
        std::printf("cjpeg is not installed: only the stored files\n");
    }

    for (const File& file : files) {
        const Readings alone = readAfter(nullptr, file.bytes);
        // Every way of decoding gives the same answer, and the turned
        // picture is the upright one turned.
        EXPECT_EQ(alone.upright.has_value(), alone.dib.has_value()) << file.name;
        EXPECT_EQ(alone.turned.has_value(), alone.dib.has_value()) << file.name;
        if (alone.upright && alone.turned)
            EXPECT_TRUE(*alone.turned == alone.upright->mirrored(true, true)) << file.name;
        if (file.decodesAlone) {
            EXPECT_TRUE(alone.headerOk) << file.name;
            EXPECT_EQ(alone.dib.has_value(), *file.decodesAlone) << file.name;
        }
        for (const File& before : files) {
            SCOPED_TRACE(file.name + " after " + before.name);
            expectSameReadings(readAfter(&before.bytes, file.bytes), alone);
        }
    }
}

// Our encoder's files are read by the real decoder tools: baseline JFIF of
// the right size, with the comment in a COM segment after APP0.
TEST_F(JpegFiles, EncodedFileReadsBackWithRealTools)
{
    const QImage pattern = bandImage(50, 36);
    const std::string comment = "2026/12/17 04:30:12 camera 1";
    const Bytes file = pj::encode(pattern, 90, comment);
    ASSERT_GT(file.size(), 100u);
    ASSERT_EQ(file[0], 0xFF);
    ASSERT_EQ(file[1], 0xD8);
    ASSERT_EQ(file[2], 0xFF);
    ASSERT_EQ(file[3], 0xE0);
    const std::size_t com = 4 + (file[4] << 8 | file[5]);
    ASSERT_LT(com + 4, file.size());
    EXPECT_EQ(file[com], 0xFF);
    EXPECT_EQ(file[com + 1], 0xFE);
    EXPECT_EQ(std::size_t(file[com + 2] << 8 | file[com + 3]), comment.size() + 2);

    // Our own decoder reads it back.
    const auto dib = pj::GetPicture(file);
    ASSERT_TRUE(dib.has_value());
    expectBands(dib->bits, 50, 36);

    // Baseline frame header (SOF0), not progressive.
    bool sof0 = false;
    for (std::size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0)
            sof0 = true;
    EXPECT_TRUE(sof0);

    if (!toolInstalled("djpeg") || !toolInstalled("rdjpgcom"))
        KD_MISSING_TOOL() << "djpeg or rdjpgcom is not installed";
    const auto jpg = dir / "saved.jpg";
    const auto ppm = dir / "saved.ppm";
    kdtest::writeFile(jpg, std::string(file.begin(), file.end()));
    const ToolRun d = runTool("djpeg", {"-pnm", "-outfile", qpath(ppm), qpath(jpg)});
    ASSERT_TRUE(d.finished);
    EXPECT_EQ(d.exitCode, 0);
    const std::string decoded = kdtest::readFile(ppm);
    EXPECT_EQ(decoded.rfind("P6\n50 36\n255\n", 0), 0u) << decoded.substr(0, 20);
    EXPECT_EQ(decoded.size(), std::string("P6\n50 36\n255\n").size() + 50 * 36 * 3);

    const ToolRun c = runTool("rdjpgcom", {qpath(jpg)});
    ASSERT_TRUE(c.finished);
    EXPECT_EQ(c.exitCode, 0);
    EXPECT_EQ(c.out.trimmed().toStdString(), comment);
}

TEST(JpegEncode, EdgeCases)
{
    EXPECT_TRUE(pj::encode(QImage(), 80).empty());
    // Any input format; quality outside 1..100 is clamped, not refused.
    QImage argb(9, 7, QImage::Format_ARGB32);
    argb.fill(QColor(10, 200, 30));
    for (int quality : {-5, 0, 1, 100, 1000}) {
        const Bytes file = pj::encode(argb, quality);
        const auto dib = pj::GetPicture(file);
        ASSERT_TRUE(dib.has_value()) << quality;
        EXPECT_EQ(dib->width, 9);
        EXPECT_EQ(dib->height, 7);
    }
    // A comment longer than a segment can carry is cut to fit.
    const std::string huge(70000, 'c');
    const Bytes file = pj::encode(argb, 50, huge);
    ASSERT_GT(file.size(), 65537u);
    const std::size_t com = 4 + (file[4] << 8 | file[5]);
    EXPECT_EQ(file[com + 1], 0xFE);
    EXPECT_EQ(file[com + 2] << 8 | file[com + 3], 65535);
    EXPECT_TRUE(pj::GetPicture(file).has_value());
}

}  // namespace
