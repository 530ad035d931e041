#pragma once
// Frame-by-frame reading of a recorded file's body.
//
// A .rec body is complete JPEG files back to back; each frame's length comes
// from the "size" field of its own comment. That field says the exact length
// in the frames this control builds, but the frame's length plus 6 in the
// comments that cameras of types 11 and 20 write themselves (and in every
// frame of older recordings). So a frame whose comment says S is
//  - S long when the next frame begins S bytes on (FF D8 there) or the file
//    ends there;
//  - else S - 6 long when it ends with FF D9 S - 6 bytes on and the next frame
//    begins there or the file ends there;
//  - else S long all the same when that lies inside the file (the walk then
//    ends at the next frame, which does not begin as a frame).
// A .m4r body is MPEG-4 blocks back to back; a block ends where the next
// video object start code 00 00 01 xx (xx 0x00..0x1F) begins: the cameras'
// GOVs begin with 00 00 01 00.
//
// Nothing read from the file is trusted: a frame that does not begin as its
// kind must, whose comment is missing, whose size is 0 or runs past the end
// of the file is not a frame, and the walk of that file ends before it. A
// frame that passes the checks lies wholly inside the file.

#include "lumo/camera/jpeg_comment.h"
#include "lumo/recordplay/recorded_file_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumo::recordplay {

// One frame of a recorded file, with the items of its comment (JPEG frames).
struct PlayInfo {
    std::string file;        // path of the recorded file (a play list holds one per frame)
    std::uint64_t offset = 0;
    std::uint32_t size = 0;  // the frame's own length (its comment may say 6 more)
    SystemTime time;         // zero for MPEG-4 frames and frames without a time stamp
    std::string camera;
    std::uint16_t reverse = 0;
    std::uint16_t type = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t format = 1;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string fileName;
};

// How far a JPEG frame's comment is looked for, and how far the next MPEG-4
// start code is looked for.
constexpr std::size_t kJpegProbeSize = 1024;
constexpr std::size_t kMpegScanLimit = 66560;

// A recorded file open for reading, with a read-ahead window so that walking
// many small frames costs about as much as reading the file once.
class RecordedFile {
public:
    RecordedFile() = default;
    ~RecordedFile();
    RecordedFile(const RecordedFile&) = delete;
    RecordedFile& operator=(const RecordedFile&) = delete;
    RecordedFile(RecordedFile&& other) noexcept;
    RecordedFile& operator=(RecordedFile&& other) noexcept;

    // Opens read only; false when the file cannot be opened or is not a
    // regular file.
    bool open(const std::filesystem::path& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // The length when the file was opened (refresh() reads it again).
    std::uint64_t length() const { return length_; }
    bool refresh();

    // Up to `count` bytes at `offset`, fewer at the end of the file; the view
    // stays valid until the next call. Empty on a read error.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count)
    {
        if (offset >= windowStart_ && offset - windowStart_ <= windowFill_) {
            const std::size_t from = static_cast<std::size_t>(offset - windowStart_);
            const std::size_t available = windowFill_ - from;
            if (count <= available || windowStart_ + windowFill_ >= length_)
                return {window_.data() + from, std::min(count, available)};
        }
        return refill(offset, count);
    }
    // Copies exactly out.size() bytes at offset, from the read-ahead window
    // when they are in it (which it leaves as it is); false otherwise.
    bool copyAt(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // Asks the processor to fetch the window's bytes at offset ahead of use
    // (nothing when the window does not hold them).
    void prefetch(std::uint64_t offset) const
    {
        if (offset >= windowStart_ && offset - windowStart_ < windowFill_)
            __builtin_prefetch(window_.data() + (offset - windowStart_));
    }
    // The `count` bytes at offset when the read-ahead window holds them all
    // (valid until the next view), else null.
    const std::uint8_t* windowed(std::uint64_t offset, std::size_t count) const
    {
        const bool held = offset >= windowStart_ && offset - windowStart_ <= windowFill_ &&
                          count <= windowFill_ - (offset - windowStart_);
        return held ? window_.data() + (offset - windowStart_) : nullptr;
    }
    // Exactly buffer.size() bytes at offset; false otherwise.
    bool readExact(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

private:
    std::span<const std::uint8_t> refill(std::uint64_t offset, std::size_t count);

    int fd_ = -1;
    std::filesystem::path path_;
    std::uint64_t length_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowFill_ = 0;
};

// Reads the frame at `offset` into `info` (all fields but `file`). On success
// offset advances past the frame and endOfFile tells whether it was the last
// one. On failure offset and info are unchanged.
bool ReadJpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile);
bool ReadMpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile);

// The comment items of a JPEG frame (first `kJpegProbeSize` bytes at most
// are looked at); false when the bytes do not begin with FF D8, no comment
// segment is found, or a time stamp is cut by ";" or FF.
bool ParseFrameComment(std::span<const std::uint8_t> frameStart, PlayInfo& info);
// The same, read strictly item by item: ParseFrameComment takes the usual
// opening of the comment in one go, and the two must always agree (the
// frame walker's fuzz target holds them to it).
bool ParseFrameCommentByItems(std::span<const std::uint8_t> frameStart, PlayInfo& info);

// Length of the MPEG-4 block at the start of `bytes`: the position (from 1
// on) of the next start code 00 00 01 xx with xx 0x00..0x1F, else the whole
// span. 0 when the bytes do not carry the start code prefix at 0 and at 4.
std::size_t mpegBlockLength(std::span<const std::uint8_t> bytes);

// The MPEG-4 block at `offset` of the file: its whole length, up to the next
// block start code or the end of the file, followed on past the scan window
// so that a block longer than the window does not hide the blocks behind
// it; 0 when no block begins there. An item keeps at most kMpegScanLimit
// bytes of a longer block (no player shows a block that large).
std::uint64_t mpegBlockLengthAt(RecordedFile& file, std::uint64_t offset);

// Frame index of one recorded file: the offset of each frame, found by
// walking the body once, on demand. After frame i has been reached, looking
// it up again costs constant time.
class FrameWalker {
public:
    FrameWalker(RecordedFile& file, recfile::Kind kind);

    // Frame i (0-based) with its comment items; nullopt past the last frame.
    std::optional<PlayInfo> frame(std::size_t i);
    // Walks to the end; the number of frames.
    std::size_t walkAll();
    // Frames found so far.
    std::size_t indexedCount() const { return offsets_.size() - 1; }
    bool walkEnded() const { return ended_; }
    // Bytes the index holds (for memory measurements).
    std::size_t indexBytes() const { return offsets_.capacity() * sizeof(std::uint64_t); }

private:
    bool step();

    RecordedFile& file_;
    recfile::Kind kind_;
    // offsets_[k] is the start of frame k; the last entry is where the next
    // unread frame begins (the end of the indexed frames).
    std::vector<std::uint64_t> offsets_;
    bool ended_ = false;
};

}  // namespace lumo::recordplay
