/*
 * Builds or edits the marker segments in front of a frame's scan data so that the comment in them
 * states the file size, the picture's reverse bit and its time. A header is either written whole
 * through Writer or gets its APP0 and comment inserted into an existing block; both routes format
 * the comment twice, first to learn its length and then with the final size. The other two
 * functions overwrite characters of an existing comment in place and leave the block length
 * unchanged. Nothing is kept between calls, and size checks come before the first write, so a
 * refused call leaves the buffer untouched.
 */
#include "lumo/picture/jfif.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace lumo {
namespace {

// Typical Huffman tables (ITU-T T.81 K.3): 16 code-length counts, then the symbols.
constexpr std::uint8_t kDcLuminanceBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kDcChrominanceBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The sixteen counts must add up to the number of symbols that follow, here 162, because a decoder
// reads exactly that many. Counts and symbols can only be changed together.
constexpr std::uint8_t kAcLuminanceBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::uint8_t kAcLuminanceValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr std::uint8_t kAcChrominanceBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::uint8_t kAcChrominanceValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// 2 for the length field itself, two DC tables of 1 + 16 + 12 bytes and two AC tables of 1 + 16 +
// 162 bytes: 2 + 58 + 358 = 418.
constexpr std::size_t kDhtLength = 418;  // length field of the DHT segment
constexpr std::size_t kCommentCapacity = 128;

// APP0 "JFIF" 1.00, aspect ratio 1:1, no thumbnail: bytes 2..19 of every header we make.
constexpr std::uint8_t kApp0[18] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                                    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};

// The 17 time stamp digits. Each field is reduced to its digit count so that
// the item always has its fixed width.
void formatTimeDigits(char (&digits)[18], const SystemTime& t)
{
    // The widths in the format are only minimums, so the remainders are what cap each field: 4 + 5
    // x 2 + 3 = 17 digits, which with the terminator fill the 18 characters exactly.
    std::snprintf(digits, sizeof digits, "%04u%02u%02u%02u%02u%02u%03u", t.year % 10000u,
                  t.month % 100u, t.day % 100u, t.hour % 100u, t.minute % 100u, t.second % 100u,
                  t.milliseconds % 1000u);
}

// The comment text with the given size value; its length does not depend on
// the value (always ten characters), so the length can be known before the
// value is.
std::size_t formatComment(char (&text)[kCommentCapacity], std::uint64_t size, int reverse,
                          const SystemTime& now)
{
    char digits[18];
    formatTimeDigits(digits, now);
    const int n = std::snprintf(text, sizeof text, "size = %10llu; reverse = %d; timestamp = %s; camera = ;",
                                static_cast<unsigned long long>(size), reverse != 0 ? 1 : 0, digits);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Writes big-endian marker data at a moving pointer. It knows no end of the buffer, so the caller
// must have checked the room for everything it is going to write.
class Writer {
public:
    explicit Writer(std::uint8_t* p) : p_(p) {}
    void byte(unsigned v) { *p_++ = static_cast<std::uint8_t>(v); }
    void u16(unsigned v)
    {
        byte((v >> 8) & 0xFF);
        byte(v & 0xFF);
    }
    void bytes(const void* src, std::size_t n)
    {
        std::memcpy(p_, src, n);
        p_ += n;
    }
    template <std::size_t N>
    void bytes(const std::uint8_t (&src)[N])
    {
        bytes(src, N);
    }

private:
    std::uint8_t* p_;
};

void writeComment(Writer& w, const char* text, std::size_t length)
{
    w.u16(0xFFFE);
    // A segment's length field counts its own two bytes but not the marker: a text of 73
    // characters gives 75.
    w.u16(static_cast<unsigned>(length + 2));
    w.bytes(text, length);
}

}  // namespace

