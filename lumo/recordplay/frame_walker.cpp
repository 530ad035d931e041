#include "lumo/recordplay/frame_walker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace lumo::recordplay {

namespace {

constexpr std::size_t kWindowSize = 256 * 1024;
constexpr std::uint64_t kPrefetchDistance = 4096;

// Reads up to buffer.size() bytes at offset; the number read, or nullopt on
// an error.
std::optional<std::size_t> readAt(int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// The comment text of a JPEG frame: markers are walked from byte 2, each a
// segment FF xx with a big-endian length, until the comment (FF FE).
std::optional<std::size_t> commentTextStart(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::nullopt;
    std::size_t pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (bytes[pos] != 0xFF)
            return std::nullopt;
        if (bytes[pos + 1] == 0xFE)
            return pos + 4;
        const std::size_t length = (std::size_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
        if (length < 2)
            return std::nullopt;
        pos += 2 + length;
    }
    return std::nullopt;
}

constexpr std::uint64_t kByteOnes = 0x0101010101010101ull;
constexpr std::uint64_t kByteHighs = 0x8080808080808080ull;

// Whether any byte of x is zero.
constexpr bool hasZeroByte(std::uint64_t x)
{
    return ((x - kByteOnes) & ~x & kByteHighs) != 0;
}

// The first byte `c` in [p, end), or end. Comment items are short, so this
// looks at a word at a time inline rather than calling memchr.
const std::uint8_t* findByte(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t c)
{
    const std::uint64_t pattern = kByteOnes * c;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        if (hasZeroByte(word ^ pattern))
            break;
    }
    while (p < end && *p != c)
        ++p;
    return p;
}

// A time stamp: year 4, month 2, day 2, hour 2, minute 2, second 2 and
// milliseconds 3 characters; a character other than a digit counts as 0.
constexpr std::size_t kTimeStampLength = 17;

SystemTime timeStampAt(const std::uint8_t* digits)
{
    auto field = [digits](std::size_t from, std::size_t width) {
        unsigned value = 0;
        for (std::size_t i = from; i < from + width; ++i)
            value = value * 10 + ((digits[i] >= '0' && digits[i] <= '9') ? digits[i] - '0' : 0);
        return static_cast<std::uint16_t>(value);
    };
    SystemTime t;
    t.year = field(0, 4);
    t.month = field(4, 2);
    t.day = field(6, 2);
    t.hour = field(8, 2);
    t.minute = field(10, 2);
    t.second = field(12, 2);
    t.milliseconds = field(14, 3);
    return t;
}

// Character classes of comment text.
enum CharClass : std::uint8_t {
    kSeparator = 1,  // between items: ";" and blanks
    kKeyEnd = 2,     // ends a key: blank, "=", ";"
    kAfterKey = 4,   // skipped after a key: blanks and "="
    kDigit = 8,
};
constexpr std::array<std::uint8_t, 256> kCharClass = [] {
    std::array<std::uint8_t, 256> table{};
    table[';'] = kSeparator | kKeyEnd;
    table[' '] = kSeparator | kKeyEnd | kAfterKey;
    table['='] = kKeyEnd | kAfterKey;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = kDigit;
    return table;
}();

// A cursor over comment text, which ends at the first FF or at the end of
// the bytes; no read goes past them. The walk runs this for every frame of a
// recording: the end is found once, characters are classed by a table and
// the rest of an item is passed a word at a time.
class TextCursor {
public:
    TextCursor(std::span<const std::uint8_t> bytes, std::size_t pos)
        : p_(bytes.data() + std::min(pos, bytes.size())), end_(findByte(p_, bytes.data() + bytes.size(), 0xFF))
    {
    }

    bool atEnd() const { return p_ >= end_; }
    std::uint8_t peek() const { return *p_; }

