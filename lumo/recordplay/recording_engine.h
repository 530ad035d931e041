#pragma once
// The recording side of the record/play engine: opens recorded files, appends
// frames, finishes their headers, and tells the owner window when a
// recording has to end. One engine per control, used on the control's own
// thread only (no locks, no threads).
//
// Files are never truncated or overwritten by another recording:
//  - a new recording is created exclusively (O_EXCL, mode 0600); when its
//    name is taken (two recordings started in the same second) the name gets
//    a suffix before the extension: "20021213120005-1.rec", "-2", ...;
//  - the rename of a type-20 recording after its first frame's time follows
//    the same rule and never replaces an existing file.
// A frame either lands whole or not at all: after a failed or short write the
// file is cut back to the end of the last whole frame, and the header counts
// whole frames only. A recording that is never closed keeps its creation
// header (zero times and count) and every frame written so far.

#include "lumo/camera/jpeg_comment.h"
#include "platform/window/message_target.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::recordplay {

// First parameter of the stop and warning notices.
enum NoticeCode : platform::WParam {
    kStopLowDiskSpace = 0,     // frame not written, the recording must end (more info 0)
    kStopFileError = 1,        // create or write failed (more info: errno)
    kStopOutOfMemory = 2,      // open only, with notify
    kStopAlreadyRecording = 3, // open only, always posted
    kStopLowDiskAtStart = 4,   // open only, with notify; no file created
    kWarnPrimaryLowDisk = 5,   // open only, with notify; recording started
    kWarnSecondaryLowDisk = 6, // open only, with notify; recording started
};

// The camera type whose recordings are renamed after their first frame's time.
constexpr int kRenamedCameraType = 20;

struct OpenOptions {
    bool primary = true;                     // primary (set) or secondary stop threshold
    std::string companionExtension = "alm";  // without the dot
    int retentionDaysAtStart = 0;            // housekeeping before the start; 0 = none
    int retentionDaysWhileWriting = 0;       // housekeeping of secondary recordings; 0 = none
    bool notify = false;                     // post the start checks' notices
    platform::LParam moreInfo = 0;           // second parameter of those notices
    std::optional<std::string> text;         // housekeeping extension filter
};

enum class DeleteResult { Deleted, Busy, Failed };

class RecordingEngine {
public:
    struct Recording;                   // one open recording
    using Handle = Recording*;          // checked against the open list on every call

    // Frees space returned in bytes for a folder; the default asks the file
    // system (platform::paths::freeBytes). A failed query counts as no space.
    using FreeSpaceProvider = std::function<double(const std::filesystem::path& folder)>;

    // settingsFile: the camera control's settings file; its section
    // "RecordPlay", key "DiskLimit Error Check" (default 0) turns on the
    // disk-limit simulation. Read once, here.
    explicit RecordingEngine(const std::filesystem::path& settingsFile);
    RecordingEngine();  // reads lumo::cameraSettingsPath()
    ~RecordingEngine(); // closes open recordings, leaving their creation headers
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    // Stop thresholds and warning margin in bytes (defaults 120 MB, 100 MB, 20 MB).
    void SetDiskThresholds(double primaryStop, double secondaryStop, double warningMargin);
    // Where notices go; none is posted while the target or the number is 0.
    void SetNotifyWindow(unsigned stopMessage, unsigned warningMessage, platform::TargetId owner);

    // recordplay.ini beside the executable (read by the playback side).
    const std::filesystem::path& recordPlayIniPath() const { return recordPlayIni_; }
    int diskLimitSimulationCount() const { return simulationCount_; }

    // Starts a recording at `file` (or at the first free suffixed name, see
    // above). None when the path is being recorded already (notice 3), the
    // free space is below the stop threshold (notice 4) or the file cannot be
    // created or its header written (notice 1; nothing is left on disk).
    Handle OpenRecordFile(const std::filesystem::path& file, const OpenOptions& options = {});

    // Appends one frame. Returns its length, or 0 when nothing was written and
    // the recording must end: null handle, empty data, low disk space (stop
    // notice 0), or a failed write (stop notice 1 with errno, once; the file is
    // cut back to its last whole frame and every later call returns 0).
    // A frame time, all zero included, is kept as it is: the first one given
    // as the first-frame time (and, for camera type 20, the name that
    // CloseRecordFile renames the recording to), every one as the last-frame
    // time. A header with a zero time keeps the recording out of play lists.
    // Without a frame time (nullopt) neither changes.
    std::size_t WriteRecordFrame(Handle record, std::span<const std::uint8_t> data,
                                 std::optional<std::string_view> text,
                                 const std::optional<SystemTime>& frameTime, int cameraType);

    // Completes the header (flag, both times, name slots, frame count), closes
    // the file and forgets the recording. With camera type 20 and a first
    // frame seen, renames the file after that frame's time (never replacing a
    // file). Nothing for an unknown handle.
    void CloseRecordFile(Handle record, int cameraType);

    // Bytes free for the user on the volume of the path's folder. Never
    // changes the current directory.
    double GetFreeDiskSpace(const std::filesystem::path& path) const;

    // Disk-limit housekeeping over the finished recordings of `folder` with
    // `extension` (without the dot), in name order: every one whose first
    // frame is at or before today 23:59:59 minus retentionDays is deleted,
    // with its companion file (same name, companion extension, more than 34
    // bytes) and every file named after that day ("YYYYMMDD*", ending in
    // "." + text when text is not empty). Files being recorded are kept.
    // Nothing when retentionDays <= 0.
    void DeleteOldRecordings(const std::filesystem::path& folder, std::string_view extension,
                             int retentionDays, std::string_view companionExtension,
                             std::string_view text);

    // True when this engine is recording the file (playback leaves it out).
    bool isRecording(const std::filesystem::path& file) const;
    // Deletes a recorded file; Busy while this engine records it.
    DeleteResult deleteRecording(const std::filesystem::path& file);

    // The file a recording writes to (after any suffix); empty for an unknown handle.
    std::filesystem::path recordingPath(Handle record) const;
    std::size_t openRecordingCount() const { return recordings_.size(); }

    // Test hook.
    void setFreeSpaceProvider(FreeSpaceProvider provider);

private:
    Recording* find(Handle record) const;
    void notify(unsigned message, platform::WParam code, platform::LParam moreInfo) const;
    double stopThreshold(const Recording& r) const;
    double freeSpaceOf(const Recording& r) const;

    std::vector<std::unique_ptr<Recording>> recordings_;
    double primaryStop_ = 125829120.0;
    double secondaryStop_ = 104857600.0;
    double warningMargin_ = 20971520.0;
    std::filesystem::path recordPlayIni_;
    int simulationCount_ = 0;
    int simulationFrames_ = 0;
    unsigned stopMessage_ = 0;
    unsigned warningMessage_ = 0;
    platform::TargetId owner_ = 0;
    FreeSpaceProvider freeSpace_;
};

// "<stem>-<n><ext>" beside `file` for n >= 1; `file` itself for n == 0.
std::filesystem::path suffixedPath(const std::filesystem::path& file, int n);

}  // namespace lumo::recordplay
