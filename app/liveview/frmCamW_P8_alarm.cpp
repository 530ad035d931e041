// The JPEG camera window's alarm handler: the motion-standby switch and the
// alarm recording here, the other actions through the alarm kinds' table.
// Only the alarms of the running session's camera act.
// The control keeps its alarm registration in both picture modes, so the
// handler also runs while the MPEG-4 window shows the picture.

#include "app/core/connect_wait.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/liveview/alarm_reaction.h"
#include "app/liveview/frmCamW_P8.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/frm_Main_ControlSmall.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>

#include <algorithm>
#include <array>

namespace app::liveview {

namespace {

constexpr int kMinuteMs = 60000;

// An address text read as the camera control reads the address it connects
// to: each run of digits is a number (capped, so that it cannot overflow),
// any other character moves on to the next number, the fourth such
// character ends the reading.
std::array<long, 4> addressNumbers(const QString& text)
{
    constexpr long kNumberCap = 100000;
    std::array<long, 4> numbers{};
    std::size_t index = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            numbers[index] = std::min(numbers[index] * 10 + (c.unicode() - '0'), kNumberCap);
        else if (++index == numbers.size())
            break;
    }
    return numbers;
}

// True when a session runs (a camera connected, or motion standby waiting
// on its camera) and the alarm names its camera. The control also takes
// the alarms of a camera it could not withdraw from; they are no session's.
bool fromSessionCamera(const QString& alarmAddress)
{
    const core::SessionState& s = core::session();
    const bool running = s.Connected || s.StandbyIndex != -1;
    return running && !s.CameraIP.isEmpty() && addressNumbers(alarmAddress) == addressNumbers(s.CameraIP);
}

// Ends motion standby, then opens the standby camera through the active
// camera list: the connect's own alarm registration and the session's
// camera file are the new session's, and standby's ending touches neither.
void switchToStandbyCamera()
{
    core::SessionState& s = core::session();
    const int target = s.StandbyIndex - 1;
    s.StandbyAlarmed = true;
    auto* big = core::forms::loaded<frm_Main_ControlBig>();
    if (big && big->Mn_Standby->isChecked()) {
        big->Mn_Standby_Click();
    } else {
        core::CallLumo1("AlarmDeregister", {});
        s.StandbyIndex = -1;
        s.ConnectedCameraFile.clear();
        s.CameraFilePath.clear();
    }
    QComboBox* list = nullptr;
    if (s.SmallPanel) {
        if (auto* small = core::forms::loaded<frm_Main_ControlSmall>())
            list = small->cmbCam;
    } else if (big) {
        list = big->cmbCam;
    }
    if (list && target >= 0 && target < list->count()) {
        // A list already on that camera would not see a change: it leaves
        // it first, so that the choice connects.
        if (list->currentIndex() == target || s.CamListIndex == target)
            list->setCurrentIndex(-1);
        list->setCurrentIndex(target);
    }
    s.StandbyAlarmed = false;
}

}  // namespace

void frmCamW_P8::Lumo1_Alarm(const QString& IPAddress, int AlarmType)
{
    if (!fromSessionCamera(IPAddress))
        return;
    core::SessionState& s = core::session();
    // Alarms that come in while the switch connects the standby camera
    // belong to the old state: they are passed over.
    if (s.StandbyAlarmed)
        return;
    if (s.StandbyIndex != -1 && AlarmType != kMotionAlarm)
        return;
    const AlarmKind* kind = alarmKindOf(AlarmType);
    if (!kind)
        return;
    QPointer<frmCamW_P8> self(this);
    if (AlarmType == kMotionAlarm) {
        if (s.StandbyListOpen)
            return;
        if (s.StandbyIndex != -1)
            switchToStandbyCamera();
    }
    s.LastAlarmType = kind->lastType;
    // A connect that failed during the switch unloaded this window: no
    // recording then, the other actions still run.
    if (kind->rec && alarmKeyOn(s.*kind->rec) && self && !unloaded_)
        startAlarmRecording(s.*kind->recType == 1);
    runAlarmActions(*kind);
}

void frmCamW_P8::startAlarmRecording(bool stopAfterMinutes)
{
    core::SessionState& s = core::session();
    Timer1.setInterval(0);
    if (stopAfterMinutes) {
        s.AlarmRecMinutes = 0;
        Timer1.setInterval(kMinuteMs);
    }
    // Restarting the timer starts its minute afresh.
    QPointer<frmCamW_P8> self(this);
    Timer1.setEnabled(false);
    core::processEvents();
    if (!self)
        return;
    Timer1.setEnabled(true);
    s.MouseButton = 1;
    if (s.LocalRecState == 0)
        if (auto* big = core::forms::loaded<frm_Main_ControlBig>())
            big->imgButton_RecStart_Click();
}

}  // namespace app::liveview
