// The live-picture methods of the camera control (StartDownloading,
// StopDownloading, SetCameraFrameRate) and the handlers of the messages the
// picture stream posts to the control window (new frame, status notices).

#include "lumo/control/control_message.h"
#include "lumo/control/lumo_ctrl.h"

#include <array>

namespace lumo {

namespace {

using platform::automation::Variant;

// Shown by StartDownloading at both places where it falls back to code 0, which is the 30 frames
// per second row of kRateCodes.
constexpr const char* kFrameRateOutOfRange =
    "KD-P8(U) Internal ERROR!\nFrameRate setting is out of range.\nFrameRate will be 30fps automatically.";

struct RateCode {
    std::int16_t rate;
    std::int16_t code;
    bool typeElevenOnly;
};
// Holds the same rate and code pairs as kFrameRates in lumo_methods_picture.cpp, plus the type
// restriction. Change both together, or a rate set here reads back as another one or as a failure.
constexpr std::array<RateCode, 11> kRateCodes{{
    {1, 29, false}, {2, 14, false}, {3, 9, false}, {4, 8, true}, {5, 6, false}, {6, 5, false},
    {7, 4, true}, {8, 3, true}, {10, 2, false}, {15, 1, false}, {30, 0, false},
}};

// The pointer refers to the constant table and stays valid for good. A rate without a row, such as
// 12, gives nullptr.
const RateCode* findRate(std::int16_t rate)
{
    for (const RateCode& entry : kRateCodes) {
        if (entry.rate == rate)
            return &entry;
    }
    return nullptr;
}

// The frame size a size notice names: 0 large, 2 small, anything else middle.
std::pair<std::int16_t, std::int16_t> noticeFrameSize(std::int16_t code)
{
    // These notice codes run the other way from the size codes of SetFrameSize: here 0 is 640 x
    // 480, there it is 160 x 120. The two must not be mixed.
    if (code == 0)
        return {640, 480};
    if (code == 2)
        return {160, 120};
    return {320, 240};
}

}  // namespace

// Looks the rate up before the channel is used, then hands the downloader the code and not the
// rate: 15 frames per second is sent as code 1.
std::int16_t CLumoCtrl::SetCameraFrameRate(std::int16_t Rate)
{
    const RateCode* entry = findRate(Rate);
    if (!entry)
        return kStatusArgument1OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // 4, 7 and 8 frames per second exist on type 11 only; the type is the
        // one the channel opening just read.
        if (entry->typeElevenOnly && camera.GetCameraType() != 11)
            return kStatusArgument1OutOfRange;
        return camera.downloader().SetFrameRateCode(entry->code) == kOk ? kStatusOk : kStatusFailed;
    });
}

// Sets the stream flag, gets a channel, settles the frame rate, and then starts either the
// multicast stream or the ordinary download. The flag is set early, so a failure after that point
// has to clear it again, through fail or directly; otherwise the next call would return success
// without starting anything.
std::int16_t CLumoCtrl::StartDownloading()
{
    if (!camera_)
        return kStatusFailed;
    if (remoteIPAddress_.empty())
        return kStatusNoAddress;
    CLumoCamera& camera = *camera_;
    // A second call during a running stream is a success that sends nothing.
    if (camera.streamActive())
        return kStatusOk;
    camera.setStreamActive(true);
    // Every failure below ends the stream flag again; the channel stays held
    // for the stream (StopDownloading closes it).
    auto fail = [&camera](std::int16_t status) {
        camera.setStreamActive(false);
        return status;
    };

    const int opened = camera.ConnectCamera(remoteIPAddress_, cameraPort_);
    // An existing connection is no error here; it only leads to the extra check below.
    if (opened != kOk && opened != kAlreadyConnected)
        return fail(kStatusChannelFailed);
    if (opened == kAlreadyConnected) {
        // A channel held from before: make sure the camera still answers.
        if (camera.scmd_nop() != kOk || camera.scmd_get_version() < 0)
            return fail(kStatusChannelFailed);
    }

    camera.cl_get_passwd_enable();  // asked as the cameras expect; not used

    // Only a local frame rate of 0 takes over the camera's own speed. Any other value skips the
    // query and leaves the downloader's rate code as it is.
    if (localFrameRate_ == 0) {
        // Code 1 is 15 frames per second. It remains in use when the query fails in a way not
        // handled below and does not touch the variable.
        std::int16_t code = 1;
        const int speed = camera.cl_get_capt_speed(&code);
        if (speed == kNoReply)
            return fail(kStatusChannelFailed);
        if (speed == kRefused)
            return fail(kStatusCameraFailure);
        // 29 is the highest code in kRateCodes, but not every number below it has a row. A code
        // such as 7 passes this test, and kNoFrameRateCode further down covers codes that the
        // downloader does not know.
        if (speed == kOk && (code < 0 || code > 29)) {
            showControlMessage(widget(), QString::fromLatin1(kFrameRateOutOfRange));
            code = 0;
        }
        const int set = camera.downloader().SetFrameRateCode(code);
        if (set == kNoFrameRateCode) {
            showControlMessage(widget(), QString::fromLatin1(kFrameRateOutOfRange));
            if (camera.downloader().SetFrameRateCode(0) != kOk)
                return fail(kStatusChannelFailed);
        } else if (set != kOk) {
            return fail(kStatusChannelFailed);
        }
    }

    camera.SetFrameSource(nullptr);

    const CameraIdentity identity = camera.identity();
    // Only these cameras are asked for their multicast setting: type 11 in any version, and type
    // 20 from program version 11 on. The others go straight to the ordinary download.
    const bool multicastCapable =
        identity.cameraType == 11 || (identity.cameraType == 20 && identity.programVersion >= 11);
    if (multicastCapable) {
        MulticastMode mode;
        const int result = camera.cl_get_multicast_mode(&mode);
        // Result 0 goes on. The remaining results are split by hand so that each one leaves
        // through fail and clears the stream flag.
        if (result == 1)
            return fail(kStatusRefused);
        if (result >= 2)
            return fail(kStatusCameraFailure);
        if (result < 0)
            return fail(kStatusFailed);
        // Any mode other than 1 falls through to the ordinary download.
        if (mode.mode == 1) {
            const std::int16_t status = startMulticastStream();
            return status == kStatusOk ? status : fail(status);
        }
    }

    // The downloader's result is returned as the status without mapping, and only a negative one
    // clears the stream flag.
    const int started = camera.downloader().StartFrameDownload();
    if (started < 0)
        camera.setStreamActive(false);
    return static_cast<std::int16_t>(started);
}

