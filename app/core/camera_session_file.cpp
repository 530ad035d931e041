/*
 * Copies one camera connection file into the session, key by key. Each value is cut at its first
 * NUL, then kept as text, rounded to a 16-bit number or reduced to a flag. A table of member
 * pointers lets one loop fill the alarm fields of every kind. The address is not stored here but
 * handed back to the caller.
 */
#include "app/core/camera_session_file.h"

#include "app/core/alarm_keys.h"
#include "app/core/camera_file.h"
#include "app/core/external_controllers.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/text_helpers.h"

namespace app::core {

namespace {

QString value(const std::filesystem::path& file, const char* section, const char* key)
{
    return TrimAtNul(camera_file::readValue(file, section, key));
}

std::int16_t number16(const QString& text)
{
    // When the rounding yields no value, the field becomes 0.
    return settings::roundToInt16(settings::leadingNumber(text)).value_or(0);
}

// A flag: True (-1) when the number of its text is not 0.
std::int16_t flag(const QString& text)
{
    return settings::leadingNumber(text) != 0.0 ? -1 : 0;
}

}  // namespace

QString readCameraFileIntoSession(const std::filesystem::path& file, SessionState& s)
{
    const char* camera = camera_file::kCameraSection;
    const QString address = value(file, camera, "IPAD");
    s.CameraFileName = value(file, camera, "NAME");
    s.RecFolder = value(file, camera, "FOLDER");
    s.RecStartMode = number16(value(file, camera, "REC"));
    // Going through a number and back leaves plain decimal text such as "1" in the session,
    // whatever the file holds.
    s.ConnectionType = QString::number(number16(value(file, camera_file::kConnectionSection, "DIALUP")));
    const char* alarm = camera_file::kAlarmSection;
    for (const AlarmKeys& kind : kAlarmKinds) {
        // A kind without a message key skips this block, so no message or recording field is
        // written for it.
        if (kind.msg) {
            s.*kind.msgFlag = flag(value(file, alarm, kind.msg));
            s.*kind.msgTextField = value(file, alarm, kind.msgText);
            s.*kind.recFlag = flag(value(file, alarm, kind.rec));
            s.*kind.recTypeField = number16(value(file, alarm, kind.recType));
        }
        s.*kind.waveFlag = flag(value(file, alarm, kind.wave));
        s.*kind.wavePathField = value(file, alarm, kind.wavePath);
        s.*kind.exeFlag = flag(value(file, alarm, kind.exe));
        s.*kind.exePathField = value(file, alarm, kind.exePath);
    }
    s.ExtCtrlName = value(file, camera, "ExternalControl").trimmed();
    // Needs the trimmed name from the line above.
    s.ExtCtrlExe = GetExternalControlExe(s.ExtCtrlName);
    return address;
}

}  // namespace app::core