    // Item separators (";" and blanks) before the next key.
    void skipSeparators() { skipWhile(kSeparator); }
    // Whether the text here begins with `prefix`.
    bool at(std::string_view prefix) const
    {
        return static_cast<std::size_t>(end_ - p_) >= prefix.size() &&
               std::memcmp(p_, prefix.data(), prefix.size()) == 0;
    }
    // Passes a key that begins with `known` characters already matched (up
    // to a blank, "=" or ";"), and the blanks and "=" after it.
    void skipKey(std::size_t known)
    {
        p_ += known;
        while (p_ < end_ && (kCharClass[*p_] & kKeyEnd) == 0)
            ++p_;
        skipWhile(kAfterKey);
    }
    // The characters up to (not including) the next ";".
    std::string_view value()
    {
        const std::uint8_t* const start = p_;
        skipValue();
        return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start)};
    }
    void skipValue() { p_ = findByte(p_, end_, ';'); }
    // Decimal digits; nullopt when there are none or the value passes limit.
    std::optional<std::uint64_t> number(std::uint64_t limit)
    {
        std::uint64_t value = 0;
        const std::uint8_t* const start = p_;
        bool tooBig = false;
        for (; p_ < end_ && (kCharClass[*p_] & kDigit) != 0; ++p_) {
            if (!tooBig) {
                value = value * 10 + (*p_ - '0');
                tooBig = value > limit;
            }
        }
        if (p_ == start || tooBig)
            return std::nullopt;
        return value;
    }
    // The 17 time stamp characters; false when ";", FF or the end cuts them.
    // Without a target they are only checked.
    bool timeStamp(SystemTime* t)
    {
        if (static_cast<std::size_t>(end_ - p_) < kTimeStampLength)
            return false;  // cut by FF or the end of the bytes
        if (std::memchr(p_, ';', kTimeStampLength) != nullptr)
            return false;
        if (t != nullptr)
            *t = timeStampAt(p_);
        p_ += kTimeStampLength;
        return true;
    }

private:
    void skipWhile(std::uint8_t classes)
    {
        while (p_ < end_ && (kCharClass[*p_] & classes) != 0)
            ++p_;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;  // the first FF, or the end of the bytes
};

std::uint16_t smallNumber(TextCursor& c)
{
    return static_cast<std::uint16_t>(c.number(UINT32_MAX).value_or(0) & 0xFFFF);
}

}  // namespace

// ---------------------------------------------------------------------------

RecordedFile::~RecordedFile()
{
    close();
}

RecordedFile::RecordedFile(RecordedFile&& other) noexcept
{
    *this = std::move(other);
}

RecordedFile& RecordedFile::operator=(RecordedFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        length_ = other.length_;
        window_ = std::move(other.window_);
        windowStart_ = other.windowStart_;
        windowFill_ = std::exchange(other.windowFill_, 0);
    }
    return *this;
}

bool RecordedFile::open(const std::filesystem::path& path)
{
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    fd_ = fd;
    path_ = path;
    if (!refresh()) {
        close();
        return false;
    }
    return true;
}

void RecordedFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    windowFill_ = 0;
    length_ = 0;
}

bool RecordedFile::refresh()
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    length_ = static_cast<std::uint64_t>(st.st_size);
    windowFill_ = 0;
    return true;
}

std::span<const std::uint8_t> RecordedFile::refill(std::uint64_t offset, std::size_t count)
{
    if (fd_ < 0)
        return {};
    // Reading on from the window (a walk) fills a whole window; a jump
    // (random access) reads just what was asked for.
    const bool onward = offset >= windowStart_ && offset - windowStart_ <= kWindowSize;
    const std::size_t want = onward ? std::max(count, kWindowSize) : count;
    if (window_.size() < want)
        window_.resize(want);
    const std::optional<std::size_t> n = readAt(fd_, offset, window_.data(), want);
    if (!n) {
        windowFill_ = 0;
        return {};
    }
    windowStart_ = offset;
    windowFill_ = *n;
    return {window_.data(), std::min(count, windowFill_)};
}

bool RecordedFile::copyAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (const std::uint8_t* held = windowed(offset, out.size())) {
        std::copy_n(held, out.size(), out.data());
        return true;
    }
    return readExact(offset, out);
}

bool RecordedFile::readExact(std::uint64_t offset, std::span<std::uint8_t> buffer) const
{
    if (fd_ < 0)
        return false;
    const std::optional<std::size_t> n = readAt(fd_, offset, buffer.data(), buffer.size());
    return n && *n == buffer.size();
}

