#pragma once
// The local recording and playback methods as both controls offer them to
// their hosts: one recording and one play file at a time, the play-info
// list the host walks, and frame extraction into temporary files. The
// controls forward their StartRec, StopRec, DeleteRec, InitPlayRec,
// MakeFirstPlayInfo, MakeNextPlayInfo, Make...Tmpfile and QuitPlayRec here
// and add only what is their own (repainting, the camera type, the kind of
// file they record).
//
// Recording names come from the local start time with one-second
// resolution; a name that exists already is never overwritten: the
// recording engine adds "-1", "-2", ... before the extension.
//
// Used on the owning control's thread only.

#include "lumo/camera/system_time.h"
#include "lumo/recordplay/frame_walker.h"
#include "lumo/recordplay/playback_engine.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "lumo/recordplay/recording_engine.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumo::recordplay {

// The 16-bit results of the methods (the controls' general status codes).
namespace method_status {
inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kLocalFailure = 4;   // a file or the engine failed
inline constexpr std::int16_t kFrameNotRead = 5;   // out of memory, or the frame could not be read
inline constexpr std::int16_t kNotRecording = 6;   // StopRec without a recording
inline constexpr std::int16_t kBusy = 9;           // a recording runs / a play file is open
inline constexpr std::int16_t kNoPlayFile = 100;   // also: an index outside the play-info list
inline constexpr std::int16_t kBadFolder = 101;    // StartRec: no folder of that name
}  // namespace method_status

class RecordPlayMethods {
public:
    // kind: what the control records and plays (.rec JPEG or .m4r MPEG-4).
    // The engine's notices go to `owner` with the two message numbers; both
    // stop thresholds are 50 MB and the warning margin 15 MB.
    RecordPlayMethods(recfile::Kind kind, unsigned stopMessage, unsigned warningMessage, platform::TargetId owner);
    // An open recording gets its finished header (no rename); an open play
    // file is closed.
    ~RecordPlayMethods();
    RecordPlayMethods(const RecordPlayMethods&) = delete;
    RecordPlayMethods& operator=(const RecordPlayMethods&) = delete;

    // 0 started; 9 a recording runs; 101 the name is empty or no folder;
    // 4 the engine refused (low disk space, file not created).
    std::int16_t StartRec(const std::string& folderName);
    // 0 stopped; 6 no recording runs. A recording of camera type 20 is
    // renamed after its first frame's time.
    std::int16_t StopRec(int cameraType);
    // 0 deleted; 4 the file could not be removed (also while it is being
    // recorded).
    std::int16_t DeleteRec(const std::string& fileName);

    // 0 and the first file's frame count; 9 a play file is open; 4 nothing
    // readable.
    std::int16_t InitPlayRec(const std::string& fileName, std::int32_t& dataCount);
    // 0 one element added; 100 no play file; 4 no (further) frame: the play
    // file is closed.
    std::int16_t MakeFirstPlayInfo();
    std::int16_t MakeNextPlayInfo();
    // The frame of element `index` (1-based) in a new temporary file (the
    // caller deletes it) and its 17-digit time; a play file still open is
    // closed first. 0 written; 100 index outside the list; 5 frame not read;
    // 4 no file made or written.
    std::int16_t MakeTmpfile(std::string& fileName, std::int32_t index, std::string& dateTime);
    // Closes the play file and empties the list: 0.
    std::int16_t QuitPlayRec();

    // Appends one frame to the open recording. False when there is none or
    // the frame was not written: the recording is then closed (without a
    // rename) and forgotten; the engine has posted its stop notice.
    bool recordFrame(std::span<const std::uint8_t> frame, const std::optional<SystemTime>& frameTime,
                     int cameraType);

    bool recording() const { return recording_ != nullptr; }
    std::filesystem::path recordingPath() const;
    bool playFileOpen() const { return playFile_ != nullptr; }
    // Element 1 of the host is front().
    const std::vector<PlayInfo>& playInfos() const { return playInfos_; }
    RecordingEngine& recordingEngine() { return recordingEngine_; }
    PlaybackEngine& playbackEngine() { return playbackEngine_; }

private:
    void closePlayFile();

    recfile::Kind kind_;
    RecordingEngine recordingEngine_;
    PlaybackEngine playbackEngine_;
    RecordingEngine::Handle recording_ = nullptr;
    PlaybackEngine::PlayHandle playFile_ = nullptr;
    std::vector<PlayInfo> playInfos_;
};

}  // namespace lumo::recordplay
