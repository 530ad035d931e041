// Live frames seen from a raw client written here: it asks for a frame,
// collects the page packets by page number, checks the page headers, and
// rebuilds a decodable JPEG file around the scan data with its own libjpeg
// code (tables from the quality rule, standard Huffman tables). Each frame
// fault once, and the resend and block requests.

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QProcess>
#include <QStandardPaths>

#include <jpeglib.h>

#include "camsim_test_support.h"
#include "test_support.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/test_pattern.h"

namespace camsimtest {
namespace {

// Silence that ends the collecting loop in fetch(). Each successful fetch therefore lasts at least
// this long after its last packet, and a pause between two pages longer than this would cut the
// frame short.
constexpr std::chrono::milliseconds kQuiet = 300ms;
// Page data starts here: the last header field read is the four-byte total at offset 24.
constexpr std::size_t kPageHeader = 28;
// Scan bytes in every page but the last, so the data of page n starts at (n - 1) * 1375 in the
// whole scan. The resend test relies on this for page 2.
constexpr std::size_t kPageSize = 1375;

// Builds a long-form request: sequence and command in little-endian order, eight zero bytes for
// the password, then each parameter as two little-endian bytes. The first parameter thus lands at
// offset 12. Sequence 0x0100 goes out as 00 01.
Bytes request(std::uint16_t seq, std::uint16_t command, std::initializer_list<std::uint16_t> params)
{
    Bytes out{static_cast<std::uint8_t>(seq), static_cast<std::uint8_t>(seq >> 8),
              static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(command >> 8)};
    out.resize(12, 0);  // empty password field
    for (std::uint16_t p : params) {
        out.push_back(static_cast<std::uint8_t>(p));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
    }
    return out;
}

// One page packet split into fields. The length field is what the header claims, while data holds
// the bytes that really arrived; they are kept apart so that a truncated datagram shows up as a
// difference between them.
struct Page {
    std::size_t datagramLength = 0;
    std::uint16_t sequence = 0;
    std::uint8_t flags = 0, zoom = 0, quality = 0;
    std::uint16_t width = 0, height = 0;
    std::int16_t pan = 0, tilt = 0, number = 0, count = 0, length = 0;
    std::uint32_t total = 0;
    Bytes data;
};

// Reads the fields without judging them, because the fault tests need to look at malformed pages
// too. The single-byte fields stay 0 when the datagram ends before them.
Page parsePage(const Received& r)
{
    const Bytes& b = r.bytes;
    Page p;
    p.datagramLength = r.length;
    p.sequence = le16(b, 0);
    p.flags = b.size() > 6 ? b[6] : 0;
    p.zoom = b.size() > 7 ? b[7] : 0;
    p.width = le16(b, 8);
    p.height = le16(b, 10);
    // The cast restores the sign of a two's complement field: tilt -333 travels as 0xfeb3, which
    // le16 yields as 65203.
    p.pan = static_cast<std::int16_t>(le16(b, 12));
    p.tilt = static_cast<std::int16_t>(le16(b, 14));
    p.number = static_cast<std::int16_t>(le16(b, 16));
    p.count = static_cast<std::int16_t>(le16(b, 18));
    p.length = static_cast<std::int16_t>(le16(b, 20));
    p.quality = b.size() > 22 ? b[22] : 0;
    p.total = le32(b, 24);
    // A datagram of 28 bytes or fewer leaves the data empty, and no iterator is formed past its
    // end.
    if (b.size() > kPageHeader)
        p.data.assign(b.begin() + kPageHeader, b.end());
    return p;
}

// Everything one frame request brought back, in arrival order.
struct FrameReply {
    // Stays 0 when no status reply arrives in time, so a check for status 1 also catches a silent
    // camera.
    std::uint16_t status = 0;
    // Set only from a packet that comes before any page; cameras of type 0 are expected to leave
    // it empty.
    std::optional<Bytes> headerPacket;
    std::vector<Page> packets;  // every page packet, any sequence number
    std::map<int, Page> pages;  // by page number, request's sequence only

