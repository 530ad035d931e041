// JFIF assembly and the frame comment: the built header byte for byte, real
// decodes of rebuilt files (libjpeg encodes a pattern, its scan data get our
// header, djpeg must give the same pixels), the type-13 and type-11 header
// edits, and the comment reader on good, odd and cut-short input.

#include "lumo/picture/jfif.h"
#include "quality_tables.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fields run year, month, weekday, day, hour, minute, second, milliseconds. The weekday 4 has no
// place in the digits: 2026 12 17 04 21 05 007 is what the comment text carries, with milliseconds
// padded to three places.
constexpr lumo::SystemTime kTime{2026, 12, 4, 17, 4, 21, 5, 7};
constexpr char kTimeDigits[] = "20261217042105007";

// Zig-zag position k -> natural (row-major) index, per ITU-T T.81 figure A.6.
constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Reads a big-endian pair without a bounds check, so the caller must know that at + 1 lies inside
// the vector.
unsigned be16(const Bytes& b, std::size_t at) { return (unsigned{b[at]} << 8) | b[at + 1]; }

std::string text(const Bytes& b, std::size_t at, std::size_t n)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// The buffer is larger than needed and prefilled with 0xAA, then cut to the returned length. A
// refused build returns 0 and so gives an empty vector, which is why tests assert the size before
// they index into the result.
Bytes buildHeader(int width, int height, int sampling, int quality, int reverse, std::uint32_t dataLength)
{
    Bytes out(1024, 0xAA);
    const std::size_t n = lumo::BuildJfifHeader(out, width, height, sampling, quality, reverse, dataLength, kTime);
    out.resize(n);
    return out;
}

// ---- built header layout ----------------------------------------------------