std::array<std::uint8_t, 64> qualityTable(int q)
{
    // The base entry depends on u + v only, and zig-zag order walks the
    // anti-diagonals one after another: diagonal d has min(d + 1, 15 - d)
    // entries of 4 x (d + 1).
    std::array<std::uint8_t, 64> table{};
    std::size_t k = 0;
    for (int d = 0; d < 15; ++d) {
        // Computed in long long so that a large q cannot overflow the product. For q = 45 the
        // first entry is 4 x 45 = 180, which is 3 remainder 30 and rounds up to 4; for q = 40 it
        // is 160, remainder 10, and stays 3.
        const long long p = 4LL * (d + 1) * q;
        long long e = p / 50 + (p % 50 >= 25 ? 1 : 0);
        // A zero entry is not allowed in a quantisation table, and a larger one than 255 would not
        // fit the 8-bit entries announced in the DQT segment.
        if (e < 1)
            e = 1;
        if (e > 255)
            e = 255;
        // The diagonals grow from 1 to 8 entries and shrink back to 1, 36 + 28 = 64 in all, so k
        // ends exactly at the table's size.
        const int count = d < 8 ? d + 1 : 15 - d;
        for (int i = 0; i < count; ++i)
            table[k++] = static_cast<std::uint8_t>(e);
    }
    return table;
}

std::size_t BuildJfifHeader(std::span<std::uint8_t> out, int width, int height, int sampling,
                            int quality, int reverse, std::uint32_t dataLength, const SystemTime& now)
{
    char text[kCommentCapacity];
    // This first pass only measures the text: the size value includes the header's length, which
    // in turn depends on the text's length.
    const std::size_t l = formatComment(text, 0, reverse, now);
    const std::size_t headerLength = kBuiltHeaderFixedLength + l;
    if (l == 0 || out.size() < headerLength)
        return 0;
    // The 2 stands for the end-of-image marker the caller appends. With a 73-character comment the
    // header has 611 + 73 = 684 bytes, so 10000 bytes of scan data give a size of 10686.
    formatComment(text, std::uint64_t{headerLength} + dataLength + 2, reverse, now);

    Writer w(out.data());
    w.u16(0xFFD8);
    w.bytes(kApp0);
    writeComment(w, text, l);

    w.u16(0xFFC0);
    w.u16(17);
    w.byte(8);
    // SOF0 holds the height before the width, each in 16 bits.
    w.u16(static_cast<unsigned>(height) & 0xFFFF);
    w.u16(static_cast<unsigned>(width) & 0xFFFF);
    w.byte(3);
    // Each component is its id, its sampling factors (horizontal in the high four bits) and its
    // quantisation table. Luminance uses table 0 and both chrominance components use table 1, so
    // the DQT segment below has to define both even though their contents are equal.
    w.byte(1), w.byte(sampling == 2 ? 0x22 : 0x21), w.byte(0);
    w.byte(2), w.byte(0x11), w.byte(1);
    w.byte(3), w.byte(0x11), w.byte(1);

    const std::array<std::uint8_t, 64> table = qualityTable(quality);
    w.u16(0xFFDB);
    // 2 for the length field plus two tables of 1 + 64 bytes each.
    w.u16(132);
    w.byte(0x00);
    w.bytes(table.data(), table.size());
    w.byte(0x01);
    w.bytes(table.data(), table.size());

    w.u16(0xFFC4);
    w.u16(kDhtLength);
    // The leading byte of each table has the class in its high four bits (0 DC, 1 AC) and the
    // table number in the low ones. The scan header selects tables 0 for component 1 and tables 1
    // for the others, so these numbers must agree with it.
    w.byte(0x00), w.bytes(kDcLuminanceBits), w.bytes(kDcValues);
    w.byte(0x10), w.bytes(kAcLuminanceBits), w.bytes(kAcLuminanceValues);
    w.byte(0x01), w.bytes(kDcChrominanceBits), w.bytes(kDcValues);
    w.byte(0x11), w.bytes(kAcChrominanceBits), w.bytes(kAcChrominanceValues);

    w.u16(0xFFDA);
    w.u16(12);
    w.byte(3);
    w.byte(1), w.byte(0x00);
    w.byte(2), w.byte(0x11);
    w.byte(3), w.byte(0x11);
    // A baseline scan covers all coefficients, 0 to 63, without successive approximation.
    w.byte(0), w.byte(63), w.byte(0);
    return headerLength;
}