    // Scan data in page order; empty when a page is missing.
    Bytes scan() const
    {
        Bytes out;
        if (pages.empty())
            return out;
        // The count comes from the lowest-numbered page held, and the loop asks for 1 to count.
        // With pages 1 and 3 of 3 the lookup of 2 fails and the result is empty; a page numbered
        // above count is ignored.
        const int count = pages.begin()->second.count;
        for (int n = 1; n <= count; ++n) {
            auto it = pages.find(n);
            if (it == pages.end())
                return {};
            out.insert(out.end(), it->second.data.begin(), it->second.data.end());
        }
        return out;
    }
};

// ---- the test's own libjpeg code ------------------------------------------

struct Trap {
    // Must stay the first member: libjpeg hands back only a pointer to the manager, and trapError
    // casts that pointer to the Trap around it.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// Replaces libjpeg's default handler, which ends the process. An error_exit hook may not return,
// so it jumps back to the setjmp of the calling function. The jump runs no destructors, so objects
// that own memory, such as Bytes, belong in the callers of the raw functions and not beside the
// setjmp.
[[noreturn]] void trapError(j_common_ptr c) { std::longjmp(reinterpret_cast<Trap*>(c->err)->jump, 1); }

// Turns the quality index and scale code into the q used by tableFor(). Any code other than 0x00,
// 0x20 and 0x30 takes the factor 25, and fractions are cut off: index 5 with code 0x30 gives
// 31.25, so 31.
int qualityValue(int index, int scaleCode)
{
    const double factor = scaleCode == 0x00 ? 50.0 : scaleCode == 0x20 ? 12.5 : scaleCode == 0x30 ? 6.25 : 25.0;
    return static_cast<int>(index * factor);
}

// Row-major entries: base 4 (u + v + 1) scaled by q / 50, rounded half up.
std::array<unsigned, 64> tableFor(int q)
{
    std::array<unsigned, 64> t{};
    for (int i = 0; i < 64; ++i) {
        // Holds the table entry times 50, so rounding can be done in integers. For i = 1 and q =
        // 31 it is 8 * 31 = 248: 248 / 50 is 4, the remainder 48 is at least 25, and the entry
        // becomes 5.
        const int p = 4 * (i % 8 + i / 8 + 1) * q;
        // The limits are those of a baseline table: a zero would be an invalid divisor, and 8-bit
        // entries end at 255.
        t[static_cast<std::size_t>(i)] = static_cast<unsigned>(std::clamp(p / 50 + (p % 50 >= 25), 1, 255));
    }
    return t;
}

// Encodes the image into a buffer that libjpeg allocates. The caller owns it and must release it
// with std::free, not delete. A libjpeg error gives a null pointer.
unsigned char* compressRaw(const camsim::RgbImage& img, int q, bool twoByOne, unsigned long* size)
{
    jpeg_compress_struct c;
    Trap trap;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors. jpeg_std_error fills in every hook, so the own error_exit is set after it.
    c.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = trapError;
    unsigned char* out = nullptr;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&c);
        std::free(out);
        return nullptr;
    }
    jpeg_create_compress(&c);
    // With a null buffer pointer libjpeg allocates the output itself and grows it as needed.
    jpeg_mem_dest(&c, &out, size);
    c.image_width = static_cast<JDIMENSION>(img.width);
    c.image_height = static_cast<JDIMENSION>(img.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already and overwrites the other parameters, so every
    // deviation from the defaults has to follow it.
    jpeg_set_defaults(&c);
    c.write_JFIF_header = FALSE;
    // Keeps the standard Huffman tables. Tables optimised for each image would change the scan
    // bytes, and the comparison with the camera's scan is byte for byte.
    c.optimize_coding = FALSE;
    const std::array<unsigned, 64> t = tableFor(q);
    // A scale of 100 takes the entries unchanged. They are passed in row-major order; libjpeg does
    // the zig-zag reordering when it writes them. Luma uses slot 0 and chroma slot 1, here with
    // the same values.
    jpeg_add_quant_table(&c, 0, t.data(), 100, TRUE);
    jpeg_add_quant_table(&c, 1, t.data(), 100, TRUE);
    // The chroma components keep the default factors of 1 x 1, so luma at 2 x 1 halves chroma
    // horizontally only, and luma at 2 x 2 halves it in both directions.
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = twoByOne ? 1 : 2;
    // TRUE writes all tables into the file, so the part before the scan is a complete header that
    // can be put in front of the camera's scan.
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // libjpeg takes a non-const row but only reads it when compressing. next_scanline moves on
        // with each call, which is what ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(&img.pixels[c.next_scanline * static_cast<unsigned>(img.width) * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // The buffer pointer and the size are final only after this call, which flushes the last bytes
    // and writes the end-of-image marker. Destroying the compressor afterwards does not free the
    // buffer.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return out;
}

// Copies the encoded file into a Bytes and releases the libjpeg buffer. It also keeps the Bytes
// object out of the function that libjpeg errors jump through.
Bytes compress(const camsim::RgbImage& img, int q, bool twoByOne)
{
    unsigned long size = 0;
    unsigned char* out = compressRaw(img, q, twoByOne, &size);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// Offset just after the SOS segment.
std::size_t scanStart(const Bytes& file)
{
    // Skips the two-byte start-of-image marker, which has no length field.
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xff) {
        // The segment length is big-endian and counts its own two bytes but not the marker, hence
        // the extra 2. A quantization table segment at offset 2 with length 67 ends at 2 + 2 + 67
        // = 71, where the next marker is expected.
        const std::size_t end = at + 2 + ((file[at + 2] << 8) | file[at + 3]);
        if (file[at + 1] == 0xda)
            return end;
        at = end;
    }
    // Zero means that no SOS segment was found before the data ran out or a byte other than 0xff
    // stood where a marker should be. A real result is larger, as it lies behind at least one
    // segment.
    return 0;
}

// Decoded picture, rows top to bottom, three bytes per pixel without padding. at() does not check
// its coordinates, so callers keep them inside the picture.
struct Decoded {
    int width = 0, height = 0;
    Bytes rgb;
    camsim::Rgb at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Returns false on a fatal libjpeg error, and only a true result sets the warning count. The
// pixels go straight into the caller's object, whose memory is still owned properly when an error
// jumps out of here.
bool decodeRaw(const Bytes& file, Decoded* d, int* warnings)
{
    jpeg_decompress_struct c;
    Trap trap;
    c.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = trapError;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    // libjpeg reads from this memory without copying it, so the file must stay alive and unchanged
    // until decoding ends.
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    // Has an effect only between reading the header and starting the decompressor; the output size
    // below is valid only after the start.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    d->width = static_cast<int>(c.output_width);
    d->height = static_cast<int>(c.output_height);
    d->rgb.resize(static_cast<std::size_t>(d->width) * static_cast<std::size_t>(d->height) * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = &d->rgb[c.output_scanline * static_cast<unsigned>(d->width) * 3];
        jpeg_read_scanlines(&c, &row, 1);
    }
    // Allowed only once all scanlines have been read; finishing earlier is itself a libjpeg error.
    jpeg_finish_decompress(&c);
    *warnings = static_cast<int>(trap.mgr.num_warnings);
    jpeg_destroy_decompress(&c);
    return true;
}

std::optional<Decoded> decode(const Bytes& file)
{
    Decoded d;
    int warnings = 0;
    // Warnings count as failure because libjpeg treats damaged or short scan data as a warning and
    // fills in the rest. Without this check a frame with broken data could still pass as decoded.
    if (!decodeRaw(file, &d, &warnings) || warnings != 0)
        return std::nullopt;
    return d;
}

// Compares each channel on its own. The margin absorbs what quantization and chroma subsampling do
// to a flat colour.
bool near(camsim::Rgb a, camsim::Rgb b, int tolerance = 28)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The bars and the counter strip of frame `number` are where the pattern
// puts them.
void expectPattern(const Decoded& d, std::uint32_t number)
{
    // The layout is computed from the decoded size and the frame number, so a frame with the right
    // picture but the wrong number fails at the counter or at the block.
    const auto layout = camsim::patternLayout(d.width, d.height, number);
    for (int bar = 0; bar < 8; ++bar) {
        // The middle of the bar, as far as possible from its blurred edges: at width 320 bar 0 is
        // sampled at x = 20 and bar 7 at x = 300.
        const int x = (2 * bar + 1) * d.width / 16;
        EXPECT_TRUE(near(d.at(x, layout.barsHeight / 8), camsim::kBarColours[static_cast<std::size_t>(bar)]))
            << "bar " << bar;
    }
    const int y = layout.barsHeight + (d.height - layout.barsHeight) / 2;
    // Only the low four bits are checked, lowest bit leftmost. Number 1 expects cell 0 lit and
    // cells 1 to 3 dark; numbers that differ by 16 look alike here.
    for (int cell = 0; cell < 4; ++cell) {
        const int x = (2 * cell + 1) * d.width / (2 * camsim::kCounterCells);
        const bool on = d.at(x, y).g > 128;
        EXPECT_EQ(on, ((number >> cell) & 1u) != 0) << "counter cell " << cell;
    }
    const int middle = layout.blockTop + layout.blockSide / 2;
    EXPECT_TRUE(near(d.at(layout.blockLeft + layout.blockSide / 2, middle), camsim::kBlockColour))
        << "moving block";
    // The third pixel outside the block on either side must show the bar behind it, which pins
    // down the position and width of the block. A side that falls outside the picture is skipped.
    for (int x : {layout.blockLeft - 3, layout.blockLeft + layout.blockSide + 2}) {
        if (x >= 0 && x < d.width) {
            // Finds the bar under a column: at width 320, x = 100 gives 800 / 320, so bar 2.
            EXPECT_TRUE(near(d.at(x, middle), camsim::kBarColours[static_cast<std::size_t>(x * 8 / d.width)]))
                << "beside the block at " << x;
        }
    }
}

// ---- fixture -------------------------------------------------------------

class CamsimFrames : public ClearedSimulatorFixture {
protected:
    void useType(std::int16_t cameraType)
    {
        sim.updateState([cameraType](camsim::CameraState& s) { s.identity.cameraType = cameraType; });
    }

