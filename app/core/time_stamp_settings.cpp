/*
 * Moves the time-stamp settings between the settings file, the session and two hosted controls.
 * The kLevels table drives both the reading and the writing of the numeric keys, which keeps key,
 * default, range and session field together; the on/off key is handled apart because it is stored
 * as Boolean text. Saving hands the values to the controls first and then writes the file,
 * whatever the control call returned.
 */
#include "app/core/time_stamp_settings.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "platform/window/window_handles.h"

#include <QWidget>

namespace app::core {

namespace {

using platform::automation::Variant;

constexpr const char* kSection = "TimeStamp";
constexpr const char* kEnableKey = "TimeStampType";

// One numeric key with its default, its inclusive range and the session field it fills. A new row
// is read, checked and saved without further code, but the argument list of SetTimeStamp has to be
// extended by hand.
struct LevelKey {
    const char* key;
    std::int16_t def;
    int min;
    int max;
    std::int16_t SessionState::*field;
};

constexpr int kInt16Min = -32768;
constexpr int kInt16Max = 32767;

// The ten numeric keys in the order they are read and written.
const LevelKey kLevels[] = {
    {"RedText", 255, 0, 255, &SessionState::TsTextRed},
    {"GreenText", 255, 0, 255, &SessionState::TsTextGreen},
    {"BlueText", 255, 0, 255, &SessionState::TsTextBlue},
    {"RedBack", 0, 0, 255, &SessionState::TsBackRed},
    {"GreenBack", 0, 0, 255, &SessionState::TsBackGreen},
    {"BlueBack", 0, 0, 255, &SessionState::TsBackBlue},
    {"TimeStampStyle", 0, 0, 6, &SessionState::TsStyle},
    {"BackMode_Flg", 0, 0, 2, &SessionState::TsBackMode},
    {"TimeStampLeftPos", 0, kInt16Min, kInt16Max, &SessionState::TsLeftPos},
    {"TimeStampTopPos", 0, kInt16Min, kInt16Max, &SessionState::TsTopPos},
};

}  // namespace

void applyTimeStampToStreamingControl(const SessionState& s)
{
    QWidget* window = forms::get(QStringLiteral("frmCamW_Mpeg4"));
    HostedControl* quimbrel = window ? window->findChild<HostedControl*>(QStringLiteral("Quimbrel1")) : nullptr;
    if (!quimbrel)
        return;
    quimbrel->put("OwnerHandle", platform::windowHandle(window));
    // The style moves up by one because 0 is taken by "off": style 0 with the stamp on sends 1,
    // style 6 sends 7.
    quimbrel->put("TimeStampStyle", std::int32_t(s.TsEnable ? s.TsStyle + 1 : 0));
}

void readTimeStampSettings(const std::filesystem::path& ini, SessionState& s)
{
    using namespace settings;
    s.TsEnable = booleanText(readValue(ini, kSection, kEnableKey, QStringLiteral("0"))).value_or(false);
    for (const LevelKey& level : kLevels) {
        const std::optional<std::int16_t> value =
            integerText16(readValue(ini, kSection, level.key, QString::number(level.def)));
        // An outlier takes the default and is not clamped to the nearest limit: a TimeStampStyle
        // of 7 gives 0, not 6. Text that is no 16-bit integer leaves value empty and ends the same
        // way.
        s.*level.field = value && *value >= level.min && *value <= level.max ? *value : level.def;
    }
}

void SaveTimeStampSettings()
{
    SessionState& s = session();
    // With MpegMode set and no current camera, both conditions fail: no control is called and
    // Result keeps its earlier value, yet the keys below are still written.
    if (s.MpegMode != 0 && s.CurrentCamera != 0)
        applyTimeStampToStreamingControl(s);
    if (s.MpegMode == 0 || s.CurrentCamera != 0) {
        if (HostedControl* lumo = Lumo1()) {
            // The arguments go by position: the switch, then the fields in the order of kLevels.
            s.Result = lumo->call("SetTimeStamp",
                                  {Variant(s.TsEnable), Variant(s.TsTextRed), Variant(s.TsTextGreen),
                                   Variant(s.TsTextBlue), Variant(s.TsBackRed), Variant(s.TsBackGreen),
                                   Variant(s.TsBackBlue), Variant(s.TsStyle), Variant(s.TsBackMode),
                                   Variant(s.TsLeftPos), Variant(s.TsTopPos)});
        } else {
            s.Result = kCallFailed;
        }
    }

    const std::filesystem::path& ini = s.SettingsIni;
    settings::writeValue(ini, kSection, kEnableKey, s.TsEnable ? QStringLiteral("True") : QStringLiteral("False"));
    for (const LevelKey& level : kLevels)
        settings::writeValue(ini, kSection, level.key, QString::number(s.*level.field));
}

}  // namespace app::core
