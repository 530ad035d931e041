/*
 * Turns recording and playback requests into status codes on top of the two engines, with at most
 * one open recording and one open play file at a time. Playback begins with InitPlayRec;
 * MakeFirstPlayInfo and MakeNextPlayInfo then gather frame descriptions in a list, from which
 * MakeTmpfile extracts single frames by number. The list outlives the play file: closing the file
 * ends the reading of further frames, but those gathered can still be extracted until QuitPlayRec
 * or a new MakeFirstPlayInfo clears them.
 */
#include "lumo/recordplay/record_play_methods.h"

#include <string_view>
#include <system_error>

namespace lumo::recordplay {

namespace {

// Stop below 50 MB free (either kind of recording), warn 15 MB above.
constexpr double kStopThreshold = 52428800.0;
constexpr double kWarningMargin = 15728640.0;

}  // namespace

using namespace method_status;

// The callback holds `this`, so the object must stay at one address for as long as playbackEngine_
// may call it.
RecordPlayMethods::RecordPlayMethods(recfile::Kind kind, unsigned stopMessage, unsigned warningMessage,
                                     platform::TargetId owner)
    : kind_(kind),
      // A file this control is recording never enters a play index.
      playbackEngine_(kind, [this](const std::filesystem::path& file) { return recordingEngine_.isRecording(file); })
{
    recordingEngine_.SetDiskThresholds(kStopThreshold, kStopThreshold, kWarningMargin);
    recordingEngine_.SetNotifyWindow(stopMessage, warningMessage, owner);
}

// Closes a recording that was not ended with StopRec.
RecordPlayMethods::~RecordPlayMethods()
{
    closePlayFile();
    if (recording_)
        recordingEngine_.CloseRecordFile(recording_, 0);
    recording_ = nullptr;
}

std::filesystem::path RecordPlayMethods::recordingPath() const
{
    return recordingEngine_.recordingPath(recording_);
}

std::int16_t RecordPlayMethods::StartRec(const std::string& folderName)
{
    if (recording_)
        return kBusy;
    std::error_code error;
    const std::filesystem::path folder(folderName);
    if (folderName.empty() || !std::filesystem::is_directory(folder, error))
        return kBadFolder;
    const std::filesystem::path file = recfile::recordingPath(folder, localTimeNow(), kind_);
    OpenOptions options;
    options.primary = true;
    options.companionExtension = "alm";
    options.notify = false;
    recording_ = recordingEngine_.OpenRecordFile(file, options);
    // A failed open leaves recording_ null, so StartRec can be tried again at once.
    return recording_ ? kOk : kLocalFailure;
}

std::int16_t RecordPlayMethods::StopRec(int cameraType)
{
    if (!recording_)
        return kNotRecording;
    recordingEngine_.CloseRecordFile(recording_, cameraType);
    recording_ = nullptr;
    return kOk;
}

std::int16_t RecordPlayMethods::DeleteRec(const std::string& fileName)
{
    if (fileName.empty())
        return kLocalFailure;
    return recordingEngine_.deleteRecording(fileName) == DeleteResult::Deleted ? kOk : kLocalFailure;
}

// True only when the engine took the frame. An empty frame is refused but leaves the recording
// open.
bool RecordPlayMethods::recordFrame(std::span<const std::uint8_t> frame, const std::optional<SystemTime>& frameTime,
                                    int cameraType)
{
    if (!recording_ || frame.empty())
        return false;
    if (recordingEngine_.WriteRecordFrame(recording_, frame, std::string_view{}, frameTime, cameraType) != 0)
        return true;
    // A write result of 0 ends the recording: a later StopRec returns kNotRecording, and StartRec
    // may begin a new one.
    recordingEngine_.CloseRecordFile(recording_, 0);
    recording_ = nullptr;
    return false;
}

void RecordPlayMethods::closePlayFile()
{
    if (playFile_)
        playbackEngine_.ClosePlayFile(playFile_);
    playFile_ = nullptr;
}

std::int16_t RecordPlayMethods::InitPlayRec(const std::string& fileName, std::int32_t& dataCount)
{
    if (playFile_)
        return kBusy;
    PlaybackEngine::PlayHandle play = playbackEngine_.OpenPlayFile(fileName, true);
    if (!play)
        return kLocalFailure;
    FileHeaderInfo header;
    // playFile_ is set only after this succeeds, so on failure the local handle must be closed
    // here or it would stay listed in the engine.
    if (!playbackEngine_.ReadFirstFileHeader(play, header)) {
        playbackEngine_.ClosePlayFile(play);
        return kLocalFailure;
    }
    // Counts the frames of the first file only, even when a pattern matched several.
    dataCount = static_cast<std::int32_t>(header.frameCount);
    playFile_ = play;
    return kOk;
}

std::int16_t RecordPlayMethods::MakeFirstPlayInfo()
{
    if (!playFile_)
        return kNoPlayFile;
    playInfos_.clear();
    PlayInfo info;
    if (!playbackEngine_.GetFirstPlayInfo(playFile_, info)) {
        // Running out of frames closes the play file, so the next call returns kNoPlayFile until
        // InitPlayRec opens one again.
        closePlayFile();
        return kLocalFailure;
    }
    playInfos_.push_back(std::move(info));
    return kOk;
}

std::int16_t RecordPlayMethods::MakeNextPlayInfo()
{
    if (!playFile_)
        return kNoPlayFile;
    PlayInfo info;
    // Reaching the end gives the same status as a failure; the frames gathered so far stay in the
    // list.
    if (!playbackEngine_.GetNextPlayInfo(playFile_, info)) {
        closePlayFile();
        return kLocalFailure;
    }
    playInfos_.push_back(std::move(info));
    return kOk;
}

std::int16_t RecordPlayMethods::MakeTmpfile(std::string& fileName, std::int32_t index, std::string& dateTime)
{
    // Ends the reading even when the index turns out to be bad. Extraction needs only the path,
    // offset and size kept in the list.
    closePlayFile();
    // Frames are numbered from 1: with three gathered, 1 to 3 are valid and 3 is playInfos_[2],
    // while 0 and 4 give kNoPlayFile.
    if (index <= 0 || static_cast<std::size_t>(index) > playInfos_.size())
        return kNoPlayFile;
    const JpegTmpfile made = MakeJpegTmpfile(playInfos_[static_cast<std::size_t>(index) - 1]);
    // The temporary file's own status goes straight to the caller, and both output strings stay
    // unchanged.
    if (made.status != kTmpfileOk)
        return made.status;
    fileName = made.file.string();
    dateTime = made.dateTime;
    return kOk;
}

std::int16_t RecordPlayMethods::QuitPlayRec()
{
    closePlayFile();
    playInfos_.clear();
    return kOk;
}

}  // namespace lumo::recordplay