TEST(JfifHeader, EmptyNameCommentAndFixedSegments)
{
    const Bytes h = buildHeader(320, 240, 1, 50, 1, 30000);
    constexpr std::size_t L = lumo::kEmptyNameCommentLength;
    ASSERT_EQ(h.size(), 684u);
    ASSERT_EQ(h.size(), lumo::kBuiltHeaderFixedLength + L);

    const Bytes soiApp0 = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                           0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(Bytes(h.begin(), h.begin() + 20), soiApp0);
    // The COM segment follows the 20 bytes of SOI and APP0. Its length field counts its own two
    // bytes but not the marker, hence L + 2.
    EXPECT_EQ(be16(h, 20), 0xFFFEu);
    EXPECT_EQ(be16(h, 22), L + 2);
    // The size item is the whole file, not the scan data: 684 header bytes + 30000 data bytes + 2
    // for the end-of-image marker = 30686, right-aligned in ten places.
    EXPECT_EQ(text(h, 24, L),
              std::string("size =      30686; reverse = 1; timestamp = ") + kTimeDigits + "; camera = ;");

    // Height comes before width in SOF0: 0x00F0 = 240, then 0x0140 = 320. The segment takes 19
    // bytes, 2 for the marker and 17 counted by its length, so the next one starts at 43 + L.
    const Bytes sof = {0xFF, 0xC0, 0x00, 17, 8, 0x00, 240, 0x01, 0x40, 3,
                       1,    0x21, 0,    2,  0x11, 1,   3,   0x11, 1};
    EXPECT_EQ(Bytes(h.begin() + 24 + L, h.begin() + 43 + L), sof);
    EXPECT_EQ(be16(h, 43 + L), 0xFFDBu);
    // Two tables of one id byte and 64 entries, plus the length field: 2 + 2 * 65 = 132. The ids
    // therefore sit at 47 + L and at 47 + 65 = 112 + L.
    EXPECT_EQ(be16(h, 45 + L), 132u);
    EXPECT_EQ(h[47 + L], 0x00);
    EXPECT_EQ(h[112 + L], 0x01);
    EXPECT_EQ(be16(h, 177 + L), 0xFFC4u);
    // Four Huffman tables share one segment. Each has a class byte and 16 counts, followed by 12
    // symbols for a DC table or 162 for an AC table: 2 + 2 * (17 + 12) + 2 * (17 + 162) = 418. SOS
    // then starts at 179 + 418 = 597, plus L.
    EXPECT_EQ(be16(h, 179 + L), 418u);
    EXPECT_EQ(h[181 + L], 0x00);  // DC 0
    const Bytes sos = {0xFF, 0xDA, 0x00, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(Bytes(h.begin() + 597 + L, h.end()), sos);
}

// Sampling 2 gives luminance factors 2x2 (0x22); the other values tried, 0, 1 and 3, give 2x1
// (0x21). Quality acts as a multiplier over 50, so a larger number means coarser steps: 50 leaves
// the base table as it is.
TEST(JfifHeader, SamplingAndQuantisationByCase)
{
    struct Case {
        int sampling, quality;
        std::uint8_t samplingByte;
        std::uint8_t first, last;  // zig-zag entries 0 (base 4) and 63 (base 60)
    };
    const Case cases[] = {
        {1, 50, 0x21, 4, 60},    // base table unchanged
        {2, 0, 0x22, 1, 1},      // all ones
        {0, 750, 0x21, 60, 255}, // 45000 / 50 clamps to 255
        {3, 12, 0x21, 1, 14},    // 48 / 50 rounds up to 1; 720 / 50 = 14 rem 20
    };
    constexpr std::size_t L = lumo::kEmptyNameCommentLength;
    for (const Case& c : cases) {
        SCOPED_TRACE("sampling " + std::to_string(c.sampling) + " q " + std::to_string(c.quality));
        const Bytes h = buildHeader(176, 112, c.sampling, c.quality, 0, 0);
        ASSERT_EQ(h.size(), 684u);
        // The luminance sampling byte is at index 11 of the SOF segment, which starts at 24 + L.
        EXPECT_EQ(h[35 + L], c.samplingByte);
        // The lookup uses at(), which throws for a quality without a known table, so a new case
        // needs a quality that is already a key there.
        const picturetest::QuantTable& table = picturetest::knownQualityTables().at(c.quality);
        EXPECT_EQ(table[0], c.first);
        EXPECT_EQ(table[63], c.last);
        // Both DQT tables are the quality table.
        EXPECT_TRUE(std::equal(table.begin(), table.end(), h.begin() + 48 + L));
        EXPECT_TRUE(std::equal(table.begin(), table.end(), h.begin() + 113 + L));
    }
}

TEST(JfifHeader, QualityTablesOfKnownQualityValues)
{
    for (const auto& [q, table] : picturetest::knownQualityTables())
        EXPECT_EQ(lumo::qualityTable(q), table) << "q " << q;
}

// Recomputes each entry from the rule instead of from stored tables. The range starts below zero
// and runs past the point of saturation, so both ends of the clamp are exercised.
TEST(JfifHeader, QualityTableFollowsRoundingRuleInZigZagOrder)
{
    for (int q = -5; q <= 1000; ++q) {
        SCOPED_TRACE(q);
        const auto table = lumo::qualityTable(q);
        for (int k = 0; k < 64; ++k) {
            const int natural = kZigZag[k];
            // The base value grows by 4 for each step right or down, from 4 in the top left corner
            // to 4 * (7 + 7 + 1) = 60 in the bottom right.
            const int base = 4 * (natural % 8 + natural / 8 + 1);
            const long long p = static_cast<long long>(base) * q;
            // This is p / 50 rounded to nearest in integers: p = 48 gives (96 + 50) / 100 = 1, p =
            // 720 gives 1490 / 100 = 14. As p is a multiple of 4, an exact half (25, 75, ...) does
            // not occur.
            long long e = (p * 2 + 50) / 100;  // half up, for p >= 0
            if (p < 0)
                e = 1;
            // Zero is not a valid divisor for a decoder and baseline tables hold 8-bit entries, so
            // results are kept in 1 to 255. At q = 0 every entry becomes 1.
            e = std::clamp(e, 1LL, 255LL);
            ASSERT_EQ(table[k], e) << "k " << k;
        }
    }
}

TEST(JfifHeader, TooSmallBufferWritesNothing)
{
    // One byte less than the 684 this header needs. The 0xAA fill shows that the length is checked
    // before the first byte is written, not on the way.
    Bytes out(683, 0xAA);
    EXPECT_EQ(lumo::BuildJfifHeader(out, 320, 240, 1, 50, 0, 10, kTime), 0u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xAA; }));
}

// Puts a complete file together from header, filler data and end marker, then reads its comment
// back, so the writer and the reader are checked against each other.
TEST(JfifHeader, SizeFieldIsTheExactFileLength)
{
    Bytes file = buildHeader(320, 240, 1, 50, 0, 30000);
    file.resize(file.size() + 30000, 0x55);
    file.push_back(0xFF);
    file.push_back(0xD9);
    EXPECT_EQ(file.size(), 30686u);
    EXPECT_EQ(lumo::commentSizeField(file), std::optional<std::uint32_t>(30686));
    const lumo::SystemTime t = lumo::ParseJpegComment(file, nullptr);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.milliseconds, 7);
    // The weekday is not in the text, so the reader gives 0 although kTime holds 4.
    EXPECT_EQ(t.dayOfWeek, 0);
}

// ---- real encoder and decoder ------------------------------------------------

struct Encoded {
    Bytes file;
    // Held by value, because libjpeg frees its own tables when the compressor is destroyed.
    JHUFF_TBL dc[2], ac[2];  // the encoder's Huffman tables
};

// A pattern with edges and gradients in all three channels.
std::vector<JSAMPLE> pattern(int width, int height)
{
    std::vector<JSAMPLE> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            JSAMPLE* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // A horizontal ramp from 0 to 255; the max keeps a picture one pixel wide from
            // dividing by zero. Green below is a checkerboard of 8-pixel squares, and blue a
            // slanted ramp that wraps at 256.
            p[0] = static_cast<JSAMPLE>((x * 255) / std::max(1, width - 1));
            p[1] = static_cast<JSAMPLE>(((x / 8 + y / 8) % 2) ? 220 : 30);
            p[2] = static_cast<JSAMPLE>((y * 7 + x * 3) & 0xFF);
        }
    return rgb;
}

