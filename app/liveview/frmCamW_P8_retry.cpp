// The JPEG camera window's timers: the stream retry, which acts on the end
// code of an ended picture stream (restart, password, give up), and the
// alarm-recording stop timer.

#include "app/core/camera_passwords.h"
#include "app/core/connect_wait.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/liveview/camera_window_closing.h"
#include "app/liveview/frmCamW_P8.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/steering.h"

#include <QMetaObject>
#include <QPointer>

#include <limits>

namespace app::liveview {

namespace {

constexpr std::int16_t kAccepted = 0;
constexpr std::int16_t kRefused = 2;
constexpr std::int16_t kFailed = 5;

}  // namespace

void frmCamW_P8::tmrCheck_Timer()
{
    core::SessionState& s = core::session();
    if (s.RetryCount < std::numeric_limits<std::int32_t>::max())
        ++s.RetryCount;
    if (s.RetryCount >= kRetryGiveUpTick) {
        giveUp();
        return;
    }
    const RetryStep step = retryStepFor(m_LastEndCode, s.CameraType);
    switch (step.action) {
    case RetryAction::Restart:
        restartStream();
        break;
    case RetryAction::PasswordSteps:
        passwordSteps();
        break;
    case RetryAction::RejectThenGiveUp:
        // The timer stops before the prompt, so no tick prompts behind it.
        tmrCheck.setEnabled(false);
        core::ShowMessage(step.message);
        giveUp();
        break;
    case RetryAction::GiveUp:
        giveUp();
        break;
    case RetryAction::Wait:
        break;
    }
}

void frmCamW_P8::restartStream()
{
    core::SessionState& s = core::session();
    s.Result = Lumo1->call("StartDownloading", {});
    if (s.Result != kAccepted)
        return;  // the next tick tries again
    tmrCheck.setEnabled(false);
    core::processEvents();
}

void frmCamW_P8::passwordSteps()
{
    core::SessionState& s = core::session();
    // No tick may come while the prompts are up; a step that ends with the
    // timer running turns it on again.
    tmrCheck.setEnabled(false);
    core::ShowMessage(207);
    s.PasswordRetry = false;
    QPointer<frmCamW_P8> self(this);
    for (;;) {
        const std::int16_t stored = core::checkPasswordOnCamera(1, core::storedPassword());
        s.Result = stored;
        if (stored != kRefused && stored != kFailed) {
            if (stored == kAccepted) {
                // The stored password is good: the stream comes back, as on
                // every other successful way out of the retry.
                s.Result = Lumo1->call("StartDownloading", {});
                core::processEvents();
                return;
            }
            tmrCheck.setEnabled(true);
            return;
        }
        std::int32_t code = core::kPasswordRefused;
        if (core::PromptControlPortPassword(code)) {
            if (!self)
                return;
            s.Result = core::checkPasswordOnCamera(1, s.PasswordLevel1);
            if (s.Result != kAccepted)
                continue;
            // The accepted password goes to the control before the stream
            // starts, so the restart itself is sent with it.
            core::storePassword(s.PasswordLevel1);
            s.PasswordRetry = false;
            Lumo1->put("Password", core::controlPasswordText(s.PasswordLevel1));
            s.Result = Lumo1->call("StartDownloading", {});
            core::processEvents();
            return;
        }
        if (!self)
            return;
        if (s.PasswordEntered)
            continue;
        // The user gave up: the session ends and the window goes.
        core::CloseCameraSession(core::kCloseOrdinary);
        core::forms::unload(QLatin1String(liveWindowName()));
        s.ConnectCancel = true;
        giveUp();
        return;
    }
}

void frmCamW_P8::giveUp()
{
    giveUpStream(tmrCheck);
}

void frmCamW_P8::Timer1_Timer()
{
    core::SessionState& s = core::session();
    // The count stops at its largest value instead of wrapping round.
    if (s.AlarmRecMinutes < std::numeric_limits<std::int16_t>::max())
        ++s.AlarmRecMinutes;
    if (s.LocalRecState != 1) {
        // Its recording has stopped: so does the timer.
        Timer1.setEnabled(false);
        return;
    }
    if (s.AlarmRecMinutes < s.RecStopMinute)
        return;
    core::SetMainStatus(core::kStatusConnectedIdle);
    Timer1.setEnabled(false);
    s.MouseButton = 1;
    if (auto* big = core::forms::loaded<frm_Main_ControlBig>())
        big->imgButton_RecStop_Click();
}

}  // namespace app::liveview