// ---------------------------------------------------------------------------

namespace {

// The comment items as views into the frame's bytes (no allocation while
// walking).
struct CommentItems {
    std::uint32_t size = 0;
    std::uint16_t reverse = 0, type = 0, x = 0, y = 0, format = 1, width = 0, height = 0;
    SystemTime time;
    std::string_view camera;
    std::string_view fileName;
};

// How much of a comment a parse takes: the walk needs only the size, but the
// same verdict on the frame as a whole read (a cut time stamp fails both).
enum class Items { SizeOnly, All };
enum class Item { None, Size, TimeStamp, Reverse, Camera, FileName, Type, Format, Width, Height, X, Y };

// Whether the bytes at p are the characters of `text` (without its NUL).
template <std::size_t N>
bool holdsText(const std::uint8_t* p, const char (&text)[N])
{
    return std::memcmp(p, text, N - 1) == 0;
}

// Whether any of the 8 bytes at p is ";" or FF.
bool holdsSemicolonOrFF(const std::uint8_t* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return hasZeroByte(word ^ (kByteOnes * ';')) || hasZeroByte(~word);
}

// The opening of the comment as this control and the cameras write it,
// "size = %10d; reverse = %d; timestamp = <17 characters>; camera = <text>;",
// read in one go: where the parse goes on (at the ";" that ends the last item
// read), with those items in `items`; `pos` itself when the text here is not
// that opening, or not in a form that the item-by-item parse reads the same
// way (that parse then reads it all).
template <Items kItems>
std::size_t passKnownOpening(std::span<const std::uint8_t> bytes, std::size_t pos, CommentItems& items)
{
    // The fixed texts, each followed by its value: the size in 10 characters
    // (blanks, then digits), the reverse flag in one, the time stamp in 17,
    // the camera up to the next ";".
    static constexpr char kSize[] = "size = ";
    static constexpr char kReverse[] = "; reverse = ";
    static constexpr char kTimeStamp[] = "; timestamp = ";
    static constexpr char kCamera[] = "; camera = ";
    constexpr std::size_t kSizeAt = sizeof kSize - 1;
    constexpr std::size_t kSizeEnd = kSizeAt + 10;
    constexpr std::size_t kReverseAt = kSizeEnd + sizeof kReverse - 1;
    constexpr std::size_t kStampKeyAt = kReverseAt + 1;
    constexpr std::size_t kStampAt = kStampKeyAt + sizeof kTimeStamp - 1;
    constexpr std::size_t kStampEnd = kStampAt + kTimeStampLength;
    constexpr std::size_t kCameraAt = kStampEnd + sizeof kCamera - 1;
    if (pos > bytes.size() || bytes.size() - pos <= kStampEnd)
        return pos;
    const std::uint8_t* const t = bytes.data() + pos;
    if (!holdsText(t, kSize) || !holdsText(t + kSizeEnd, kReverse) || !holdsText(t + kStampKeyAt, kTimeStamp) ||
        t[kStampEnd] != ';')
        return pos;
    std::size_t k = kSizeAt;
    while (k < kSizeEnd && t[k] == ' ')
        ++k;
    if (k == kSizeEnd)
        return pos;
    std::uint64_t size = 0;
    for (; k < kSizeEnd; ++k) {
        if (t[k] < '0' || t[k] > '9')
            return pos;
        size = size * 10 + (t[k] - '0');
    }
    // The reverse value ends at the next ";"; the time stamp begins right
    // after "= " (a blank or "=" there would be passed over first) and holds
    // no ";" and no FF.
    if (t[kReverseAt] == ';' || t[kReverseAt] == 0xFF || t[kStampAt] == ' ' || t[kStampAt] == '=')
        return pos;
    if (holdsSemicolonOrFF(t + kStampAt) || holdsSemicolonOrFF(t + kStampAt + 8) || t[kStampEnd - 1] == ';' ||
        t[kStampEnd - 1] == 0xFF)
        return pos;
    items.size = size <= UINT32_MAX ? static_cast<std::uint32_t>(size) : 0;
    if constexpr (kItems == Items::All) {
        items.reverse = t[kReverseAt] == '1' ? 1 : 0;
        items.time = timeStampAt(t + kStampAt);
    }
    // The camera item ends at the next ";", unless an FF ends the text
    // before; blanks and "=" before its value belong to the key.
    if (bytes.size() - pos <= kCameraAt || !holdsText(t + kStampEnd, kCamera))
        return pos + kStampEnd;
    const std::uint8_t* value = t + kCameraAt;
    const std::uint8_t* const last = bytes.data() + bytes.size();
    const std::uint8_t* const semicolon = findByte(value, last, ';');
    if (semicolon == last || findByte(value, semicolon, 0xFF) != semicolon)
        return pos + kStampEnd;
    if constexpr (kItems == Items::All) {
        while (value < semicolon && (*value == ' ' || *value == '='))
            ++value;
        items.camera = {reinterpret_cast<const char*>(value), static_cast<std::size_t>(semicolon - value)};
    }
    return static_cast<std::size_t>(semicolon - bytes.data());
}

// Whether a parse takes the usual opening in one go (passKnownOpening) or
// reads every item on its own.
enum class Opening { Shortcut, ItemByItem };

// Keys are recognised by their first letters, in any order; blanks and "="
// after a key are skipped; an item ends at the next ";". The text ends at the
// first FF or at the end of the bytes.
template <Items kItems, Opening kOpening = Opening::Shortcut>
bool parseComment(std::span<const std::uint8_t> frameStart, CommentItems& items)
{
    const std::span<const std::uint8_t> bytes = frameStart.first(std::min(frameStart.size(), kJpegProbeSize));
    const std::optional<std::size_t> start = commentTextStart(bytes);
    if (!start)
        return false;
    constexpr bool all = kItems == Items::All;
    const std::size_t from = kOpening == Opening::Shortcut ? passKnownOpening<kItems>(bytes, *start, items) : *start;
    TextCursor c(bytes, from);
    for (;;) {
        c.skipSeparators();
        if (c.atEnd())
            return true;
        // The item by the first letters of its key; an item nobody reads is
        // passed over whole (its key holds no ";").
        Item item = Item::None;
        std::string_view key;
        auto recognise = [&](std::string_view prefix, Item is) {
            if (item != Item::None || !c.at(prefix))
                return;
            item = is;
            key = prefix;
        };
        switch (c.peek()) {
        case 's':
            recognise("size", Item::Size);
            break;
        case 't':
            recognise("timestamp", Item::TimeStamp);
            if (all)
                recognise("type", Item::Type);
            break;
        case 'r':
            if (all)
                recognise("reverse", Item::Reverse);
            break;
        case 'c':
            if (all)
                recognise("camera", Item::Camera);
            break;
        case 'f':
            if (all) {
                recognise("filename", Item::FileName);
                recognise("format", Item::Format);
            }
            break;
        case 'w':
            if (all)
                recognise("width", Item::Width);
            break;
        case 'h':
            if (all)
                recognise("height", Item::Height);
            break;
        case 'x':
            if (all)
                recognise("x", Item::X);
            break;
        case 'y':
            if (all)
                recognise("y", Item::Y);
            break;
        default:
            break;
        }
        if (item != Item::None)
            c.skipKey(key.size());
        switch (item) {
        case Item::Size:
            items.size = static_cast<std::uint32_t>(c.number(UINT32_MAX).value_or(0));
            break;
        case Item::TimeStamp:
            if (!c.timeStamp(all ? &items.time : nullptr))
                return false;
            break;
        case Item::Reverse:
            items.reverse = (!c.atEnd() && c.peek() == '1') ? 1 : 0;
            break;
        case Item::Camera:
            items.camera = c.value();
            break;
        case Item::FileName:
            items.fileName = c.value();
            break;
        case Item::Type:
            items.type = smallNumber(c);
            break;
        case Item::Format:
            items.format = smallNumber(c);
            break;
        case Item::Width:
            items.width = smallNumber(c);
            break;
        case Item::Height:
            items.height = smallNumber(c);
            break;
        case Item::X:
            items.x = smallNumber(c);
            break;
        case Item::Y:
            items.y = smallNumber(c);
            break;
        case Item::None:
            break;
        }
        c.skipValue();  // the rest of the item
    }
}

void copyItems(const CommentItems& items, PlayInfo& info)
{
    info.size = items.size;
    info.time = items.time;
    info.camera.assign(items.camera);
    info.reverse = items.reverse;
    info.type = items.type;
    info.x = items.x;
    info.y = items.y;
    info.format = items.format;
    info.width = items.width;
    info.height = items.height;
    info.fileName.assign(items.fileName);
}

// What the size field of a camera's own comment adds to the file length.
constexpr std::uint64_t kCameraSizeExtra = 6;

// Whether the two bytes at offset are FF and `marker` (read from the window
// when it holds them).
bool markerAt(const RecordedFile& file, std::uint64_t offset, std::uint8_t marker)
{
    const std::uint8_t* at = file.windowed(offset, 2);
    std::array<std::uint8_t, 2> bytes{};
    if (at == nullptr) {
        if (!file.copyAt(offset, bytes))
            return false;
        at = bytes.data();
    }
    return at[0] == 0xFF && at[1] == marker;
}

// A frame begins at offset (FF D8 there).
bool frameBeginsAt(const RecordedFile& file, std::uint64_t offset)
{
    return markerAt(file, offset, 0xD8);
}

// A frame ends just before offset (FF D9 there) and the next one begins at
// offset, or the file ends there.
bool frameEndsAt(const RecordedFile& file, std::uint64_t offset)
{
    if (offset < 2 || !markerAt(file, offset - 2, 0xD9))
        return false;
    return offset == file.length() || frameBeginsAt(file, offset);
}

// The length of the JPEG frame at offset whose comment says `size`, or 0 when
// there is no such frame inside the file (see the header for the rules).
std::uint64_t jpegFrameLength(const RecordedFile& file, std::uint64_t offset, std::uint32_t size)
{
    const std::uint64_t length = file.length();
    if (size == 0 || offset >= length)
        return 0;  // a size of 0 cannot be stepped over
    const std::uint64_t left = length - offset;
    if (size == left || (size < left && frameBeginsAt(file, offset + size)))
        return size;
    if (size >= kCameraSizeExtra + 4 && size - kCameraSizeExtra <= left &&
        frameEndsAt(file, offset + size - kCameraSizeExtra))
        return size - kCameraSizeExtra;
    // Neither: the size is taken at its word (the walk ends at the next
    // frame), unless it runs past the end of the file: a frame cut short
    // cannot be read whole.
    return size <= left ? size : 0;
}

// The JPEG frame at offset: its length when it is a frame that lies wholly
// inside the file, else 0; with kItems All, its comment items.
template <Items kItems>
std::uint64_t jpegFrameAt(RecordedFile& file, std::uint64_t offset, CommentItems& items)
{
    if (!parseComment<kItems>(file.view(offset, kJpegProbeSize), items))
        return 0;
    return jpegFrameLength(file, offset, items.size);
}

}  // namespace