// libjpeg baseline encode with the known table of q for both tables, the
// standard Huffman tables and 2xV luminance sampling.
Encoded encode(int width, int height, int vSampling, int q, bool jfifMarker)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so there is no return code
    // to check.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // With a null pointer and size 0 libjpeg allocates the output buffer itself and enlarges it as
    // needed. The caller owns the result and has to free it.
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must follow the input colour space, from which it picks the JPEG one, and must precede the
    // table, sampling and marker settings below, which it would otherwise overwrite.
    jpeg_set_defaults(&cinfo);
    const picturetest::QuantTable& table = picturetest::knownQualityTables().at(q);
    // jpeg_add_quant_table expects natural order while the known tables are in zig-zag order, so
    // entry k goes to position kZigZag[k]. The scale of 100 percent then leaves the values
    // unchanged.
    unsigned int natural[64];
    for (int k = 0; k < 64; ++k)
        natural[kZigZag[k]] = table[k];
    jpeg_add_quant_table(&cinfo, 0, natural, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, natural, 100, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = vSampling;
    for (int i = 1; i < 3; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    // Optimised coding would replace the standard Huffman tables with ones fitted to the picture,
    // and the scan data could not be decoded behind a header that carries the standard tables.
    cinfo.optimize_coding = FALSE;
    // Without this marker the file goes from SOI straight to its tables, which is the kind of
    // block the type-13 test needs.
    cinfo.write_JFIF_header = jfifMarker ? TRUE : FALSE;
    Encoded e;
    for (int i = 0; i < 2; ++i) {
        e.dc[i] = *cinfo.dc_huff_tbl_ptrs[i];
        e.ac[i] = *cinfo.ac_huff_tbl_ptrs[i];
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> rgb = pattern(width, height);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(cinfo.next_scanline) * width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Only after jpeg_finish_compress do mem and memSize describe the complete file. The bytes are
    // copied before the buffer is freed.
    e.file.assign(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return e;
}

// Offset just after the SOS header of a baseline file (the scan data start).
std::size_t scanStart(const Bytes& file)
{
    // Starts behind SOI, which has no length field. From there each step is 2 marker bytes plus
    // the segment length, which already includes its own two bytes.
    std::size_t pos = 2;
    while (pos + 4 <= file.size() && file[pos] == 0xFF) {
        const std::size_t length = be16(file, pos + 2);
        if (file[pos + 1] == 0xDA)
            return pos + 2 + length;
        pos += 2 + length;
    }
    // No SOS found. Zero cannot be a real scan start, so callers assert that the result is greater
    // than 0.
    return 0;
}

// djpeg's PPM output of a file; empty when it fails.
QByteArray djpeg(const kdtest::TempDir& dir, const std::string& name, const Bytes& file)
{
    // The file stays in the directory after the call; rdjpgcom() relies on this and only takes the
    // name of a file written here earlier.
    const auto path = dir / name;
    kdtest::writeFile(path, std::string(file.begin(), file.end()));
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), QString::fromStdString(path.string())});
    // Also false when the program cannot be started, so a missing djpeg shows up as empty output.
    // The second wait lets the killed process end before the QProcess object goes away.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Returns the text of the file's COM segments as the tool prints it. The exit code is not looked
// at; callers search the output for an expected piece of text.
QByteArray rdjpgcom(const kdtest::TempDir& dir, const std::string& name)
{
    QProcess p;
    p.start(QStringLiteral("rdjpgcom"), {QString::fromStdString((dir / name).string())});
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    return p.readAllStandardOutput();
}

// Walks the DHT payload and compares it with the tables libjpeg really used. The scan data depend
// on this: one differing code length or symbol would make the decoder read other coefficients.
TEST(JfifDecode, HuffmanTablesAreTheEncodersTypicalTables)
{
    const Encoded e = encode(16, 8, 1, 50, true);
    const Bytes h = buildHeader(16, 8, 1, 50, 0, 0);
    std::size_t pos = 181 + lumo::kEmptyNameCommentLength;
    // The high half of the class byte is 0 for DC and 1 for AC, the low half is the table number.
    // The order is luminance DC and AC, then chrominance DC and AC.
    const std::pair<std::uint8_t, const JHUFF_TBL*> order[] = {
        {0x00, &e.dc[0]}, {0x10, &e.ac[0]}, {0x01, &e.dc[1]}, {0x11, &e.ac[1]}};
    for (const auto& [classId, tbl] : order) {
        SCOPED_TRACE(int{classId});
        ASSERT_EQ(h[pos++], classId);
        int symbols = 0;
        // bits[0] is unused in libjpeg; bits[i] is the number of codes of length i. Their sum
        // tells how many symbols follow, and so where the next table begins.
        for (int i = 1; i <= 16; ++i) {
            ASSERT_EQ(h[pos++], tbl->bits[i]);
            symbols += tbl->bits[i];
        }
        for (int i = 0; i < symbols; ++i)
            ASSERT_EQ(h[pos++], tbl->huffval[i]);
    }
    // Starting at 181, the four tables take 2 * 29 + 2 * 179 = 416 bytes, which ends exactly where
    // SOS begins.
    EXPECT_EQ(pos, 597 + lumo::kEmptyNameCommentLength);
}

// Keeps only the entropy-coded data of an encoded file and puts the built header in front. Equal
// pixels mean that dimensions, sampling, quantisation and Huffman tables all agree with the
// encoder's.
TEST(JfifDecode, RebuiltFileDecodesToTheSamePixels)
{
    struct Case {
        int width, height, sampling, quality;
    };
    // The 35x21 picture does not fill whole 16x16 blocks, so its true size must come from the
    // header and not from the amount of data.
    const Case cases[] = {{48, 32, 1, 50}, {40, 24, 2, 12}, {35, 21, 2, 750}, {64, 16, 1, 0}};
    kdtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " s" +
                     std::to_string(c.sampling) + " q" + std::to_string(c.quality));
        // The encoder's vertical factor has to match the header's sampling byte, since it decides
        // how many luminance blocks each unit of the scan holds.
        const Encoded e = encode(c.width, c.height, c.sampling == 2 ? 2 : 1, c.quality, true);
        const std::size_t start = scanStart(e.file);
        ASSERT_GT(start, 0u);
        ASSERT_GE(e.file.size(), start + 2);
        ASSERT_EQ(be16(e.file, e.file.size() - 2), 0xFFD9u);
        // The end marker is cut off here and appended again below, because BuildJfifHeader counts
        // two bytes for it beyond the data length it is given.
        const Bytes scan(e.file.begin() + start, e.file.end() - 2);

        Bytes rebuilt(2048);
        const std::size_t n = lumo::BuildJfifHeader(rebuilt, c.width, c.height, c.sampling, c.quality, 0,
                                                    static_cast<std::uint32_t>(scan.size()), kTime);
        ASSERT_EQ(n, 684u);
        rebuilt.resize(n);
        rebuilt.insert(rebuilt.end(), scan.begin(), scan.end());
        rebuilt.push_back(0xFF);
        rebuilt.push_back(0xD9);
        EXPECT_EQ(lumo::commentSizeField(rebuilt), std::optional<std::uint32_t>(rebuilt.size()));

        const QByteArray original = djpeg(dir, "original.jpg", e.file);
        const QByteArray ours = djpeg(dir, "rebuilt.jpg", rebuilt);
        ASSERT_FALSE(original.isEmpty());
        // The PPM output is 3 bytes per pixel plus a short text header, so it has to be longer
        // than the pixels alone. This rules out two equal but incomplete outputs.
        EXPECT_GT(original.size(), c.width * c.height * 3);
        EXPECT_TRUE(ours == original) << "rebuilt file decodes differently";
        // The comment is also read by a program that shares no code with the library. The file is
        // the one djpeg() has just written.
        EXPECT_NE(rdjpgcom(dir, "rebuilt.jpg").indexOf("timestamp = 20261217042105007;"), -1);
    }
}

