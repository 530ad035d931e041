#pragma once
// Frame-by-frame reading of a recorded file's body.
//
// A .rec body is complete JPEG files back to back; each frame's length is the
// "size" field of its own comment. A .m4r body is MPEG-4 blocks back to back;
// a block ends where the next start code 00 00 01 xx (xx 0x01..0x1F) begins.
//
// Nothing read from the file is trusted: a frame that does not begin as its
// kind must, whose comment is missing, whose size is 0 or runs past the end
// of the file is not a frame, and the walk of that file ends before it. A
// frame that passes the checks lies wholly inside the file.

#include "lumo/camera/jpeg_comment.h"
#include "lumo/recordplay/recorded_file_format.h"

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
    std::filesystem::path file;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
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
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count);
    // Exactly buffer.size() bytes at offset; false otherwise.
    bool readExact(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

private:
    int fd_ = -1;
    std::filesystem::path path_;
    std::uint64_t length_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowFill_ = 0;
};

// Reads the frame at `offset` into `info` (all fields but `file`). On success
// offset advances past the frame and endOfFile tells whether it was the last
// one. On failure offset is unchanged.
bool ReadJpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile);
bool ReadMpegFrameInfo(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile);

// The comment items of a JPEG frame (first `kJpegProbeSize` bytes at most
// are looked at); false when the bytes do not begin with FF D8, no comment
// segment is found, or a time stamp is cut by ";" or FF.
bool ParseFrameComment(std::span<const std::uint8_t> frameStart, PlayInfo& info);

// Length of the MPEG-4 block at the start of `bytes`: the position (from 1
// on) of the next start code 00 00 01 xx with xx 0x01..0x1F, else the whole
// span. 0 when the bytes do not carry the start code prefix at 0 and at 4.
std::size_t mpegBlockLength(std::span<const std::uint8_t> bytes);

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
