#include "lumo/camera/jpeg_comment.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lumo {
namespace {
// Locates the comment text: segments are walked from byte 20 (after SOI and an
// 18-byte APP0). Returns the offset of the text (just after the COM length
// field), or nullopt when the walk meets a byte other than 0xFF, a segment
// running past the end, or the end itself.
std::optional<std::size_t> findCommentText(std::span<const std::uint8_t> file)
{
    std::size_t pos = 20;
    for (;;) {
        if (pos + 4 > file.size() || file[pos] != 0xFF)
            return std::nullopt;
        if (file[pos + 1] == 0xFE)
            return pos + 4;
        const std::size_t length = (std::size_t{file[pos + 2]} << 8) | file[pos + 3];
        if (length < 2)
            return std::nullopt;
        pos += 2 + length;
        if (pos > file.size())
            return std::nullopt;
    }
}

// A cursor over the comment text. The text ends at the first 0xFF or at the
// end of the file, whichever comes first; no read goes past the span.
class CommentCursor {
public:
    CommentCursor(std::span<const std::uint8_t> file, std::size_t pos) : file_(file), pos_(pos) {}

    bool atTextEnd() const { return pos_ >= file_.size() || file_[pos_] == 0xFF; }
    bool atEnd() const { return pos_ >= file_.size(); }
    std::uint8_t peek() const { return file_[pos_]; }
    std::size_t remaining() const { return file_.size() - pos_; }
    const std::uint8_t* here() const { return file_.data() + pos_; }
    void advance(std::size_t n) { pos_ += std::min(n, remaining()); }

    // Consumes `key` when the text here begins with it, then any blanks and "=".
    bool takeKey(std::string_view key)
    {
        if (remaining() < key.size() || std::memcmp(here(), key.data(), key.size()) != 0)
            return false;
        pos_ += key.size();
        while (!atEnd() && (peek() == ' ' || peek() == '='))
            ++pos_;
        return true;
    }
    void skipBlanks()
    {
        while (!atEnd() && peek() == ' ')
            ++pos_;
    }
    // Moves onto the next ";" of the text; false at the end of the text.
    bool toSemicolon()
    {
        while (!atTextEnd() && peek() != ';')
            ++pos_;
        return !atTextEnd();
    }
    // Decimal digits here; nullopt when there are none or the value does not fit.
    std::optional<std::uint32_t> digits()
    {
        std::uint64_t value = 0;
        std::size_t count = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
            if (value > UINT32_MAX)
                return std::nullopt;
            ++pos_;
            ++count;
        }
        if (count == 0)
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }

private:
    std::span<const std::uint8_t> file_;
    std::size_t pos_;
};

// Reads the 17 time stamp characters into t field by field; false when a ";",
// 0xFF or the end of the file interrupts them (t then holds the complete
// fields before it).
bool readTimeStamp(CommentCursor& c, SystemTime& t)
{
    std::uint16_t* const fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                                     &t.milliseconds};
    constexpr int widths[] = {4, 2, 2, 2, 2, 2, 3};
    for (std::size_t f = 0; f < 7; ++f) {
        unsigned value = 0;
        for (int i = 0; i < widths[f]; ++i) {
            if (c.atEnd() || c.peek() == ';' || c.peek() == 0xFF)
                return false;
            const std::uint8_t ch = c.peek();
            value = value * 10 + ((ch >= '0' && ch <= '9') ? ch - '0' : 0);
            c.advance(1);
        }
        *fields[f] = static_cast<std::uint16_t>(value);
    }
    return true;
}

constexpr std::size_t kMaskBytes = 38;
constexpr std::size_t kMaskGap = 2;

void unpackMask(const std::uint8_t* bytes, std::array<std::uint8_t, 300>& cells)
{
    for (std::size_t cell = 0; cell < cells.size(); ++cell)
        cells[cell] = (bytes[cell / 8] >> (cell % 8)) & 1;
}

// The mask item's value: one character, the rest up to ";", then after blanks
// the area mask, two bytes, the detection mask, two bytes. The masks are taken
// only when both are wholly present.
void readMasks(CommentCursor& c, MotionFields& motion)
{
    if (c.atTextEnd())
        return;
    c.advance(1);
    if (!c.toSemicolon())
        return;
    c.advance(1);
    c.skipBlanks();
    if (c.remaining() < 2 * kMaskBytes + kMaskGap)
        return;
    const std::uint8_t* area = c.here();
    const std::uint8_t* detection = area + kMaskBytes + kMaskGap;
    unpackMask(area, motion.areaMask);
    unpackMask(detection, motion.detectionMask);
    c.advance(2 * (kMaskBytes + kMaskGap));
}

}  // namespace

SystemTime ParseJpegComment(std::span<const std::uint8_t> file, MotionFields* motion)
{
    SystemTime t;
    const std::optional<std::size_t> start = findCommentText(file);
    if (!start)
        return t;
    CommentCursor c(file, *start);
    while (!c.atTextEnd()) {
        // One pass: the items in their fixed order at the current position.
        if (c.takeKey("size"))
            c.digits();
        c.takeKey("reverse");
        if (c.takeKey("timestamp") && !readTimeStamp(c, t))
            return t;
        if (c.takeKey("camera"))
            c.toSemicolon();
        if (motion != nullptr) {
            if (c.takeKey("motion") && !c.atTextEnd())
                motion->motionFlag = c.peek() == '1' ? 1 : 0;
            if (c.takeKey("mask"))
                readMasks(c, *motion);
        }
        if (!c.toSemicolon())
            break;
        c.advance(1);
        c.skipBlanks();
    }
    return t;
}

std::optional<std::uint32_t> commentSizeField(std::span<const std::uint8_t> file)
{
    const std::optional<std::size_t> start = findCommentText(file);
    if (!start)
        return std::nullopt;
    CommentCursor c(file, *start);
    while (!c.atTextEnd()) {
        if (c.takeKey("size"))
            return c.digits();
        if (!c.toSemicolon())
            break;
        c.advance(1);
        c.skipBlanks();
    }
    return std::nullopt;
}

}  // namespace lumo
