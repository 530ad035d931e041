// The overlay methods: they keep the picture overlays' settings (shared by
// every control in the process) and this control's time-stamp font. None of
// them talks to the camera.

#include "lumo/camera/camera_settings.h"
#include "lumo/picture/overlays.h"
#include "lumo/control/lumo_ctrl.h"
#include "platform/presenter/presenter.h"

#include <algorithm>

namespace lumo {

// Passes overlay settings between the caller and the shared overlay store, and handles the
// time-stamp font held by the camera object. The methods first require camera_ and return
// kStatusFailed without it, even where the settings themselves don't live in it. After that check
// they return kStatusOk, because the store functions' outcome isn't examined. Values are forwarded
// without range checks, so any limits have to be applied elsewhere.
std::int16_t CLumoCtrl::SetTimeStamp(bool Enable, std::int16_t TextRed, std::int16_t TextGreen,
                                     std::int16_t TextBlue, std::int16_t BackRed, std::int16_t BackGreen,
                                     std::int16_t BackBlue, std::int16_t Style, std::int16_t BackMode, std::int16_t x,
                                     std::int16_t y)
{
    if (!camera_)
        return kStatusFailed;
    SetTimeStampSettings(Enable ? 1 : 0, TextRed, TextGreen, TextBlue, BackRed, BackGreen, BackBlue, Style, BackMode,
                         x, y);
    return kStatusOk;
}

std::int16_t CLumoCtrl::GetTimeStamp(bool& Enable, std::int16_t& TextRed, std::int16_t& TextGreen,
                                     std::int16_t& TextBlue, std::int16_t& BackRed, std::int16_t& BackGreen,
                                     std::int16_t& BackBlue, std::int16_t& Style, std::int16_t& BackMode,
                                     std::int16_t& x, std::int16_t& y)
{
    if (!camera_)
        return kStatusFailed;
    // The store hands out the flag as a 32-bit integer, so it needs a local before it can become
    // the caller's bool. The other ten values are written straight into the caller's arguments,
    // and their pointers must stay in the order the store expects.
    std::int32_t enable = 0;
    GetTimeStampSettings({&enable, &TextRed, &TextGreen, &TextBlue, &BackRed, &BackGreen, &BackBlue, &Style,
                          &BackMode, &x, &y});
    Enable = enable != 0;
    return kStatusOk;
}

// The dialog is passed as a callback that receives the font to start from. It captures `this` for
// widget(), the dialog's parent, so the control must stay alive while the dialog is open.
std::int16_t CLumoCtrl::SetTimeStampFont()
{
    if (!camera_)
        return kStatusFailed;
    // A cancelled dialog changes nothing and is no failure of the method.
    ChooseTimeStampFont(
        camera_->timeStampFont(),
        [this](const QFont& initial) { return platform::presenter::chooseFont(widget(), QString(), initial); },
        cameraSettingsPath());
    return kStatusOk;
}

std::int16_t CLumoCtrl::GetTimeStampFont(std::vector<std::uint8_t>& Logfont)
{
    if (!camera_)
        return kStatusFailed;
    const std::array<std::uint8_t, kLogFontSize> record = camera_->timeStampFont().packed();
    // The buffer only grows. One that is already longer keeps its size, and the bytes after the
    // first kLogFontSize are left alone, so the caller can't take the vector's size as the
    // record's length.
    if (Logfont.size() < record.size())
        Logfont.resize(record.size());
    std::copy(record.begin(), record.end(), Logfont.begin());
    return kStatusOk;
}

std::int16_t CLumoCtrl::DisplayMotionDetection(std::int16_t Enable, std::int16_t LatticeR, std::int16_t LatticeG,
                                               std::int16_t LatticeB, std::int16_t SettingR, std::int16_t SettingG,
                                               std::int16_t SettingB, std::int16_t DetectionR,
                                               std::int16_t DetectionG, std::int16_t DetectionB)
{
    if (!camera_)
        return kStatusFailed;
    // Enable is forwarded as the number given, not reduced to 0 or 1 as in SetTimeStamp.
    SetLatticeSettings(Enable, LatticeR, LatticeG, LatticeB, SettingR, SettingG, SettingB, DetectionR, DetectionG,
                       DetectionB);
    return kStatusOk;
}

}  // namespace lumo