    // Sends a frame request and collects what comes back until the line
    // stays quiet.
    FrameReply fetch(std::uint16_t command, std::uint16_t frameId)
    {
        // Every request gets a fresh sequence number, so pages that belong to another request can
        // be told apart from this one's.
        const std::uint16_t seq = nextSeq++;
        client.send(request(seq, command, {frameId}), sim.port());
        FrameReply reply;
        // The status is taken to be the first datagram. Without one the reply goes back with
        // status 0 and no pages.
        auto status = client.receive(kReplyTimeout);
        if (!status)
            return reply;
        EXPECT_EQ(le16(status->bytes, 0), seq);
        reply.status = le16(status->bytes, 6);
        // Reads until the line is quiet instead of stopping at the announced page count. That way
        // duplicates and stray packets are seen too, and none is left over for the next request.
        while (auto got = client.receive(kQuiet)) {
            // Only the first such packet, and only ahead of all pages, is taken as the header
            // packet. Anything later is parsed as a page and so shows up in the packet list.
            if (le16(got->bytes, 2) == 251 && !reply.headerPacket && reply.packets.empty()) {
                reply.headerPacket = got->bytes;
                continue;
            }
            Page page = parsePage(*got);
            // The map keeps the first page under a number, so a duplicate is visible only in
            // packets. The copy into the map has to come before the move below, which empties the
            // page.
            if (page.sequence == seq)
                reply.pages.emplace(page.number, page);
            reply.packets.push_back(std::move(page));
        }
        return reply;
    }