TEST(JfifDecode, Type13InsertionKeepsTheCamerasHeaderAndDecodes)
{
    kdtest::TempDir dir;
    // The camera's block: SOI and its own tables, without APP0.
    const Encoded e = encode(40, 32, 2, 50, false);
    const std::size_t start = scanStart(e.file);
    ASSERT_GT(start, 0u);
    ASSERT_NE(be16(e.file, 2), 0xFFE0u);
    const std::size_t blockLength = start;
    // The camera's data carry their own end-of-image marker; nothing is appended.
    const std::size_t dataLength = e.file.size() - start;

    const Bytes before(e.file.begin(), e.file.begin() + static_cast<std::ptrdiff_t>(blockLength));
    Bytes block = before;
    // The insertion is 18 bytes of APP0, 4 bytes of COM marker and length, and the text: 22 + L.
    // The span's size is the room available, blockLength the part in use.
    block.resize(blockLength + 22 + lumo::kEmptyNameCommentLength, 0xEE);

    // One byte short of room: refused, untouched.
    EXPECT_EQ(lumo::InsertJfifComment(std::span(block).first(block.size() - 1), blockLength, 1,
                                      static_cast<std::uint32_t>(dataLength), kTime),
              0u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), block.begin()));

    const std::size_t n =
        lumo::InsertJfifComment(block, blockLength, 1, static_cast<std::uint32_t>(dataLength), kTime);
    ASSERT_EQ(n, blockLength + 22 + lumo::kEmptyNameCommentLength);
    constexpr std::size_t L = lumo::kEmptyNameCommentLength;
    // Only bytes 2 to 21 of this header are compared, and these do not depend on the data length,
    // so 0 will do.
    const Bytes reference = buildHeader(40, 32, 2, 50, 1, 0);
    EXPECT_TRUE(std::equal(reference.begin() + 2, reference.begin() + 22, block.begin() + 2));  // APP0, COM marker
    EXPECT_EQ(be16(block, 22), L + 2);
    // Everything behind the camera's SOI has moved up by 22 + L bytes, from offset 2 to 24 + L,
    // with its content unchanged.
    EXPECT_TRUE(std::equal(before.begin() + 2, before.end(), block.begin() + 24 + L));

    Bytes file(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    file.insert(file.end(), e.file.begin() + static_cast<std::ptrdiff_t>(start), e.file.end());
    EXPECT_EQ(lumo::commentSizeField(file), std::optional<std::uint32_t>(file.size()));
    EXPECT_EQ(lumo::ParseJpegComment(file, nullptr).second, 5);

    const QByteArray original = djpeg(dir, "camera.jpg", e.file);
    ASSERT_FALSE(original.isEmpty());
    EXPECT_TRUE(djpeg(dir, "type13.jpg", file) == original);
    const QByteArray comment = rdjpgcom(dir, "type13.jpg");
    EXPECT_NE(comment.indexOf("reverse = 1; timestamp = 20261217042105007; camera = ;"), -1) << comment.toStdString();
}

