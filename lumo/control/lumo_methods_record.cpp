// The local recording and playback methods of the camera control, and the
// per-frame step that appends decoded frames to a running recording.

#include "lumo/control/lumo_ctrl.h"
#include "platform/jpeg/jpeg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>

namespace lumo {

namespace {

// Writes all of `data` to a new or truncated file; false on any error.
bool writeWholeFile(const std::string& file, std::span<const std::uint8_t> data)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

// The comment segment the control writes into its JPEG files puts these
// fields at fixed places of the file.
constexpr std::size_t kReverseKeyAt = 43;
constexpr std::string_view kReverseKey = "reverse = ";
constexpr std::size_t kReverseValueAt = 53;
constexpr std::size_t kTimeStampKeyAt = 56;
constexpr std::string_view kTimeStampKey = "timestamp = ";
constexpr std::size_t kTimeStampValueAt = 68;
constexpr std::size_t kTimeStampDigits = 17;

bool textAt(const std::vector<std::uint8_t>& file, std::size_t at, std::string_view text)
{
    return file.size() >= at + text.size()
        && std::equal(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

// The 17-digit time stamp YYYYMMDDhhmmssmmm at `at`, or nothing.
std::optional<SystemTime> timeStampAt(const std::vector<std::uint8_t>& file, std::size_t at)
{
    if (file.size() < at + kTimeStampDigits)
        return std::nullopt;
    std::size_t pos = at;
    auto number = [&](int digits, std::uint16_t& out) {
        unsigned value = 0;
        for (int i = 0; i < digits; ++i, ++pos) {
            const std::uint8_t c = file[pos];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        out = static_cast<std::uint16_t>(value);
        return true;
    };
    SystemTime t;
    if (number(4, t.year) && number(2, t.month) && number(2, t.day) && number(2, t.hour) && number(2, t.minute)
        && number(2, t.second) && number(3, t.milliseconds))
        return t;
    return std::nullopt;
}

}  // namespace

// ---- recording ----

std::int16_t CLumoCtrl::StartRec(const std::string& FolderName)
{
    if (recordingHandle_ != 0)
        return kStatusBusy;
    if (FolderName.empty())
        return kStatusArgument1OutOfRange;
    std::error_code error;
    const std::filesystem::path folder(FolderName);
    if (!std::filesystem::is_directory(folder, error))
        return kStatusArgument1OutOfRange;

    const std::filesystem::path file = recfile::recordingPath(folder, localTimeNow(), recfile::Kind::Jpeg);
    recordplay::OpenOptions options;
    options.primary = true;
    options.companionExtension = "alm";
    options.notify = false;
    recording_ = recordingEngine_->OpenRecordFile(file, options);
    if (!recording_)
        return kStatusLocalFailure;
    recordingHandle_ = 1;
    repaint();
    return kStatusOk;
}

std::int16_t CLumoCtrl::StopRec()
{
    if (recordingHandle_ == 0)
        return kStatusCameraFailure;
    // A type-20 recording is renamed after its first frame's time.
    const int cameraType = camera_ ? camera_->GetCameraType() : 0;
    if (recording_)
        recordingEngine_->CloseRecordFile(recording_, cameraType);
    recording_ = nullptr;
    recordingHandle_ = 0;
    repaint();
    return kStatusOk;
}

std::int16_t CLumoCtrl::DeleteRec(const std::string& Filename)
{
    if (Filename.empty())
        return kStatusLocalFailure;
    return recordingEngine_->deleteRecording(Filename) == recordplay::DeleteResult::Deleted ? kStatusOk
                                                                                            : kStatusLocalFailure;
}

void CLumoCtrl::RecordCurrentFrame()
{
    if (!recording_ || !camera_)
        return;
    // The shown frame itself, shared with the display: no copy.
    const std::shared_ptr<const Frame> frame = camera_->currentFrame();
    if (!frame || frame->size() == 0)
        return;
    // The frame's own time as read from its comment, all zero when it
    // carries none: the recording's first-frame and last-frame times are
    // those of its first and last frame whatever they hold, so a recording
    // whose first or last frame has no time stays out of play lists.
    const int cameraType = camera_->GetCameraType();
    if (recordingEngine_->WriteRecordFrame(recording_, frame->file(), std::string_view{}, frame->time(), cameraType)
        == 0) {
        recordingEngine_->CloseRecordFile(recording_, 0);
        recording_ = nullptr;
        recordingHandle_ = 0;
    }
}

// ---- playback ----

void CLumoCtrl::closePlayFile()
{
    if (playFile_)
        playbackEngine_->ClosePlayFile(playFile_);
    playFile_ = nullptr;
    playbackHandle_ = 0;
}

std::int16_t CLumoCtrl::InitPlayRec(const std::string& Filename, std::int32_t& DataCount)
{
    if (playbackHandle_ != 0)
        return kStatusBusy;
    if (Filename.empty())
        return kStatusLocalFailure;
    recordplay::PlaybackEngine::PlayHandle play = playbackEngine_->OpenPlayFile(Filename, true);
    if (!play)
        return kStatusLocalFailure;
    recordplay::FileHeaderInfo header;
    if (!playbackEngine_->ReadFirstFileHeader(play, header)) {
        playbackEngine_->ClosePlayFile(play);
        return kStatusLocalFailure;
    }
    DataCount = static_cast<std::int32_t>(header.frameCount);
    playFile_ = play;
    playbackHandle_ = 1;
    return kStatusOk;
}

std::int16_t CLumoCtrl::MakeFirstPlayInfo()
{
    if (playbackHandle_ == 0 || !playFile_)
        return kStatusBadParameter;
    playInfos_.clear();
    recordplay::PlayInfo info;
    if (!playbackEngine_->GetFirstPlayInfo(playFile_, info)) {
        closePlayFile();
        return kStatusLocalFailure;
    }
    playInfos_.push_back(std::move(info));
    return kStatusOk;
}

std::int16_t CLumoCtrl::MakeNextPlayInfo()
{
    if (playbackHandle_ == 0 || !playFile_)
        return kStatusBadParameter;
    recordplay::PlayInfo info;
    if (!playbackEngine_->GetNextPlayInfo(playFile_, info)) {
        closePlayFile();
        return kStatusLocalFailure;
    }
    playInfos_.push_back(std::move(info));
    return kStatusOk;
}

std::int16_t CLumoCtrl::MakeJpegTmpfile(std::string& Filename, std::int32_t Index, std::string& DateTime)
{
    closePlayFile();
    if (Index <= 0 || static_cast<std::size_t>(Index) > playInfos_.size())
        return kStatusBadParameter;
    const recordplay::JpegTmpfile made = recordplay::MakeJpegTmpfile(playInfos_[static_cast<std::size_t>(Index) - 1]);
    if (made.status != recordplay::kTmpfileOk)
        return made.status;
    Filename = made.file.string();
    DateTime = made.dateTime;
    return kStatusOk;
}

std::int16_t CLumoCtrl::QuitPlayRec()
{
    closePlayFile();
    playInfos_.clear();
    return kStatusOk;
}

std::int16_t CLumoCtrl::SaveImage(const std::string& Filename)
{
    if (!camera_)
        return kStatusFailed;
    const std::shared_ptr<const Frame> frame = camera_->currentFrame();
    if (!frame || frame->size() == 0)
        return kStatusFailed;
    if (Filename.empty() || !writeWholeFile(Filename, frame->file()))
        return kStatusLocalFailure;
    return kStatusOk;
}

std::int16_t CLumoCtrl::ShowJpegFile(const std::string& Filename, std::int16_t NoTimeStamp)
{
    if (Filename.empty()) {
        fileDisplayShown_ = false;
        repaint();
        return kStatusOk;
    }
    std::vector<std::uint8_t> file;
    {
        std::ifstream in(Filename, std::ios::binary);
        if (!in)
            return kStatusLocalFailure;
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return kStatusLocalFailure;
    }
    if (file.empty())
        return kStatusLocalFailure;

    const bool reverse =
        textAt(file, kReverseKeyAt, kReverseKey) && file.size() > kReverseValueAt && file[kReverseValueAt] == '1';
    QImage image;
    if (!platform::jpeg::decodeToImage(file, image, std::numeric_limits<std::size_t>::max(), reverse))
        return kStatusFailed;
    std::optional<SystemTime> time;
    if (textAt(file, kTimeStampKeyAt, kTimeStampKey))
        time = timeStampAt(file, kTimeStampValueAt);

    // The file display is a 24-bit picture.
    fileDisplayWidth_ = image.width();
    fileDisplayHeight_ = image.height();
    fileDisplay_ = image.convertToFormat(QImage::Format_RGB888);
    fileDisplayTime_ = time ? *time : localTimeNow();
    fileDisplayNoTimeStamp_ = NoTimeStamp != 0;
    fileDisplayShown_ = true;
    repaint();
    return kStatusOk;
}

}  // namespace lumo