    // Resend of one page: the direct reply.
    Bytes resend(std::uint16_t frameId, std::uint16_t page, std::uint16_t* seqOut = nullptr)
    {
        // The answer is either the page itself or a ten-byte reply. Offset 8 tells them apart: a
        // page has its width there, a short reply 0 for gone or 1 for a promise.
        const std::uint16_t seq = nextSeq++;
        if (seqOut)
            *seqOut = seq;
        return client.exchange(request(seq, camsim::code::kResendPage, {frameId, page}), sim.port());
    }

    // The scan the camera must have sent for pattern `number` in state `s`.
    static Bytes expectedScan(const camsim::CameraState& s, std::uint32_t number, Bytes* header = nullptr)
    {
        // The encoded size is the capture size, which can differ from the requested frame size:
        // with native widths 160 x 120 becomes 176 x 112.
        const auto size = camsim::captureSize(s);
        const Bytes file = compress(camsim::renderTestPattern(size.width, size.height, number),
                                    qualityValue(s.qualityIndex, s.scaleCode), s.samplingTwoByOne);
        // Splits the file encoded here: everything up to the scan becomes the optional header, the
        // rest is the scan to compare with.
        const std::size_t start = scanStart(file);
        if (header)
            header->assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
        // Leaves out the two bytes of the end-of-image marker, which the camera does not send in
        // its pages.
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(start), file.end() - 2);
    }

