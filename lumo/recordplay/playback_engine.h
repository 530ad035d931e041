#pragma once
// The playback side of the recording engine: play index over recorded files,
// header reads, frame-by-frame play information and frame extraction.
//
// Play index: OpenPlayFile takes a file name or a pattern with * and ? in its
// last part (matched ignoring case, sorted by name); a name that a file has
// as it stands, * or ? and all, is that file's name. A pattern lists only
// finished recordings (both header times set); a plain file name also opens
// an unfinished one (a recording cut short keeps zero times and count 0), and
// its header values are then taken from its frames. A file that the
// recording side is writing right now is never indexed.
//
// All operations return false (or null) on failure; file errors never escape.
// The list of play files is shared safely between threads; one play handle
// is used by one thread at a time.

#include "lumo/camera/jpeg_comment.h"
#include "lumo/recordplay/frame_walker.h"
#include "lumo/recordplay/recorded_file_format.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::recordplay {

// What a header read reports of one indexed file.
struct FileHeaderInfo {
    std::filesystem::path path;
    SystemTime firstFrame;
    SystemTime lastFrame;
    std::uint32_t frameCount = 0;
    bool companionFound = false;  // only computed when an extension is given
    bool headerFlag = false;      // the header's flag byte is nonzero
    bool finished = true;         // false: values taken from the frames
};

class PlaybackEngine {
public:
    using IsBeingRecorded = std::function<bool(const std::filesystem::path&)>;

    // kind: the frame reader (.rec JPEG or .m4r MPEG-4). isBeingRecorded may
    // be empty (nothing is being recorded).
    PlaybackEngine(recfile::Kind kind, IsBeingRecorded isBeingRecorded);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    struct PlayFile;
    using PlayHandle = PlayFile*;

    // Builds the play index and opens its first file; null when the index is
    // empty or its first file cannot be opened. lookUp is kept for callers
    // that ask for the "being recorded" notice; it changes no result.
    PlayHandle OpenPlayFile(const std::string& nameOrPattern, bool lookUp);
    // Lists hold finished recordings only; a file named on its own may be
    // one cut short (a recording killed on the way), read by its frames,
    // unless this is set: then such a file is left out too.
    void setNamedFilesMustBeFinished(bool on) { namedFilesMustBeFinished_ = on; }
    // Unlists, closes and destroys; nothing for null or unlisted handles.
    void ClosePlayFile(PlayHandle handle);
    bool isListed(PlayHandle handle) const;

    // First: the cursor goes to the first file; next: it advances. A
    // companion file is the file's path with its extension replaced by
    // companionExtension (the dot dropped when it is empty) that is longer
    // than 34 bytes; null skips the check.
    bool ReadFirstFileHeader(PlayHandle handle, FileHeaderInfo& out, const char* companionExtension = nullptr);
    bool ReadNextFileHeader(PlayHandle handle, FileHeaderInfo& out, const char* companionExtension = nullptr);

    // The next frame of the index (first: from the start). A frame that
    // cannot be read ends its file; reading goes on with the next file.
    bool GetFirstPlayInfo(PlayHandle handle, PlayInfo& out);
    bool GetNextPlayInfo(PlayHandle handle, PlayInfo& out);

    // The files of a play index, in order.
    std::vector<std::filesystem::path> playIndex(PlayHandle handle) const;

    // size bytes at offset of file; false unless all could be read.
    static bool ReadFrameData(const std::filesystem::path& file, std::uint64_t offset, std::span<std::uint8_t> buffer);

private:
    bool readHeader(PlayFile& play, FileHeaderInfo& out, const char* companionExtension);
    bool nextPlayInfo(PlayFile& play, PlayInfo& out);
    bool readFrame(RecordedFile& file, std::uint64_t& offset, PlayInfo& info, bool& endOfFile) const;

    recfile::Kind kind_;
    IsBeingRecorded isBeingRecorded_;
    bool namedFilesMustBeFinished_ = false;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<PlayFile>> playFiles_;
};

// Results of MakeJpegTmpfile.
constexpr short kTmpfileOk = 0;
constexpr short kTmpfileNotWritten = 4;   // no temporary file could be made or written
constexpr short kTmpfileNotRead = 5;      // out of memory or the frame could not be read

struct JpegTmpfile {
    short status = kTmpfileNotRead;
    std::filesystem::path file;  // a new file of the private temp folder (0600); the caller deletes it
    std::string dateTime;        // the frame's time, YYYYMMDDhhmmssmmm
};

// Writes the frame of `element` (a JPEG file or an MPEG-4 GOV, byte for byte)
// into a new uniquely named temporary file.
JpegTmpfile MakeJpegTmpfile(const PlayInfo& element);

// "YYYYMMDDhhmmssmmm" (17 digits).
std::string formatDateTime(const SystemTime& time);

}  // namespace lumo::recordplay
