// The camera control's identity and picture-setting methods.

#include "lumo/control/lumo_ctrl.h"

#include <array>
#include <utility>

namespace lumo {

namespace {

// Frames per second <-> the camera's capture-speed code.
struct FrameRateCode {
    std::int16_t rate;
    std::int16_t code;
};
// The two tables in this namespace are searched in both directions, so a value may occur only once
// in each. Camera code 6, for example, reads back as 5 frames per second. No row holds -1, which
// is why GetCameraFrameRate can start from it.
constexpr std::array<FrameRateCode, 11> kFrameRates{{
    {1, 29}, {2, 14}, {3, 9}, {4, 8}, {5, 6}, {6, 5}, {7, 4}, {8, 3}, {10, 2}, {15, 1}, {30, 0},
}};

// Compression rate 1..7 <-> the camera's scale-factor value.
constexpr std::array<std::int16_t, 7> kScaleFactors{34, 36, 40, 22, 24, 5, 8};

// Lies inside the range that isRegister accepts, so the same setting can also be reached through
// GetCameraInformation and SetCameraInformation.
constexpr std::uint16_t kUpsideDownRegister = 7;
// Inclusive bound: register 30 is accepted and 31 is not.
constexpr std::int16_t kLastCameraRegister = 30;

// Frame sizes by size code (0, 1, 2).
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 3> kFrameSizes{{{160, 120}, {320, 240}, {640, 480}}};

bool isRegister(std::int16_t index)
{
    return index >= 0 && index <= kLastCameraRegister;
}

// For commands where the caller is told only success or failure: every result other than kOk
// becomes kStatusFailed, so a refusal cannot be told apart here. mapResultWord keeps that
// difference.
std::int16_t okOrFailed(int result)
{
    return result == kOk ? kStatusOk : kStatusFailed;
}

// The map of the commands that answer with the camera's result word: 1 is
// a refusal, 2 (where the command knows it) a failure of the camera's own.
std::int16_t mapResultWord(int result, bool knowsCameraFailure = false)
{
    switch (result) {
    case 0:
        return kStatusOk;
    case 1:
        return kStatusRefused;
    case 2:
        return knowsCameraFailure ? kStatusCameraFailure : kStatusFailed;
    // Negative results and words above 2 end here as a plain failure.
    default:
        return kStatusFailed;
    }
}

}  // namespace

// Both outputs are written before the status is chosen, so they hold the camera's values even when
// the lambda answers kStatusFailed because the channel was opened for this call.
std::int16_t CLumoCtrl::GetVersion(std::int16_t& TypeNumber, std::int16_t& ProgramVersion)
{
    return withCameraChannel([&](CLumoCamera& camera, bool openedHere) -> std::int16_t {
        // The values the channel opening read; nothing more is sent.
        const CameraIdentity identity = camera.identity();
        TypeNumber = identity.cameraType;
        ProgramVersion = identity.programVersion;
        // Opened for this call only: the caller learns so through status 5.
        return openedHere ? kStatusFailed : kStatusOk;
    });
}

std::int16_t CLumoCtrl::SwitchRelayOn(std::int16_t)
{
    return kStatusOk;
}

std::int16_t CLumoCtrl::GetCameraFrameRate(std::int16_t& Rate)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // The query's own result is not looked at: a failed query leaves a
        // code outside the table.
        std::int16_t code = -1;
        camera.cl_get_capt_speed(&code);
        for (const FrameRateCode& entry : kFrameRates) {
            if (entry.code == code) {
                Rate = entry.rate;
                return kStatusOk;
            }
        }
        // Reached when the code matches no row. Rate then keeps the value the caller passed in.
        return kStatusCameraFailure;
    });
}

// Checks the size before asking for the channel, width first: when both values are wrong the
// caller hears about argument 1. The two accepted widths of each case share one size code, so the
// wider form is only an alias, and the display gets the table's size.
std::int16_t CLumoCtrl::SetFrameSize(std::int16_t HSize, std::int16_t VSize)
{
    int sizeCode = 0;
    bool heightMatches = false;
    switch (HSize) {
    case 160:
    case 176:
        sizeCode = 0;
        // Both heights go with both widths: 176 x 112 is accepted, sends code 0 and sets the
        // display to 160 x 120.
        heightMatches = VSize == 120 || VSize == 112;
        break;
    case 320:
    case 352:
        sizeCode = 1;
        heightMatches = VSize == 240;
        break;
    case 640:
    case 704:
        sizeCode = 2;
        heightMatches = VSize == 480;
        break;
    default:
        return kStatusArgument1OutOfRange;
    }
    if (!heightMatches)
        return kStatusArgument2OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // The size code is also the index into kFrameSizes below, so a new case in the switch
        // needs a row at the same position in that table.
        const int result = camera.cl_set_frame_size(sizeCode);
        // The display follows the requested size whatever the camera said.
        camera.setFrameSize(kFrameSizes[sizeCode].first, kFrameSizes[sizeCode].second);
        return okOrFailed(result);
    });
}

// Reads the capture size, matches it to a row of kFrameSizes and stores that row in the camera
// object as well, so the display follows it as it does after SetFrameSize.
std::int16_t CLumoCtrl::GetFrameSize(std::int16_t& HSize, std::int16_t& VSize)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        std::int16_t width = 0;
        std::int16_t height = 0;
        // A failed query is answered with 320 x 240 and success, so the caller cannot tell this
        // default from a real answer. The camera object's size is left alone in that case.
        if (camera.cl_get_capt_size(&width, &height) != kOk) {
            HSize = 320;
            VSize = 240;
            return kStatusOk;
        }
        for (const auto& [w, h] : kFrameSizes) {
            // Only the width is compared, and the height comes from the table. A width other than
            // 160, 320 or 640 ends in kStatusFailed with both outputs untouched.
            if (w == width) {
                HSize = w;
                VSize = h;
                camera.setFrameSize(w, h);
                return kStatusOk;
            }
        }
        return kStatusFailed;
    });
}