    // Shared by all requests of one test. Each test has its own fixture object and so starts from
    // this value again.
    std::uint16_t nextSeq = 0x100;
};

TEST_F(CamsimFrames, Type0FrameRebuildsIntoTheMovingPattern)
{
    useType(0);
    // A new frame id makes the simulator go on to the next pattern, so the ids 0x4000 and 0x4001
    // yield the patterns 0 and 1.
    for (std::uint32_t number = 0; number < 2; ++number) {
        SCOPED_TRACE(number);
        const std::uint16_t frameId = static_cast<std::uint16_t>(0x4000 + number);
        const FrameReply reply = fetch(camsim::code::kGetCompData, frameId);
        ASSERT_EQ(reply.status, 1);
        EXPECT_FALSE(reply.headerPacket);
        const Bytes scan = reply.scan();
        ASSERT_FALSE(scan.empty());
        EXPECT_EQ(scan.size(), reply.pages.begin()->second.total);

        Bytes header;
        const Bytes expected = expectedScan(sim.state(), number, &header);
        EXPECT_TRUE(scan == expected) << "scan differs from the re-encoded pattern";

        // A type 0 camera sends scan data only, so the header comes from the test's own encoding.
        // It fits only because size, quality and sampling are derived from the same camera state.
        Bytes file = header;
        file.insert(file.end(), scan.begin(), scan.end());
        file.push_back(0xff);
        file.push_back(0xd9);
        const auto decoded = decode(file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 320);
        EXPECT_EQ(decoded->height, 240);
        expectPattern(*decoded, number);
    }
    EXPECT_EQ(sim.framesServed(), 2u);
}

// The header the test builds carries the quality rule's tables: quality
// value 50 writes the base table (zig-zag order 4, 8, 8, 12, ..., 60).
TEST(CamsimFrameTables, QualityRuleTables)
{
    EXPECT_EQ(qualityValue(2, 0x10), 50);
    EXPECT_EQ(qualityValue(2, 0x30), 12);
    const auto base = tableFor(50);
    EXPECT_EQ(base[0], 4u);
    EXPECT_EQ(base[1], 8u);
    EXPECT_EQ(base[63], 60u);
    // Quality 0 makes every product 0, and the lower limit lifts it to 1. At 300 the last entry
    // would be 60 * 6 = 360 and is held at 255.
    EXPECT_EQ(tableFor(0)[63], 1u);
    EXPECT_EQ(tableFor(150)[63], 180u);
    EXPECT_EQ(tableFor(300)[63], 255u);
    // 4 * 31 = 124 -> 2.48 rounds down; 12 * 31 = 372 -> 7.44; 8*31=248 -> 4.96 rounds up.
    EXPECT_EQ(tableFor(31)[0], 2u);
    EXPECT_EQ(tableFor(31)[1], 5u);
}

// A camera state and the page header fields it must produce. The expected width and height are
// those of the capture, and the quality byte holds the scale code together with the index.
struct HeaderRow {
    const char* name;
    std::function<void(camsim::CameraState&)> setup;
    std::uint8_t flags;
    std::uint16_t width, height;
    std::int16_t pan, tilt;
    std::uint8_t zoom, quality;
};

void PrintTo(const HeaderRow& row, std::ostream* os) { *os << row.name; }

class CamsimFramePageHeaders : public CamsimFrames, public ::testing::WithParamInterface<HeaderRow> {};

TEST_P(CamsimFramePageHeaders, FieldsFollowTheCameraState)
{
    const HeaderRow& row = GetParam();
    useType(0);
    // Runs after the type is set, so a row describes only what differs from the defaults.
    sim.updateState(row.setup);
    const FrameReply reply = fetch(camsim::code::kGetCompData, 77);
    ASSERT_EQ(reply.status, 1);
    ASSERT_FALSE(reply.pages.empty());
    const int count = reply.pages.begin()->second.count;
    ASSERT_EQ(static_cast<int>(reply.pages.size()), count);
    // Equal sizes mean that no page came twice or under another sequence number, since such
    // packets are missing from the map.
    ASSERT_EQ(reply.packets.size(), reply.pages.size());
    std::size_t sum = 0;
    for (const auto& [number, page] : reply.pages) {
        SCOPED_TRACE(number);
        EXPECT_EQ(page.flags, row.flags);
        EXPECT_EQ(page.zoom, row.zoom);
        EXPECT_EQ(page.width, row.width);
        EXPECT_EQ(page.height, row.height);
        EXPECT_EQ(page.pan, row.pan);
        EXPECT_EQ(page.tilt, row.tilt);
        EXPECT_EQ(page.quality, row.quality);
        EXPECT_EQ(page.count, count);
        // Checks the claimed length against the bytes received; the next check does the same for
        // the whole datagram.
        EXPECT_EQ(static_cast<std::size_t>(page.length), page.data.size());
        EXPECT_EQ(page.datagramLength, kPageHeader + page.data.size());
        // Only the last page may be short. Without this rule a client could not work out the place
        // of a page from its number.
        if (number < count) {
            EXPECT_EQ(page.data.size(), kPageSize);
        }
        EXPECT_GT(page.data.size(), 0u);
        sum += page.data.size();
    }
    EXPECT_EQ(sum, reply.pages.begin()->second.total);

    Bytes header;
    // The first frame of a test shows pattern 0. Reading the state after the fetch is fine because
    // nothing changes it in between.
    const Bytes expected = expectedScan(sim.state(), 0, &header);
    const Bytes scan = reply.scan();
    EXPECT_TRUE(scan == expected) << "scan differs from the re-encoded pattern";
    Bytes file = header;
    file.insert(file.end(), scan.begin(), scan.end());
    file.push_back(0xff);
    file.push_back(0xd9);
    const auto decoded = decode(file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, row.width);
    EXPECT_EQ(decoded->height, row.height);
}

INSTANTIATE_TEST_SUITE_P(
    States, CamsimFramePageHeaders,
    ::testing::Values(
        HeaderRow{"defaults", [](camsim::CameraState&) {}, 0x01, 320, 240, 0, 0, 6, 0x12},
        HeaderRow{"small_2x2_reverse_scale0",
                  [](camsim::CameraState& s) {
                      // Turning off two-by-one sampling and turning on the upside-down item takes
                      // the flags from 0x01 to 0x02. Index 3 with code 0x00 gives quality 150 and
                      // the byte 0x03.
                      s.frameSize = {160, 120};
                      s.samplingTwoByOne = false;
                      s.cameraInfo[camsim::kUpsideDownItem] = 1;
                      s.qualityIndex = 3;
                      s.scaleCode = 0x00;
                  },
                  0x02, 160, 120, 0, 0, 6, 0x03},
        HeaderRow{"large_limits_moving",
                  [](camsim::CameraState& s) {
                      // Sets position, movement and zoom together, for the fullest flags value of
                      // the table. Index 5 with code 0x30 gives the byte 0x35.
                      s.frameSize = {640, 480};
                      s.pan = 522;
                      s.tilt = -333;
                      s.panMoving = true;
                      s.tiltMoving = true;
                      s.initialMoving = true;
                      s.lens[camsim::kLensZoom] = 200;
                      s.qualityIndex = 5;
                      s.scaleCode = 0x30;
                  },
                  0x7d, 640, 480, 522, -333, 200, 0x35},
        HeaderRow{"native_widths",
                  [](camsim::CameraState& s) {
                      // Pan and tilt are off centre here, yet the flags gain only 0x10 over the
                      // defaults, which comes from the panning movement. Index 4 with code 0x20
                      // gives quality 50.
                      s.nativeCaptureWidths = true;
                      s.frameSize = {160, 120};
                      s.pan = -100;
                      s.tilt = 10;
                      s.panMoving = true;
                      s.qualityIndex = 4;
                      s.scaleCode = 0x20;
                  },
                  0x11, 176, 112, -100, 10, 6, 0x24},
        HeaderRow{"native_704",
                  [](camsim::CameraState& s) {
                      // Tilt 22 brings in flag 0x08, which tilt 10 in the row above does not;
                      // sampling turned off clears 0x01.
                      s.nativeCaptureWidths = true;
                      s.frameSize = {640, 480};
                      s.samplingTwoByOne = false;
                      s.tilt = 22;
                  },
                  0x08, 704, 480, 0, 22, 6, 0x12}),
    [](const auto& info) { return std::string(info.param.name); });

// Cameras 11, 13 and 20: a header packet with the camera's own header block,
// which with the scan and an end-of-image marker decodes as it is.
TEST_F(CamsimFrames, OwnHeaderTypesSendADecodableHeaderBlock)
{
    const std::int16_t types[] = {11, 13, 20};
    std::uint16_t frameId = 900;
    for (std::int16_t type : types) {
        SCOPED_TRACE(type);
        useType(type);
        // Assigned for every type and not only for 20, because the state carries over from one
        // round of the loop to the next.
        sim.updateState([type](camsim::CameraState& s) { s.motionDetection = type == 20; });
        const FrameReply reply = fetch(camsim::code::kGetCompData2, frameId++);
        ASSERT_EQ(reply.status, 1);
        ASSERT_TRUE(reply.headerPacket);
        const Bytes& packet = *reply.headerPacket;
        // The packet has eight bytes of its own, with the block length at offset 4, and then the
        // JPEG header block.
        const std::size_t length = le16(packet, 4);
        ASSERT_EQ(packet.size(), 8 + length);
        ASSERT_LE(length, 1300u);
        const Bytes block(packet.begin() + 8, packet.end());
        ASSERT_GE(block.size(), 100u);
        EXPECT_EQ(block[0], 0xff);
        EXPECT_EQ(block[1], 0xd8);
        // The scan pages can only be appended directly if nothing follows the SOS segment in the
        // block.
        EXPECT_EQ(scanStart(block), block.size()) << "the block ends with the SOS segment";

        const Bytes scan = reply.scan();
        ASSERT_FALSE(scan.empty());
        // Apart from the end marker, this file consists solely of bytes the camera sent.
        Bytes file = block;
        file.insert(file.end(), scan.begin(), scan.end());
        file.push_back(0xff);
        file.push_back(0xd9);

        if (type == 13) {
            EXPECT_EQ(block[2], 0xff);
            EXPECT_NE(block[3], 0xe0) << "no APP0";
            EXPECT_EQ(std::string(block.begin(), block.end()).find("timestamp"), std::string::npos);
        } else {
            ASSERT_EQ(block[3], 0xe0);
            // The comment segment is expected at 20: two bytes of start marker, two of APP0 marker
            // and sixteen of APP0 segment.
            ASSERT_EQ(block[20], 0xff);
            ASSERT_EQ(block[21], 0xfe);
            // The length includes its own two bytes at 22 and 23, so the text runs from 24 to 22 +
            // comLength.
            const std::size_t comLength = (block[22] << 8) | block[23];
            const std::string text(block.begin() + 24, block.begin() + 22 + static_cast<std::ptrdiff_t>(comLength));
            EXPECT_EQ(text.substr(0, 7), "size = ");
            // The size is a field of ten characters behind the seven of its label, and its value
            // is six more than the length of the rebuilt file.
            EXPECT_EQ(std::stoul(text.substr(7, 10)), file.size() + 6);
            EXPECT_EQ(text.substr(17, 15), "; reverse = 0; ");
            // Offset 32 of the text, as the text starts at 24 in the block. The label takes 12
            // characters and the time 17, so the camera field starts at 61 and ends at 73, where
            // type 20 adds its motion field.
            EXPECT_EQ(std::string(block.begin() + 56, block.begin() + 68), "timestamp = ");
            EXPECT_EQ(text.substr(32 + 12 + 17, 12), "; camera = ;");
            if (type == 20)
                EXPECT_EQ(text.substr(73), " motion = 1;");
            else
                EXPECT_EQ(text.size(), 73u);
        }

        const auto decoded = decode(file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 320);
        // The id was already raised by the fetch, so the first round computes 901 - 901 = 0.
        expectPattern(*decoded, static_cast<std::uint32_t>(frameId - 901));
    }
}

// Type 20 at 640x480 with masks in its comment, decoded by djpeg.
TEST_F(CamsimFrames, Type20FrameDecodesWithDjpeg)
{
    const QString djpeg = QStandardPaths::findExecutable("djpeg");
    if (djpeg.isEmpty())
        KD_MISSING_TOOL() << "djpeg not installed";
    useType(20);
    sim.updateState([](camsim::CameraState& s) {
        s.frameSize = {640, 480};
        s.samplingTwoByOne = false;
        s.motionDetection = true;
        s.masksInComment = true;
        s.areaMask.fill(0x0f);
        s.detectionMask[0] = 0x01;
    });
    const FrameReply reply = fetch(camsim::code::kGetCompData2, 5);
    ASSERT_EQ(reply.status, 1);
    ASSERT_TRUE(reply.headerPacket);
    // Drops the packet's own eight bytes and keeps the JPEG header block.
    Bytes file(reply.headerPacket->begin() + 8, reply.headerPacket->end());
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("motion = 1; mask = "), std::string::npos);
    const Bytes scan = reply.scan();
    ASSERT_FALSE(scan.empty());
    file.insert(file.end(), scan.begin(), scan.end());
    file.push_back(0xff);
    file.push_back(0xd9);