bool ParseFrameComment(std::span<const std::uint8_t> frameStart, PlayInfo& info)
{
    CommentItems items;
    if (!parseComment<Items::All>(frameStart, items))
        return false;
    copyItems(items, info);
    return true;
}

bool ParseFrameCommentByItems(std::span<const std::uint8_t> frameStart, PlayInfo& info)
{
    CommentItems items;
    if (!parseComment<Items::All, Opening::ItemByItem>(frameStart, items))
        return false;
    copyItems(items, info);
    return true;
}

bool ReadJpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile)
{
    CommentItems items;
    const std::uint64_t length = jpegFrameAt<Items::All>(file, offset, items);
    if (length == 0)
        return false;
    copyItems(items, info);
    info.size = static_cast<std::uint32_t>(length);
    info.offset = offset;
    offset += length;
    endOfFile = offset >= file.length();
    return true;
}

// A block (one GOV of the camera) begins with a video object start code,
// 00 00 01 00 to 00 00 01 1F; the cameras send 00 00 01 00. Inside a block
// no such code occurs (the stream never repeats a start code prefix inside
// its data), so the next one is where the next block begins.
constexpr std::uint8_t kLastVideoObjectCode = 0x1F;

namespace {

// Where the first block start code at or after `from` begins; the size of
// `bytes` when none is whole in them.
std::size_t nextBlockStart(std::span<const std::uint8_t> bytes, std::size_t from)
{
    const std::uint8_t* const data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t pos = from;
    while (pos + 3 < n) {
        const void* one = std::memchr(data + pos + 2, 1, n - (pos + 2) - 1);
        if (one == nullptr)
            break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - data);
        const std::size_t candidate = at - 2;
        if (data[candidate] == 0 && data[candidate + 1] == 0 && data[at + 1] <= kLastVideoObjectCode)
            return candidate;
        pos = candidate + 1;
    }
    return n;
}

}  // namespace