// The block must start with FF D8; here it starts with FF D9. A used length of 1 cannot hold a
// marker at all, and 301 exceeds the 300 bytes of the buffer.
TEST(JfifEdit, InsertRefusesBlocksWithoutSoi)
{
    Bytes block(300, 0);
    block[0] = 0xFF;
    block[1] = 0xD9;
    EXPECT_EQ(lumo::InsertJfifComment(block, 10, 0, 0, kTime), 0u);
    EXPECT_EQ(lumo::InsertJfifComment(block, 1, 0, 0, kTime), 0u);
    EXPECT_EQ(lumo::InsertJfifComment(block, 301, 0, 0, kTime), 0u);
}

TEST(JfifEdit, Type11StampOverwritesExactlyBytes56To86)
{
    // 87 is the smallest length that works, since the last stamped byte has index 86. The result
    // is the block's length, as stamping inserts nothing.
    for (std::size_t length : {std::size_t{87}, std::size_t{200}}) {
        SCOPED_TRACE(length);
        Bytes block(length);
        for (std::size_t i = 0; i < length; ++i)
            block[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const Bytes before = block;
        EXPECT_EQ(lumo::StampJpegComment(block, length, kTime), length);
        for (std::size_t i = 0; i < length; ++i) {
            if (i < 56 || i > 86) {
                ASSERT_EQ(block[i], before[i]) << "byte " << i;
            }
        }
        // The item has 12 characters of name and equals sign, 17 digits and 2 of separator: 31
        // bytes, which fills 56 to 86.
        EXPECT_EQ(text(block, 56, 31), std::string("timestamp = ") + kTimeDigits + "; ");
    }
    Bytes shortBlock(86, 0x11);
    EXPECT_EQ(lumo::StampJpegComment(shortBlock, 86, kTime), 0u);
    EXPECT_TRUE(std::all_of(shortBlock.begin(), shortBlock.end(), [](std::uint8_t b) { return b == 0x11; }));
    EXPECT_EQ(lumo::StampJpegComment(shortBlock, 90, kTime), 0u);  // length beyond the buffer
}

// The stamp goes to a fixed offset and does not search. It fits because the comment text starts at
// 24 and the size and reverse items before the time stamp take 32 characters: 24 + 32 = 56.
// Changing the width of either item would break this.
TEST(JfifEdit, StampLandsOnTheTimeStampItemOfACameraComment)
{
    Bytes h = buildHeader(320, 240, 1, 50, 0, 100);
    const lumo::SystemTime later{2030, 1, 0, 2, 3, 4, 5, 999};
    ASSERT_EQ(lumo::StampJpegComment(h, h.size(), later), h.size());
    const lumo::SystemTime t = lumo::ParseJpegComment(h, nullptr);
    EXPECT_EQ(t.year, 2030);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.hour, 3);
    EXPECT_EQ(t.minute, 4);
    EXPECT_EQ(t.second, 5);
    EXPECT_EQ(t.milliseconds, 999);
}