    QProcess process;
    process.start(djpeg, {"-ppm"});
    ASSERT_TRUE(process.waitForStarted(5000));
    process.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
    // djpeg reads the picture from standard input here and needs the end of that input to finish.
    process.closeWriteChannel();
    // A hanging djpeg is killed and waited for, so the test fails with a message instead of
    // blocking.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        FAIL() << "djpeg did not finish";
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray ppm = process.readAllStandardOutput();
    ASSERT_TRUE(ppm.startsWith("P6\n640 480\n255\n")) << ppm.left(20).toStdString();
    // The header is 15 bytes long: 3 for the format line, 8 for the size line and 4 for the
    // maximum value. With 921600 bytes of pixels that makes 921615.
    EXPECT_EQ(ppm.size(), 15 + 640 * 480 * 3);
}

// Every status fault: the status reply alone, then a ready frame again.
TEST_F(CamsimFrames, StatusFaultsAnswerTheStatusAndSendNoFrame)
{
    useType(20);
    const std::uint16_t statuses[] = {2, 3, 4, 5, 6, 7};
    std::uint16_t frameId = 10;
    for (std::uint16_t status : statuses) {
        SCOPED_TRACE(status);
        // The fault covers two requests. The loop uses up both, and the third request under the
        // same id must then get its frame, as a client that polls would see it.
        sim.answerFrameStatus(status, 2);
        for (int i = 0; i < 2; ++i) {
            const FrameReply reply = fetch(camsim::code::kGetCompData2, frameId);
            EXPECT_EQ(reply.status, status);
            EXPECT_FALSE(reply.headerPacket);
            EXPECT_TRUE(reply.packets.empty());
        }
        const FrameReply ready = fetch(camsim::code::kGetCompData2, frameId++);
        EXPECT_EQ(ready.status, 1);
        EXPECT_TRUE(ready.headerPacket);
        EXPECT_FALSE(ready.pages.empty());
    }
    // One ready frame for each of the six statuses; the twelve requests answered with a fault
    // status are not counted.
    EXPECT_EQ(sim.framesServed(), 6u);

    // This fault has no count and lasts until it is cleared, which is why clearFaults() comes
    // before the last request.
    sim.frameStatusNeverReady();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fetch(camsim::code::kGetCompData2, 99).status, 2);
    sim.clearFaults();
    EXPECT_EQ(fetch(camsim::code::kGetCompData2, 99).status, 1);
}

