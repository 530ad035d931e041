/*
 * Loads groups of settings into the session record at start-up. Each value goes from stored text
 * through leadingNumber and a range test to its field, with a default when it does not fit. The
 * groups differ in what they write back: colours are rewritten each time, time-outs only when
 * replaced by their default, the others not at all. Main must have set the settings path first;
 * the groups do not depend on each other.
 */
#include "app/core/startup_settings.h"

#include "app/core/session_state.h"
#include "app/core/settings_file.h"

#include <limits>

namespace app::core {

namespace {

using namespace settings;

struct Int16Key {
    const char* key;
    std::int16_t def;
    // A pointer to member lets one loop fill differently named fields of the record it is given.
    std::int16_t SessionState::*field;
};

// A number key read into 16 bits; its default when it does not fit or lies
// outside [min, max].
std::int16_t readInt16(const std::filesystem::path& ini, const char* section, const char* key, std::int16_t def,
                       int min = std::numeric_limits<std::int16_t>::min(),
                       int max = std::numeric_limits<std::int16_t>::max())
{
    const auto value = roundToInt16(leadingNumber(readValue(ini, section, key, QString::number(def))));
    // A key present but empty reads as 0, not as the default, and then faces the range: with 1 to
    // 300 and default 10, both 0 and 301 give 10.
    return value && *value >= min && *value <= max ? *value : def;
}

std::int32_t readInt32(const std::filesystem::path& ini, const char* section, const char* key, std::int32_t def)
{
    return roundToInt32(leadingNumber(readValue(ini, section, key, QString::number(def)))).value_or(def);
}

// A time-out kept as the decimal text of its number.
QString readTimeoutText(const std::filesystem::path& ini, const char* key, const QString& def)
{
    const double number = leadingNumber(readValue(ini, "timeout", key, def));
    // 0 means either a stored 0 or text without a number; both put the default back into the file.
    // Rounding is only a size test here: "750.5 ms" is returned as "750.5".
    if (number == 0.0 || !roundToInt32(number)) {
        writeValue(ini, "timeout", key, def);
        return def;
    }
    return numberText(number);
}

}  // namespace

void readMotionDetectionColours(const std::filesystem::path& ini, SessionState& s)
{
    const Int16Key colours[] = {
        {"LatticeR", 128, &SessionState::LatticeR}, {"LatticeG", 128, &SessionState::LatticeG},
        {"LatticeB", 128, &SessionState::LatticeB}, {"SettingR", 255, &SessionState::SettingR},
        {"SettingG", 255, &SessionState::SettingG}, {"SettingB", 0, &SessionState::SettingB},
        {"DetectR", 255, &SessionState::DetectR},   {"DetectG", 0, &SessionState::DetectG},
        {"DetectB", 0, &SessionState::DetectB},
    };
    for (const Int16Key& colour : colours) {
        s.*colour.field = readInt16(ini, "MotionDetection", colour.key, colour.def);
        // Stores the value in use even when nothing changed, so a missing key appears in the file
        // and "12.6" becomes "13".
        writeValue(ini, "MotionDetection", colour.key, QString::number(s.*colour.field));
    }
}

void readAlarmRunModes(const std::filesystem::path& ini, SessionState& s)
{
    s.ExeModeAlarm1 = readInt32(ini, "Alarm", "ExeMode_Alarm1", 0);
    s.ExeModeAlarm2 = readInt32(ini, "Alarm", "ExeMode_Alarm2", 0);
    s.ExeModeRelayAlarm = readInt32(ini, "Alarm", "ExeMode_RelayAlarm", 0);
    s.ExeModeMotionDetect = readInt32(ini, "Alarm", "ExeMode_MotionDetect", 0);
}

void readTimeouts(const std::filesystem::path& ini, SessionState& s)
{
    const QString lanDefault = QStringLiteral("500");
    constexpr std::int16_t kWanDefault = 1500;

    s.TimeoutLAN = readTimeoutText(ini, "LAN", lanDefault);

    const double wan = leadingNumber(readValue(ini, "timeout", "WAN", QString::number(kWanDefault)));
    const std::optional<std::int16_t> wan16 = roundToInt16(wan);
    // The field has 16 bits, so a stored 40000 is replaced by 1500, while LAN and LOCAL, kept as
    // text, accept it.
    if (wan == 0.0 || !wan16) {
        s.TimeoutWAN = kWanDefault;
        writeValue(ini, "timeout", "WAN", QString::number(kWanDefault));
    } else {
        s.TimeoutWAN = *wan16;
    }

    s.TimeoutLocal = readTimeoutText(ini, "LOCAL", lanDefault);
}

void readSteps(const std::filesystem::path& ini, SessionState& s)
{
    s.PanTiltStep = readInt16(ini, "Step", "pantil", 10, 1, 300);
    s.ZoomStep = readInt16(ini, "Step", "zoom", 10);
}

void readBurstSettings(const std::filesystem::path& ini, SessionState& s)
{
    s.BurstCnt = readInt16(ini, "Local", "BurstCnt", 10);
    s.BurstInterval = readInt16(ini, "Local", "BurstInterval", 20);
}

}  // namespace app::core
