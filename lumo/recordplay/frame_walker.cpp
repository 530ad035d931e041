#include "lumo/recordplay/frame_walker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace lumo::recordplay {

namespace {

constexpr std::size_t kWindowSize = 256 * 1024;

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

// A cursor over comment text that ends at the first FF or at the end of the
// bytes; no read goes past the span.
class TextCursor {
public:
    TextCursor(std::span<const std::uint8_t> bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

    bool atEnd() const { return pos_ >= bytes_.size() || bytes_[pos_] == 0xFF; }
    std::uint8_t peek() const { return bytes_[pos_]; }
    void advance() { ++pos_; }

    void skip(std::string_view chars)
    {
        while (!atEnd() && chars.find(static_cast<char>(peek())) != std::string_view::npos)
            ++pos_;
    }
    // The characters up to (not including) the next ";", blank-free key or
    // value boundary given by `stops`.
    std::string_view token(std::string_view stops)
    {
        const std::size_t start = pos_;
        while (!atEnd() && stops.find(static_cast<char>(peek())) == std::string_view::npos)
            ++pos_;
        return {reinterpret_cast<const char*>(bytes_.data() + start), pos_ - start};
    }
    // Decimal digits; nullopt when there are none or the value passes limit.
    std::optional<std::uint64_t> number(std::uint64_t limit)
    {
        std::uint64_t value = 0;
        std::size_t count = 0;
        bool tooBig = false;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            if (!tooBig) {
                value = value * 10 + (peek() - '0');
                tooBig = value > limit;
            }
            ++pos_;
            ++count;
        }
        if (count == 0 || tooBig)
            return std::nullopt;
        return value;
    }
    // The 17 time stamp digits; false when ";", FF or the end cuts them.
    bool timeStamp(SystemTime& t)
    {
        constexpr int widths[] = {4, 2, 2, 2, 2, 2, 3};
        SystemTime read;
        std::uint16_t* const target[] = {&read.year, &read.month, &read.day, &read.hour, &read.minute,
                                         &read.second, &read.milliseconds};
        for (std::size_t f = 0; f < 7; ++f) {
            unsigned value = 0;
            for (int i = 0; i < widths[f]; ++i) {
                if (atEnd() || peek() == ';')
                    return false;
                const std::uint8_t ch = peek();
                value = value * 10 + ((ch >= '0' && ch <= '9') ? ch - '0' : 0);
                ++pos_;
            }
            *target[f] = static_cast<std::uint16_t>(value);
        }
        t = read;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
};

std::uint16_t smallNumber(TextCursor& c)
{
    return static_cast<std::uint16_t>(c.number(UINT32_MAX).value_or(0) & 0xFFFF);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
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

std::span<const std::uint8_t> RecordedFile::view(std::uint64_t offset, std::size_t count)
{
    if (fd_ < 0)
        return {};
    const std::uint64_t windowEnd = windowStart_ + windowFill_;
    const bool inside = offset >= windowStart_ && offset <= windowEnd &&
                        (offset + count <= windowEnd || windowEnd >= length_);
    if (!inside) {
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
    }
    const std::size_t from = static_cast<std::size_t>(offset - windowStart_);
    const std::size_t available = windowFill_ - from;
    return {window_.data() + from, std::min(count, available)};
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

bool parseComment(std::span<const std::uint8_t> frameStart, CommentItems& items)
{
    const std::span<const std::uint8_t> bytes = frameStart.first(std::min(frameStart.size(), kJpegProbeSize));
    const std::optional<std::size_t> start = commentTextStart(bytes);
    if (!start)
        return false;
    TextCursor c(bytes, *start);
    for (;;) {
        c.skip("; ");
        if (c.atEnd())
            return true;
        const std::string_view key = c.token(" =;");
        c.skip(" =");
        if (startsWith(key, "size")) {
            items.size = static_cast<std::uint32_t>(c.number(UINT32_MAX).value_or(0));
        } else if (startsWith(key, "reverse")) {
            items.reverse = (!c.atEnd() && c.peek() == '1') ? 1 : 0;
        } else if (startsWith(key, "timestamp")) {
            if (!c.timeStamp(items.time))
                return false;
        } else if (startsWith(key, "camera")) {
            items.camera = c.token(";");
        } else if (startsWith(key, "filename")) {
            items.fileName = c.token(";");
        } else if (startsWith(key, "type")) {
            items.type = smallNumber(c);
        } else if (startsWith(key, "format")) {
            items.format = smallNumber(c);
        } else if (startsWith(key, "width")) {
            items.width = smallNumber(c);
        } else if (startsWith(key, "height")) {
            items.height = smallNumber(c);
        } else if (startsWith(key, "x")) {
            items.x = smallNumber(c);
        } else if (startsWith(key, "y")) {
            items.y = smallNumber(c);
        }
        c.token(";");  // the rest of the item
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

// The JPEG frame at offset: its comment items, when it is a frame that lies
// wholly inside the file.
bool jpegFrameAt(RecordedFile& file, std::uint64_t offset, CommentItems& items)
{
    if (!parseComment(file.view(offset, kJpegProbeSize), items))
        return false;
    // A size of 0 cannot be stepped over; one past the end of the file is a
    // frame cut short, which cannot be read whole.
    return items.size != 0 && items.size <= file.length() && offset <= file.length() - items.size;
}

}  // namespace

bool ParseFrameComment(std::span<const std::uint8_t> frameStart, PlayInfo& info)
{
    CommentItems items;
    if (!parseComment(frameStart, items))
        return false;
    copyItems(items, info);
    return true;
}

bool ReadJpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile)
{
    CommentItems items;
    if (!jpegFrameAt(file, offset, items))
        return false;
    copyItems(items, info);
    info.offset = offset;
    offset += items.size;
    endOfFile = offset >= file.length();
    return true;
}

std::size_t mpegBlockLength(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 7 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[4] != 0 ||
        bytes[5] != 0 || bytes[6] != 1)
        return 0;
    const std::uint8_t* const data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t pos = 1;
    while (pos + 3 < n) {
        const void* one = std::memchr(data + pos + 2, 1, n - (pos + 2) - 1);
        if (one == nullptr)
            break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - data);
        const std::size_t candidate = at - 2;
        if (data[candidate] == 0 && data[candidate + 1] == 0 && data[at + 1] >= 0x01 && data[at + 1] <= 0x1F)
            return candidate;
        pos = candidate + 1;
    }
    return n;
}

bool ReadMpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile)
{
    const std::span<const std::uint8_t> bytes = file.view(offset, kMpegScanLimit);
    const std::size_t length = mpegBlockLength(bytes);
    if (length == 0)
        return false;
    std::filesystem::path path = std::move(info.file);
    info = PlayInfo{};
    info.file = std::move(path);
    info.offset = offset;
    info.size = static_cast<std::uint32_t>(length);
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
        CommentItems items;
        if (jpegFrameAt(file_, offset, items))
            length = items.size;
    } else {
        length = mpegBlockLength(file_.view(offset, kMpegScanLimit));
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
    info.file = file_.path();
    bool endOfFile = false;
    const bool ok = kind_ == recfile::Kind::Jpeg ? ReadJpegFrameInfo(file_, offset, info, endOfFile)
                                                 : ReadMpegFrameInfo(file_, offset, info, endOfFile);
    if (!ok || offset != offsets_[i + 1])
        return std::nullopt;  // the file changed under us
    return info;
}

}  // namespace lumo::recordplay