std::size_t mpegBlockLength(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 7 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[4] != 0 ||
        bytes[5] != 0 || bytes[6] != 1)
        return 0;
    return nextBlockStart(bytes, 1);
}

std::uint64_t mpegBlockLengthAt(RecordedFile& file, std::uint64_t offset)
{
    const std::size_t first = mpegBlockLength(file.view(offset, kMpegScanLimit));
    if (first < kMpegScanLimit)
        return first;
    // No start code in the whole window: the block goes on. Each further
    // window overlaps the last by three bytes, so that a start code across
    // their border is found.
    std::uint64_t from = offset + first - 3;
    for (;;) {
        const std::span<const std::uint8_t> bytes = file.view(from, kMpegScanLimit);
        if (bytes.size() < 4)
            return std::max<std::uint64_t>(from + bytes.size(), offset + first) - offset;
        const std::size_t at = nextBlockStart(bytes, 0);
        if (at < bytes.size())
            return from + at - offset;
        if (bytes.size() < kMpegScanLimit)
            return from + bytes.size() - offset;  // the block runs to the end of the file
        from += bytes.size() - 3;
    }
}

bool ReadMpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile)
{
    const std::uint64_t length = mpegBlockLengthAt(file, offset);
    if (length == 0)
        return false;
    std::string path = std::move(info.file);
    info = PlayInfo{};
    info.file = std::move(path);
    info.offset = offset;
    info.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kMpegScanLimit));
    offset += length;
    endOfFile = offset >= file.length();
    return true;
}