// Can be called at any time: without a camera or a running stream it still ends the multicast
// side, stops the timer and answers success.
std::int16_t CLumoCtrl::StopDownloading()
{
    endMulticastStream();
    if (camera_) {
        // Lets a delivery that waits for the picture lock go on and end.
        camera_->LockPictureSemaphore(2);
        camera_->DisconnectCamera();
        // Clearing the flag lets the next StartDownloading run its full sequence instead of
        // returning at once.
        camera_->setStreamActive(false);
    }
    target_.killTimer(kStreamTimerId);
    return kStatusOk;
}

// Runs once for each posted frame: the camera takes over the new picture, the host is told, and
// the frame is added to a running recording before the picture lock is released and the control is
// redrawn.
platform::LParam CLumoCtrl::OnNewFrame(platform::WParam, platform::LParam)
{
    if (camera_)
        camera_->UpdateImage();
    raiseEvent(&CLumoCtrl::NewImage);
    RecordCurrentFrame();
    // Must stay after the event and the recording. Releasing the lock earlier would let a waiting
    // delivery go on while both still work with this frame.
    if (camera_)
        camera_->LockPictureSemaphore(2);
    repaint();
    return 0;
}

// Turns one posted notice into one event for the host. What value means depends on the code:
// mostly a signed number in the low 16 bits, for pan and tilt two such numbers.
platform::LParam CLumoCtrl::OnCameraNotice(platform::WParam code, platform::LParam value)
{
    const auto v16 = static_cast<std::int16_t>(value & 0xFFFF);
    // The events that carry the notice's value as their one argument.
    auto fireValue = [&](void (CLumoCtrl::*signal)(std::int16_t)) { raiseEvent(signal, v16); };
    switch (code) {
    case kNoticeMpegMode:
        raiseEvent(&CLumoCtrl::MpegMode);
        break;
    case kNoticeFrameSize: {
        const auto [width, height] = noticeFrameSize(v16);
        // The size is stored before the event is raised, so a host that reacts to the event
        // already finds the new one.
        if (camera_)
            camera_->setFrameSize(width, height);
        raiseEvent(&CLumoCtrl::ChangeFrameSize, width, height);
        break;
    }
    case kNoticeQuality: {
        // The notice counts from 0 and the event from 1, so a notice value of 3 is raised as
        // quality 4.
        const auto quality = static_cast<std::int16_t>(v16 + 1);
        raiseEvent(&CLumoCtrl::ChangeQuality, quality);
        break;
    }
    case kNoticeUpsideDown:
        fireValue(&CLumoCtrl::ChangeUpsideDown);
        break;
    case kNoticeMotorMoving:
        fireValue(&CLumoCtrl::ChangeMotorMoving);
        break;
    case kNoticePanTilt: {
        // Pan is the high half and tilt the low half, each signed: 0x0010FFF0 gives pan 16 and
        // tilt -16. The unsigned cast keeps the shift free of sign bits.
        const auto raw = static_cast<std::uint32_t>(value);
        const auto pan = static_cast<std::int16_t>(raw >> 16);
        const auto tilt = static_cast<std::int16_t>(raw & 0xFFFF);
        raiseEvent(&CLumoCtrl::ChangePanTilt, pan, tilt);
        break;
    }
    case kNoticePanLimit:
        fireValue(&CLumoCtrl::ChangePanLimit);
        break;
    case kNoticeTiltLimit:
        fireValue(&CLumoCtrl::ChangeTiltLimit);
        break;
    case kNoticeZoom:
        fireValue(&CLumoCtrl::ChangeZoomPosition);
        break;
    case kNoticeInitialMoving:
        fireValue(&CLumoCtrl::ChangeInitialMoving);
        break;
    // Only tells the host. The channel and the stream flag are left as they are here;
    // StopDownloading releases them.
    case kNoticeDownloadEnd:
        fireValue(&CLumoCtrl::EndDownloading);
        break;
    case kNoticeMotion:
        fireValue(&CLumoCtrl::ChangeMotionDetection);
        break;
    // Unknown codes are ignored without an event.
    default:
        break;
    }
    return 0;
}

}  // namespace lumo
