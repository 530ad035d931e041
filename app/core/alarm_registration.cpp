/*
 * Keeps the session flag and the menu's check mark in step, and writes the camera file only when a
 * registration is recorded, not when it is cleared.
 */
#include "app/core/alarm_registration.h"

#include "app/core/camera_file.h"
#include "app/core/form_controls.h"
#include "app/core/session_state.h"

#include <QAction>
#include <QWidget>

namespace app::core {

namespace {

void markItem(bool checked)
{
    // Without the item only the mark is skipped; the callers set the flag before this.
    if (auto* item = formControl<QAction>(kBigPanel, "Mn_AlarmReg"))
        item->setChecked(checked);
}

}  // namespace

void RecordAlarmRegistration(std::uint8_t registered)
{
    SessionState& s = session();
    s.AlarmRegist = registered;
    markItem(registered != 0);
    camera_file::writeValue(s.CameraFilePath.toStdString(), camera_file::kAlarmSection, "Regist",
                            QString::number(registered));
}

void ClearAlarmRegistration()
{
    session().AlarmRegist = 0;
    markItem(false);
}

}  // namespace app::core