// A lost page is missing from the frame and comes with a resend under the
// resend request's sequence; resends after block, of unknown frames and
// under the "gone" fault answer 0 at offset 8.
TEST_F(CamsimFrames, LostPageComesWithResendUntilTheFrameIsBlocked)
{
    useType(0);
    sim.loseFramePage(2);
    const FrameReply reply = fetch(camsim::code::kGetCompData, 300);
    ASSERT_EQ(reply.status, 1);
    ASSERT_FALSE(reply.pages.empty());
    // The remaining pages still announce the full count, which is how a client notices the gap.
    const int count = reply.pages.begin()->second.count;
    // With at least three pages, page 2 is not the last one and must therefore be full.
    ASSERT_GE(count, 3);
    EXPECT_EQ(reply.pages.count(2), 0u);
    EXPECT_EQ(static_cast<int>(reply.pages.size()), count - 1);

    std::uint16_t seq = 0;
    Received raw;
    const Bytes resent = resend(300, 2, &seq);
    // Wraps the plain reply bytes so that parsePage() can be used on them.
    raw.bytes = resent;
    raw.length = resent.size();
    const Page page = parsePage(raw);
    EXPECT_EQ(page.sequence, seq);
    EXPECT_EQ(page.number, 2);
    EXPECT_EQ(page.width, 320);
    const Bytes expected = expectedScan(sim.state(), 0);
    ASSERT_EQ(page.data.size(), kPageSize);
    // Page 2 covers the scan bytes from 1375 up to 2750.
    EXPECT_TRUE(std::equal(page.data.begin(), page.data.end(), expected.begin() + kPageSize));

    sim.answerResendGone(1);
    Bytes gone = resend(300, 2);
    ASSERT_EQ(gone.size(), 10u);
    EXPECT_EQ(le16(gone, 8), 0);
    // A page reply has its width at offset 8, so 320 shows that the page itself came back and the
    // fault is used up.
    EXPECT_EQ(le16(resend(300, 3), 8), 320) << "the fault counted one resend";

    // An answer that says the page comes, and no page after it.
    sim.answerResendWithoutPage(1);
    const Bytes promise = resend(300, 2);
    ASSERT_EQ(promise.size(), 10u);
    EXPECT_EQ(le16(promise, 8), 1);
    EXPECT_FALSE(client.receive(kSilenceTimeout)) << "no page follows";
    EXPECT_EQ(le16(resend(300, 2), 8), 320) << "the fault counted one resend";
    EXPECT_EQ(le16(resend(300, static_cast<std::uint16_t>(count + 1)), 8), 0) << "no such page";
    // Frame 301 has not been requested at this point; it is fetched further down.
    EXPECT_EQ(le16(resend(301, 1), 8), 0) << "no such frame";

    const Bytes blocked = client.exchange(request(nextSeq++, camsim::code::kBlockData, {300}), sim.port());
    // The first six characters are the two sequence bytes, which vary, so only the rest is
    // compared.
    EXPECT_EQ(toHex(blocked).substr(6), "00 00 00 00");
    EXPECT_EQ(le16(resend(300, 1), 8), 0) << "blocked frames are let go";

    // The fault covered one frame only.
    const FrameReply next = fetch(camsim::code::kGetCompData, 301);
    EXPECT_EQ(static_cast<int>(next.pages.size()), next.pages.begin()->second.count);

    std::vector<std::string> names;
    for (const camsim::LogEntry& e : sim.log())
        names.push_back(e.commandName);
    EXPECT_EQ(names.front(), "get_comp_data");
    EXPECT_NE(std::find(names.begin(), names.end(), "resend_page"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "block_data"), names.end());
}

TEST_F(CamsimFrames, RepeatedRequestForAHeldFrameSendsItAgain)
{
    useType(0);
    const Bytes first = fetch(camsim::code::kGetCompData, 42).scan();
    // Asking again under the same id repeats the held picture and does not advance the pattern, so
    // id 43 gets pattern 1. The served count still rises with each sending and ends at 3.
    const Bytes again = fetch(camsim::code::kGetCompData, 42).scan();
    const Bytes next = fetch(camsim::code::kGetCompData, 43).scan();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == again);
    EXPECT_FALSE(first == next);
    EXPECT_TRUE(next == expectedScan(sim.state(), 1));
    EXPECT_EQ(sim.framesServed(), 3u);
}