// A camera's comment says the file length plus 6: the size item gets the
// exact length, right-aligned in the item's own width; nothing else moves.
TEST(JfifEdit, CameraCommentSizeIsRewrittenInItsOwnWidth)
{
    const std::string tail = "; reverse = 0; timestamp = 20021213090507891; camera = ;";
    // SOI, APP0, DQT-like segment, COM with `comment`, then SOS.
    auto block = [&](const std::string& comment, bool segmentBefore) {
        // The text is followed by exactly 4 bytes of SOS, which the offset calculation in the loop
        // below depends on.
        Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                   0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
        if (segmentBefore)
            b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01});
        b.insert(b.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((comment.size() + 2) >> 8),
                           static_cast<std::uint8_t>((comment.size() + 2) & 0xFF)});
        b.insert(b.end(), comment.begin(), comment.end());
        b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x0C});
        return b;
    };
    struct Case {
        const char* name;
        std::string comment;
        bool segmentBefore;
        std::uint64_t length;
        const char* rewritten;  // nullptr: refused, block unchanged
    };
    // The width of the item is everything between the equals sign and the semicolon. In
    // "size=000123" that is 6 characters, so 99 becomes four blanks and two digits; " 12" has 3
    // characters and cannot take 1234.
    const Case cases[] = {
        {"the cameras' layout", "size =      30692" + tail, false, 30686, "size =      30686"},
        {"after another segment", "size =      30692" + tail, true, 7, "size =          7"},
        {"a field of ten digits", "size = 1234567890" + tail, false, 42, "size =         42"},
        {"no blank after =", "size=000123" + tail, false, 99, "size=    99"},
        {"a value that needs more room", "size = 12" + tail, false, 1234, nullptr},
        {"no size item first", "reverse = 0; size = 12;", false, 5, nullptr},
        {"letters in the field", "size = 12ab" + tail, false, 5, nullptr},
        {"no digits", "size =    " + tail, false, 5, nullptr},
        {"no semicolon", "size =      30692", false, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = block(c.comment, c.segmentBefore);
        const Bytes before = b;
        const bool done = lumo::RewriteCommentSize(b, b.size(), c.length);
        EXPECT_EQ(done, c.rewritten != nullptr);
        if (!c.rewritten) {
            EXPECT_EQ(b, before);
            continue;
        }
        const std::size_t text = before.size() - 4 - c.comment.size();
        // The rest of the original comment is appended, so the comparison also shows that the
        // semicolon and the items after it kept their places.
        const std::string want = std::string(c.rewritten) + c.comment.substr(std::string(c.rewritten).size());
        EXPECT_EQ(std::string(b.begin() + static_cast<long>(text), b.begin() + static_cast<long>(text + want.size())),
                  want);
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + static_cast<long>(text), before.begin()));
        EXPECT_TRUE(std::equal(b.begin() + static_cast<long>(text + want.size()), b.end(),
                               before.begin() + static_cast<long>(text + want.size())));
    }
    // No comment before the scan, no SOI, a length past the buffer: refused.
    Bytes noComment = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x0C, 's', 'i', 'z', 'e', ' ', '=', ' ', '1', ';'};
    // The bytes behind SOS spell a size item, but they are scan data and not a COM segment, so the
    // search has to stop at SOS.
    EXPECT_FALSE(lumo::RewriteCommentSize(noComment, noComment.size(), 5));
    Bytes noSoi = block("size =      30692" + tail, false);
    noSoi[1] = 0xD9;
    EXPECT_FALSE(lumo::RewriteCommentSize(noSoi, noSoi.size(), 5));
    Bytes good = block("size =      30692" + tail, false);
    EXPECT_FALSE(lumo::RewriteCommentSize(good, good.size() + 1, 5));
    // A comment segment whose length runs past the block is not touched.
    Bytes cut = block("size =      30692" + tail, false);
    // Leaves 24 bytes up to the COM length field and 6 characters of text, while that field still
    // announces 75 bytes.
    cut.resize(30);
    EXPECT_FALSE(lumo::RewriteCommentSize(cut, cut.size(), 5));
}

// ---- reading the comment -------------------------------------------------------

// SOI, APP0, COM with `comment`, then a few bytes of the next segment.
Bytes fileWithComment(const std::string& comment, bool withTrailer = true)
{
    Bytes f = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
               0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    f.push_back(0xFF);
    f.push_back(0xFE);
    // Counts its own two bytes. Tests that cut the file or drop the trailer leave this value
    // alone, so the segment may claim more than is there.
    const std::size_t length = comment.size() + 2;
    f.push_back(static_cast<std::uint8_t>(length >> 8));
    f.push_back(static_cast<std::uint8_t>(length & 0xFF));
    f.insert(f.end(), comment.begin(), comment.end());
    if (withTrailer)
        f.insert(f.end(), {0xFF, 0xC0, 0x00, 0x11});
    return f;
}

// 38 + 2 + 38 + 2 mask bytes: area mask with cells 0, 9 and 299 set, detection mask with cell 150.
std::string maskBytes()
{
    // Layout: area mask at 0 to 37, a 2-byte field, detection mask at 40 to 77, a 2-byte field.
    // 300 cells need 37.5 bytes, hence 38. Cell n is bit n % 8 of byte n / 8: cell 9 is byte 1 bit
    // 1 (0x02), cell 299 is byte 37 bit 3 (0x08).
    std::string m(80, '\0');
    m[0] = 0x01;
    m[1] = 0x02;
    m[37] = 0x08;
    m[38] = ';';  // the 2-byte fields are not examined
    m[39] = 0x7F;
    m[40 + 18] = 0x40;  // cell 150 = byte 18 bit 6
    return m;
}