std::int16_t CLumoCtrl::GetCameraUpsideDown(bool& UpsideDown)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const int value = camera.cl_get_camera_info(kUpsideDownRegister);
        // Any value but 0 and 1 counts as a failure, which also covers the negative value of a
        // failed query. UpsideDown is then left unchanged.
        if (value != 0 && value != 1)
            return kStatusFailed;
        UpsideDown = value == 1;
        return kStatusOk;
    });
}

std::int16_t CLumoCtrl::SetCameraUpsideDown(bool UpsideDown)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        return okOrFailed(camera.cl_set_camera_info(kUpsideDownRegister, UpsideDown ? 1 : 0));
    });
}

// The rate is the position in kScaleFactors plus one: the value 22 stands at index 3 and reads
// back as rate 4. The values are not sorted, so they have to be searched for and cannot be
// compared by size.
std::int16_t CLumoCtrl::GetCompressionRate(std::int16_t& CompressionRate)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const int value = camera.cl_get_scale_factor();
        for (std::size_t i = 0; i < kScaleFactors.size(); ++i) {
            if (kScaleFactors[i] == value) {
                CompressionRate = static_cast<std::int16_t>(i + 1);
                return kStatusOk;
            }
        }
        return kStatusFailed;
    });
}

std::int16_t CLumoCtrl::SetCompressionRate(std::int16_t CompressionRate)
{
    // Keeps the index below within 0..6. The upper limit follows the size of the table, so adding
    // a value there widens the accepted range too.
    if (CompressionRate < 1 || CompressionRate > static_cast<std::int16_t>(kScaleFactors.size()))
        return kStatusArgument1OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // Rate 5 picks index 4, which sends the value 24.
        const auto value = static_cast<std::uint16_t>(kScaleFactors[CompressionRate - 1]);
        return okOrFailed(camera.cl_set_scale_factor(value));
    });
}

std::int16_t CLumoCtrl::GetCameraInformation(std::int16_t Register, std::int16_t& Data)
{
    if (!isRegister(Register))
        return kStatusArgument1OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // A failed query shows only as a negative value.
        Data = static_cast<std::int16_t>(camera.cl_get_camera_info(static_cast<std::uint16_t>(Register)));
        // The status is success whatever the query gave, so a caller has to look at the sign of
        // Data to notice a failure.
        return kStatusOk;
    });
}

// Only the register number is checked. Data goes out as its 16-bit pattern, so -1 is sent as
// 65535.
std::int16_t CLumoCtrl::SetCameraInformation(std::int16_t Register, std::int16_t Data)
{
    if (!isRegister(Register))
        return kStatusArgument1OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        return okOrFailed(
            camera.cl_set_camera_info(static_cast<std::uint16_t>(Register), static_cast<std::uint16_t>(Data)));
    });
}

std::int16_t CLumoCtrl::SetCCDDefault()
{
    return withCameraChannel(
        [&](CLumoCamera& camera) -> std::int16_t { return mapResultWord(camera.cl_set_ccd_default()); });
}

std::int16_t CLumoCtrl::GetMPEG4Parameter(std::int16_t& FramerateMode, std::int16_t& Bitrate)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        // The query fills unsigned locals, and the caller's variables are written only after it
        // succeeded, so a failure leaves both of them as they were.
        std::uint16_t mode = 0;
        std::uint16_t bitrate = 0;
        const int result = camera.cl_get_mpeg4_param(&mode, &bitrate);
        if (result != kOk)
            return mapResultWord(result, true);
        FramerateMode = static_cast<std::int16_t>(mode);
        Bitrate = static_cast<std::int16_t>(bitrate);
        return kStatusOk;
    });
}

// Both ranges include their ends: modes 0 to 2 and bit rates 64 to 2048. They are checked in
// argument order before the channel is used.
std::int16_t CLumoCtrl::SetMPEG4Parameter(std::int16_t FramerateMode, std::int16_t Bitrate)
{
    if (FramerateMode < 0 || FramerateMode > 2)
        return kStatusArgument1OutOfRange;
    if (Bitrate < 64 || Bitrate > 2048)
        return kStatusArgument2OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        return mapResultWord(camera.cl_set_mpeg4_param(static_cast<std::uint16_t>(FramerateMode),
                                                       static_cast<std::uint16_t>(Bitrate)),
                             true);
    });
}

std::int16_t CLumoCtrl::GetImageMode(std::int16_t& Mode)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        std::uint16_t mode = 0;
        const int result = camera.cl_get_image_mode(&mode);
        if (result == kOk)
            Mode = static_cast<std::int16_t>(mode);
        // Without the second argument a result word of 2 becomes kStatusFailed here, while
        // SetImageMode reports the same word as kStatusCameraFailure.
        return mapResultWord(result);
    });
}

std::int16_t CLumoCtrl::SetImageMode(std::int16_t Mode)
{
    if (Mode != 0 && Mode != 1)
        return kStatusArgument1OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        return mapResultWord(camera.cl_set_image_mode(static_cast<std::uint16_t>(Mode)), true);
    });
}

}  // namespace lumo