// ---------------------------------------------------------------------------

FrameWalker::FrameWalker(RecordedFile& file, recfile::Kind kind) : file_(file), kind_(kind)
{
    offsets_.push_back(recfile::kHeaderSize);
    ended_ = file_.length() <= recfile::kHeaderSize;
}

bool FrameWalker::step()
{
    if (ended_)
        return false;
    const std::uint64_t offset = offsets_.back();
    std::uint64_t length = 0;
    if (kind_ == recfile::Kind::Jpeg) {
        // The heads of the frames a few steps on are wanted soon.
        file_.prefetch(offset + kPrefetchDistance);
        CommentItems items;
        length = jpegFrameAt<Items::SizeOnly>(file_, offset, items);
    } else {
        length = mpegBlockLengthAt(file_, offset);
    }
    if (length == 0) {
        ended_ = true;
        return false;
    }
    offsets_.push_back(offset + length);
    ended_ = offset + length >= file_.length();
    return true;
}

std::size_t FrameWalker::walkAll()
{
    while (step()) {
    }
    return indexedCount();
}

std::optional<PlayInfo> FrameWalker::frame(std::size_t i)
{
    while (indexedCount() <= i && step()) {
    }
    if (i >= indexedCount())
        return std::nullopt;
    std::uint64_t offset = offsets_[i];
    PlayInfo info;
    info.file = file_.path().native();
    bool endOfFile = false;
    const bool ok = kind_ == recfile::Kind::Jpeg ? ReadJpegFrameInfo(file_, offset, info, endOfFile)
                                                 : ReadMpegFrameInfo(file_, offset, info, endOfFile);
    if (!ok || offset != offsets_[i + 1])
        return std::nullopt;  // the file changed under us
    return info;
}

}  // namespace lumo::recordplay