TEST(JpegComment, TimeStampAndMotionItemsByCase)
{
    struct Case {
        const char* name;
        std::string comment;
        lumo::SystemTime time;
        std::int16_t motionFlag;  // expected; the motion record starts at 7
    };
    const std::string head = "size =      12345; reverse = 0; ";
    // A date field counts only when all its digits are there: "202402292" gives day 29 but hour 0,
    // as the single 2 is dropped. A 0xFF ends the text, so an item behind it is not read. Items
    // may come in varying order and spacing, and a motion value that is no digit gives 0.
    const Case cases[] = {
        {"normal", head + "timestamp = 20240229235958123; camera = ;", {2024, 2, 0, 29, 23, 59, 58, 123}, 7},
        {"cut at field", head + "timestamp = 2024022923; camera = ;", {2024, 2, 0, 29, 23, 0, 0, 0}, 7},
        {"cut in field", head + "timestamp = 202402292; camera = ;", {2024, 2, 0, 29, 0, 0, 0, 0}, 7},
        {"cut by 0xFF", head + "timestamp = 20240\xFF", {2024, 0, 0, 0, 0, 0, 0, 0}, 7},
        {"motion 1", head + "timestamp = 20240229235958123; camera = cam; motion = 1;", {2024, 2, 0, 29, 23, 59, 58, 123}, 1},
        {"motion 0", "motion = 0; timestamp = 20240229235958123;", {2024, 2, 0, 29, 23, 59, 58, 123}, 0},
        {"motion letter", "motion=x; camera = a b;timestamp=20240229235958123;", {2024, 2, 0, 29, 23, 59, 58, 123}, 0},
        {"no blank after semicolons", "size=1;reverse=1;timestamp=20000101000000000;", {2000, 1, 0, 1, 0, 0, 0, 0}, 7},
        {"unknown items skipped", "foo = 1; bar; timestamp = 19991231235959999;", {1999, 12, 0, 31, 23, 59, 59, 999}, 7},
        {"motion after timestamp 0xFF end", "timestamp = 20240229235958123\xFF motion = 1;", {2024, 2, 0, 29, 23, 59, 58, 123}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes f = fileWithComment(c.comment);
        lumo::MotionFields motion;
        // 7 is a value that none of the comments contain, so finding it afterwards proves that the
        // field was not written.
        motion.motionFlag = 7;
        const lumo::SystemTime t = lumo::ParseJpegComment(f, &motion);
        EXPECT_EQ(t.year, c.time.year);
        EXPECT_EQ(t.month, c.time.month);
        EXPECT_EQ(t.dayOfWeek, 0);
        EXPECT_EQ(t.day, c.time.day);
        EXPECT_EQ(t.hour, c.time.hour);
        EXPECT_EQ(t.minute, c.time.minute);
        EXPECT_EQ(t.second, c.time.second);
        EXPECT_EQ(t.milliseconds, c.time.milliseconds);
        EXPECT_EQ(motion.motionFlag, c.motionFlag);
        // Without a motion record the motion items are not read.
        EXPECT_EQ(lumo::ParseJpegComment(f, nullptr).year, c.time.year);
    }
}

TEST(JpegComment, MaskBytesBecomeCellsLowestBitFirst)
{
    // Letters after the mask digit and blanks after the semicolon must not shift the cells. The
    // semicolon in the 2-byte field between the masks must not end the item either.
    const Bytes f = fileWithComment("timestamp = 20240229235958123; motion = 1; mask = 1xyz;  " + maskBytes() +
                                    "; camera = ;");
    lumo::MotionFields motion;
    // Prefilling with 9 shows that each of the 300 cells is written, the clear ones as 0 too.
    motion.areaMask.fill(9);
    motion.detectionMask.fill(9);
    const lumo::SystemTime t = lumo::ParseJpegComment(f, &motion);
    EXPECT_EQ(t.milliseconds, 123);
    EXPECT_EQ(motion.motionFlag, 1);
    for (std::size_t cell = 0; cell < 300; ++cell) {
        const bool area = cell == 0 || cell == 9 || cell == 299;
        ASSERT_EQ(motion.areaMask[cell], area ? 1 : 0) << "area cell " << cell;
        ASSERT_EQ(motion.detectionMask[cell], cell == 150 ? 1 : 0) << "detection cell " << cell;
    }
}

TEST(JpegComment, MasksOnlyWhenAllTheirBytesArePresent)
{
    // The reader needs the bytes up to the end of the detection mask, 78 in all. With 40 the area
    // mask is complete and with 77 one byte is lacking, yet both masks stay untouched; the motion
    // flag read before them is kept.
    for (std::size_t keep : {std::size_t{0}, std::size_t{40}, std::size_t{77}}) {
        SCOPED_TRACE(keep);
        const std::string comment = "motion = 1; mask = 1;" + maskBytes().substr(0, keep);
        // The file ends inside the mask bytes.
        const Bytes f = fileWithComment(comment, false);
        lumo::MotionFields motion;
        motion.areaMask.fill(9);
        lumo::ParseJpegComment(f, &motion);
        EXPECT_EQ(motion.motionFlag, 1);
        EXPECT_EQ(motion.areaMask[0], 9);
        EXPECT_EQ(motion.detectionMask[150], 0);
    }
}

TEST(JpegComment, NoCommentLeavesMotionUnchangedAndGivesZeroTime)
{
    Bytes f = fileWithComment("motion = 1; timestamp = 20240229235958123;");
    std::vector<Bytes> inputs;
    Bytes notMarker = f;
    // Byte 20 is where the segment after APP0 begins. Each input below spoils the walk at this
    // point or ends before it, so the comment that follows must not be found.
    notMarker[20] = 0x00;  // byte 20 not 0xFF
    inputs.push_back(notMarker);
    Bytes skipped = f;  // a segment before the comment whose length runs past the end
    skipped[21] = 0xE1;
    skipped[22] = 0x7F;
    inputs.push_back(skipped);
    Bytes zeroLength = f;  // a length below 2 is no segment
    zeroLength[21] = 0xE1;
    // The length field counts itself, so a value below 2 gives no valid position for the next
    // segment and the walk has to end.
    zeroLength[22] = 0;
    zeroLength[23] = 0;
    inputs.push_back(zeroLength);
    inputs.push_back(Bytes(f.begin(), f.begin() + 21));
    inputs.push_back({});
    for (const Bytes& in : inputs) {
        lumo::MotionFields motion;
        motion.motionFlag = 5;
        motion.areaMask.fill(3);
        const lumo::SystemTime t = lumo::ParseJpegComment(in, &motion);
        EXPECT_EQ(t.year, 0);
        EXPECT_EQ(t.milliseconds, 0);
        EXPECT_EQ(motion.motionFlag, 5);
        EXPECT_EQ(motion.areaMask[0], 3);
        // A missing size is reported as no value and not as 0, unlike the time, whose fields are
        // simply all zero.
        EXPECT_EQ(lumo::commentSizeField(in), std::nullopt);
    }
}

TEST(JpegComment, SegmentsBeforeTheCommentAreSkippedByLength)
{
    Bytes f = fileWithComment("size =        42; timestamp = 20240229235958123;");
    const Bytes dqt = {0xFF, 0xDB, 0x00, 0x05, 0xFF, 0xFE, 0x00};  // holds bytes that look like COM
    // Byte 20 is the end of APP0, so the segment lands before the comment. A plain search for FF
    // FE would stop inside it and take its payload for a comment; stepping by length passes over
    // it.
    f.insert(f.begin() + 20, dqt.begin(), dqt.end());
    EXPECT_EQ(lumo::ParseJpegComment(f, nullptr).year, 2024);
    EXPECT_EQ(lumo::commentSizeField(f), std::optional<std::uint32_t>(42));
}

TEST(JpegComment, TruncatedFilesAreNeverReadPastTheirEnd)
{
    // Every prefix of a full comment, copied into a buffer of exactly that size
    // so that AddressSanitizer sees any read past it.
    const Bytes full = fileWithComment("size =      30686; reverse = 1; timestamp = 20240229235958123; "
                                       "camera = x; motion = 1; mask = 1;  " +
                                           maskBytes() + "; ",
                                       false);
    for (std::size_t n = 0; n <= full.size(); ++n) {
        // An array of one byte stands behind the empty prefix, while the span still has length 0.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n ? n : 1]);
        std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n), exact.get());
        const std::span<const std::uint8_t> in(exact.get(), n);
        lumo::MotionFields motion;
        const lumo::SystemTime t = lumo::ParseJpegComment(in, &motion);
        // The time stamp digits end 61 characters into the text, and 63 includes the separator
        // after them. From there on a cut must not change the time.
        if (n >= 24 + 63) {
            EXPECT_EQ(t.milliseconds, 123) << n;
        }
        const auto size = lumo::commentSizeField(in);
        // "size =      30686" is 17 characters, so the value counts as soon as its last digit is
        // present, even without a semicolon and with the segment running past the end.
        // RewriteCommentSize refuses such a cut segment.
        if (n >= 24 + 17) {
            EXPECT_EQ(size, std::optional<std::uint32_t>(30686)) << n;
        }
    }
}

TEST(JpegComment, SizeFieldMissingOrOverlong)
{
    EXPECT_EQ(lumo::commentSizeField(fileWithComment("reverse = 0; timestamp = 1;")), std::nullopt);
    EXPECT_EQ(lumo::commentSizeField(fileWithComment("size = ; reverse = 0;")), std::nullopt);
    // 4294967296 is 2^32, one more than 32 bits can hold, and gives no value instead of wrapping
    // to 0. The largest value that fits is accepted on the next line.
    EXPECT_EQ(lumo::commentSizeField(fileWithComment("size = 4294967296;")), std::nullopt);
    EXPECT_EQ(lumo::commentSizeField(fileWithComment("size = 4294967295;")), std::optional<std::uint32_t>(4294967295u));
    // The reader finds the size item behind other items, whereas RewriteCommentSize accepts it
    // only as the first one.
    EXPECT_EQ(lumo::commentSizeField(fileWithComment("camera = ; size = 17;")), std::optional<std::uint32_t>(17));
}

}  // namespace
