/*
 * Starts and stops local recording through the hosted control of the current image mode, and moves
 * a finished recording to its destination. StartRecording and StopRecording share the session's
 * Result, Recording and LocalRecState with the rest of the program. CheckRecordedFilePair uses
 * none of these; it works from the two paths alone and reports problems by numbered messages.
 */
#include "app/core/recording_session.h"

#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/recorded_file_move.h"
#include "app/core/session_state.h"
#include "app/core/ui_text.h"

#include <QLabel>
#include <QMetaObject>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace app::core {

namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kNoAnswer = 1;
constexpr std::int16_t kLocalFailure = 4;

HostedControl* recordingControl()
{
    // The result can be null, so both callers test it before the call.
    return session().MpegMode == 0 ? Lumo1() : Quimbrel1();
}

void showRecordingStatus()
{
    const QString text = GetLangText(QStringLiteral("PLAYSTATUS_A"), QStringLiteral("2"));
    if (!session().SmallPanel) {
        if (auto* label = formControl<QLabel>(kBigPanel, "lblCamStatus"))
            label->setText(text);
    } else if (QWidget* small = forms::loaded(kSmallPanel)) {
        small->setProperty("ConnectStatus", text);
    }
}

}  // namespace

std::int16_t StartRecording()
{
    SessionState& s = session();
    HostedControl* control = recordingControl();
    s.Result = control ? control->call("StartRec", {platform::automation::Variant(s.RecFolder.toStdString())})
                       : kCallFailed;
    if (s.Result == 0) {
        // Only a recording that really started counts as running.
        s.Recording = true;
        s.LocalRecState = 1;
        showRecordingStatus();
        SetMainStatus(kStatusRecording);
        return 0;
    }
    // Status 1 gives message 304, status 4 gives 307, and any other failure gives 320.
    const int message = s.Result == kNoAnswer ? 304 : s.Result == kLocalFailure ? 307 : 320;
    // Result now holds the answer of the message box; the status of StartRec is gone after this
    // line.
    s.Result = static_cast<std::int16_t>(ShowMessage(message));
    SetMainStatus(kStatusConnectedIdle);
    return 0;
}

std::int16_t StopRecording()
{
    SessionState& s = session();
    // Without a control Result keeps its earlier value, but the recording flags below are cleared
    // all the same.
    if (HostedControl* control = recordingControl())
        s.Result = control->call("StopRec", {});
    s.Recording = false;
    s.LocalRecState = 0;
    if (!s.SmallPanel)
        if (auto* lamp = formControl<FormTimer>(kBigPanel, "tmrRecLamp"))
            lamp->setInterval(0);
    return -1;
}

void CheckRecordedFilePair(const QString& source, const QString& destination)
{
    // No recording name was handed over: nothing to move, nothing to say.
    if (source.isEmpty())
        return;
    const fs::path from = source.toStdString();
    const fs::path to = destination.toStdString();
    std::error_code error;
    // A folder or a zero-byte file gives size 0. When file_size itself fails it returns a huge
    // number, so the error has to be tested as well as the size.
    const auto size = fs::is_regular_file(from, error) ? fs::file_size(from, error) : 0;
    if (error || size == 0) {
        ShowMessage(306);
        return;
    }
    const QString notice = QStringLiteral("frmWork_FileMoveMsg");
    // Asked before the move, because afterwards the source is gone and the answer would be false.
    const bool noticeShown = onDifferentFileSystems(from, to);
    if (noticeShown)
        if (QWidget* form = forms::get(notice)) {
            form->show();
            // The move blocks the event loop, so the notice is painted at once; with show() alone
            // it could stay blank until the move is over.
            form->repaint();
        }
    if (moveRecordedPair(from, to) != PairMove::Moved)
        ShowMessage(302);
    if (noticeShown)
        forms::unload(notice);
}

}  // namespace app::core