std::size_t InsertJfifComment(std::span<std::uint8_t> block, std::size_t blockLength, int reverse,
                              std::uint32_t dataLength, const SystemTime& now)
{
    if (blockLength < 2 || blockLength > block.size() || block[0] != 0xFF || block[1] != 0xD8)
        return 0;
    char text[kCommentCapacity];
    const std::size_t l = formatComment(text, 0, reverse, now);
    const std::size_t inserted = sizeof kApp0 + 4 + l;  // 22 + L
    // The subtraction cannot wrap, since blockLength was checked against the block's size above.
    if (l == 0 || block.size() - blockLength < inserted)
        return 0;
    const std::size_t newLength = blockLength + inserted;
    formatComment(text, std::uint64_t{newLength} + dataLength, reverse, now);

    // Everything behind the SOI moves back to open the gap; source and destination overlap, hence
    // memmove. With a 73-character comment the gap is 95 bytes, so a block of 600 becomes 695.
    std::memmove(block.data() + 2 + inserted, block.data() + 2, blockLength - 2);
    Writer w(block.data() + 2);
    w.bytes(kApp0);
    writeComment(w, text, l);
    return newLength;
}

bool RewriteCommentSize(std::span<std::uint8_t> block, std::size_t blockLength, std::uint64_t fileLength)
{
    if (blockLength > block.size() || blockLength < 4 || block[0] != 0xFF || block[1] != 0xD8)
        return false;
    // The marker segments up to the scan.
    std::size_t pos = 2;
    // Each round needs four readable bytes, the marker and its length field. The loop also ends at
    // a byte that is not 0xFF where a marker is due.
    while (pos + 4 <= blockLength && block[pos] == 0xFF) {
        const std::uint8_t marker = block[pos + 1];
        if (marker == 0xDA || marker == 0xD9)
            return false;
        const std::size_t length = (std::size_t{block[pos + 2]} << 8) | block[pos + 3];
        // A length below 2 could not even cover its own field. Refusing it here also guarantees
        // that at never starts beyond end in the comment branch.
        if (length < 2 || pos + 2 + length > blockLength)
            return false;
        // Only the first comment segment is examined: if its text does not match, the result is
        // false without looking at later ones.
        if (marker != 0xFE) {
            pos += 2 + length;
            continue;
        }
        // The comment: "size", blanks, "=", then the field up to ";".
        const std::size_t end = pos + 2 + length;
        std::size_t at = pos + 4;
        while (at < end && block[at] == ' ')
            ++at;
        constexpr std::string_view kKey = "size";
        if (end - at < kKey.size() || std::memcmp(block.data() + at, kKey.data(), kKey.size()) != 0)
            return false;
        at += kKey.size();
        while (at < end && block[at] == ' ')
            ++at;
        if (at == end || block[at] != '=')
            return false;
        // The field starts right after "=", so the blank there belongs to it. "size = " with a
        // ten-character value gives a width of 11, and 54321 is written as six blanks and five
        // digits.
        const std::size_t field = ++at;
        bool digit = false;
        while (at < end && block[at] != ';') {
            if (block[at] >= '0' && block[at] <= '9')
                digit = true;
            else if (block[at] != ' ' || digit)
                return false;  // blanks, then digits only
            ++at;
        }
        // Reaching the end means that the ";" is missing, so the field's width is unknown.
        if (at == end || !digit)
            return false;
        const std::size_t width = at - field;
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(fileLength));
        // The field cannot grow without shifting the rest of the block, so a longer number is
        // refused before anything is written.
        if (n <= 0 || static_cast<std::size_t>(n) > width)
            return false;
        std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(field), width - static_cast<std::size_t>(n),
                    std::uint8_t{' '});
        std::memcpy(block.data() + field + width - static_cast<std::size_t>(n), digits, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

std::size_t StampJpegComment(std::span<std::uint8_t> block, std::size_t blockLength,
                             const SystemTime& now)
{
    if (blockLength > block.size() || blockLength < kStampOffset + kStampLength)
        return 0;
    char digits[18];
    formatTimeDigits(digits, now);
    // One character more than the item, for the terminator snprintf adds; the copy below leaves it
    // out so that the byte after the item survives. The text is 12 + 17 + 2 = 31 characters.
    char item[kStampLength + 1];
    std::snprintf(item, sizeof item, "timestamp = %s; ", digits);
    std::memcpy(block.data() + kStampOffset, item, kStampLength);
    return blockLength;
}

}  // namespace lumo
