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

// ---- recording and playback: forwarded to the methods both controls share ----

// The shared methods answer in this control's general status codes.
static_assert(recordplay::method_status::kOk == kStatusOk);
static_assert(recordplay::method_status::kLocalFailure == kStatusLocalFailure);
static_assert(recordplay::method_status::kFrameNotRead == kStatusFailed);
static_assert(recordplay::method_status::kNotRecording == kStatusCameraFailure);
static_assert(recordplay::method_status::kBusy == kStatusBusy);
static_assert(recordplay::method_status::kNoPlayFile == kStatusBadParameter);
static_assert(recordplay::method_status::kBadFolder == kStatusArgument1OutOfRange);

std::int16_t CLumoCtrl::StartRec(const std::string& FolderName)
{
    const std::int16_t status = recordPlay_->StartRec(FolderName);
    if (status == kStatusOk)
        repaint();  // the REC mark
    return status;
}

std::int16_t CLumoCtrl::StopRec()
{
    // A type-20 recording is renamed after its first frame's time.
    const std::int16_t status = recordPlay_->StopRec(camera_ ? camera_->GetCameraType() : 0);
    if (status == kStatusOk)
        repaint();
    return status;
}

std::int16_t CLumoCtrl::DeleteRec(const std::string& Filename)
{
    return recordPlay_->DeleteRec(Filename);
}

void CLumoCtrl::RecordCurrentFrame()
{
    if (!recordPlay_->recording() || !camera_)
        return;
    // The shown frame itself, shared with the display: no copy.
    const std::shared_ptr<const Frame> frame = camera_->currentFrame();
    if (!frame)
        return;
    // The frame's own time as read from its comment, all zero when it
    // carries none: the recording's first-frame and last-frame times are
    // those of its first and last frame whatever they hold, so a recording
    // whose first or last frame has no time stays out of play lists. A
    // failed write ends the recording; the host hears of it through the
    // engine's StopRec event.
    recordPlay_->recordFrame(frame->file(), frame->time(), camera_->GetCameraType());
}

std::int16_t CLumoCtrl::InitPlayRec(const std::string& Filename, std::int32_t& DataCount)
{
    return recordPlay_->InitPlayRec(Filename, DataCount);
}

std::int16_t CLumoCtrl::MakeFirstPlayInfo()
{
    return recordPlay_->MakeFirstPlayInfo();
}

std::int16_t CLumoCtrl::MakeNextPlayInfo()
{
    return recordPlay_->MakeNextPlayInfo();
}

std::int16_t CLumoCtrl::MakeJpegTmpfile(std::string& Filename, std::int32_t Index, std::string& DateTime)
{
    return recordPlay_->MakeTmpfile(Filename, Index, DateTime);
}

std::int16_t CLumoCtrl::QuitPlayRec()
{
    return recordPlay_->QuitPlayRec();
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