// Page faults, each on page 2 of one frame; the next frame is whole again.
struct PageFaultRow {
    const char* name;
    std::function<void(camsim::Simulator&)> apply;
    std::function<void(const FrameReply&, int count)> check;
};

void PrintTo(const PageFaultRow& row, std::ostream* os) { *os << row.name; }

class CamsimFramePageFaults : public CamsimFrames, public ::testing::WithParamInterface<PageFaultRow> {};

TEST_P(CamsimFramePageFaults, AffectsOnePageOfOneFrame)
{
    useType(0);
    GetParam().apply(sim);
    const FrameReply faulty = fetch(camsim::code::kGetCompData, 500);
    ASSERT_EQ(faulty.status, 1);
    ASSERT_FALSE(faulty.packets.empty());
    // Taken from the first packet in arrival order, page 1, which the faults on page 2 leave
    // intact.
    const int count = faulty.packets.front().count;
    ASSERT_GE(count, 3);
    GetParam().check(faulty, count);

    const FrameReply whole = fetch(camsim::code::kGetCompData, 501);
    EXPECT_EQ(static_cast<int>(whole.packets.size()), whole.packets.front().count);
    // The second frame must equal pattern 1 in full, which shows that the fault was used up by the
    // first.
    EXPECT_TRUE(whole.scan() == expectedScan(sim.state(), 1));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CamsimFramePageFaults,
    ::testing::Values(
        PageFaultRow{"duplicate", [](camsim::Simulator& s) { s.duplicateFramePage(2); },
                     [](const FrameReply& r, int count) {
                         EXPECT_EQ(static_cast<int>(r.packets.size()), count + 1);
                         // The copy follows its original directly, so both stand at positions 1
                         // and 2. The page map would hide this, as it keeps only one of them.
                         EXPECT_EQ(r.packets[1].number, 2);
                         EXPECT_EQ(r.packets[2].number, 2);
                         EXPECT_TRUE(r.packets[1].data == r.packets[2].data);
                     }},
        PageFaultRow{"wrong_sequence", [](camsim::Simulator& s) { s.sendFramePageUnderWrongSequence(2); },
                     [](const FrameReply& r, int count) {
                         EXPECT_EQ(static_cast<int>(r.packets.size()), count);
                         // The packet arrives but under a sequence one lower than the request's,
                         // so it is found in packets and not in pages.
                         EXPECT_EQ(r.pages.count(2), 0u);
                         EXPECT_EQ(r.packets[1].number, 2);
                         EXPECT_EQ(r.packets[1].sequence, static_cast<std::uint16_t>(r.packets[0].sequence - 1));
                     }},
        PageFaultRow{"truncated", [](camsim::Simulator& s) { s.truncateFramePage(2); },
                     [](const FrameReply& r, int) {
                         const Page& p = r.pages.at(2);
                         // The header still claims 1375 bytes while 1375 / 2 = 687 arrive: a
                         // datagram of 715 bytes instead of 1403.
                         EXPECT_EQ(p.length, static_cast<std::int16_t>(kPageSize));
                         EXPECT_EQ(p.data.size(), kPageSize / 2);
                         EXPECT_LT(p.datagramLength, kPageHeader + static_cast<std::size_t>(p.length));
                     }},
        PageFaultRow{"number_out_of_range", [](camsim::Simulator& s) { s.numberFramePageOutOfRange(2); },
                     [](const FrameReply& r, int count) {
                         // The page turns up under count + 1, so scan() finds no page 2 and
                         // returns nothing.
                         EXPECT_EQ(r.pages.count(2), 0u);
                         EXPECT_EQ(r.pages.count(count + 1), 1u);
                     }},
        PageFaultRow{"lost", [](camsim::Simulator& s) { s.loseFramePage(2); },
                     [](const FrameReply& r, int count) {
                         // Nothing takes the place of the lost page: one packet fewer arrives, and
                         // number 2 is absent.
                         EXPECT_EQ(static_cast<int>(r.packets.size()), count - 1);
                         EXPECT_EQ(r.pages.count(2), 0u);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CamsimFrames, OversizeHeaderSaysFourteenHundredBytes)
{
    useType(20);
    sim.oversizeFrameHeader(1);
    const FrameReply faulty = fetch(camsim::code::kGetCompData2, 7);
    ASSERT_TRUE(faulty.headerPacket);
    // The length field and the packet agree, 8 + 1400 = 1408, so the block really is oversize and
    // not just announced as such. The next frame is back within 1300.
    EXPECT_EQ(le16(*faulty.headerPacket, 4), 1400);
    EXPECT_EQ(faulty.headerPacket->size(), 1408u);
    const FrameReply next = fetch(camsim::code::kGetCompData2, 8);
    ASSERT_TRUE(next.headerPacket);
    EXPECT_LE(le16(*next.headerPacket, 4), 1300);
    EXPECT_EQ(next.headerPacket->size(), 8u + le16(*next.headerPacket, 4));
}

}  // namespace
}  // namespace camsimtest
