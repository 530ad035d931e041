/*
 * Dispatches text lines to camera and window actions, using the textChanged signal of line edits
 * as a synchronous call. State reports update the shared session first and are then redrawn from
 * it, so a limit report can reuse the last pulse counts. Commands close, reopen or relabel the
 * session and move a finished recording to its folder. Qt signals only a text that differs from
 * the present one, so handlers empty their box to let the same line arrive twice; that clearing
 * re-enters the handler, which returns at once on an empty text.
 */
#include "app/workforms/frmHide_MsgBox.h"

#include "app/core/password_check.h"
#include "app/core/window_calls.h"
#include "app/core/camera_bound_forms.h"
#include "app/core/connection_display.h"
#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/workforms/frmWork_Password.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/open_camera_file.h"
#include "app/core/recording_session.h"
#include "app/core/rounding.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/text_helpers.h"
#include "app/core/time_stamp_settings.h"
#include "app/core/ui_text.h"
#include "platform/presenter/presenter.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>

#include <cmath>

namespace app::workforms {

using namespace app::core;

namespace {

constexpr std::int32_t kFailedReport = 32768;

// The leading number of the text behind the first `mark`, rounded (halves to
// even); 0 without a mark or a number.
std::int32_t numberAfter(const QString& text, QChar mark)
{
    const qsizetype at = text.indexOf(mark);
    if (at < 0)
        return 0;
    // For "MPOS 100,-200" the blank gives 100 and the comma -200. At most 256 characters behind
    // the mark are read, and a value that cannot be rounded to 32 bits counts as 0.
    const double value = settings::leadingNumber(text.mid(at + 1, 256));
    return settings::roundToInt32(value).value_or(0);
}

std::int32_t clampTo(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

QLabel* positionLabel(const char* form)
{
    return formControl<QLabel>(form, "lblCamCurrentPos");
}

// The large window's current-position label changed: the position-table
// editor, while open, shows the same text, and the session keeps it.
void showPositionOnBigPanel(const QString& text)
{
    // Without the large window nothing is stored either: the editor and CurrentPosText keep their
    // former text.
    QLabel* label = positionLabel(kBigPanel);
    if (!label)
        return;
    label->setText(text);
    if (session().PosTblOpen)
        if (QLabel* editor = formControl<QLabel>("frmSet_PosTbl", "lblCamCurrentPos"))
            editor->setText(text);
    session().CurrentPosText = text;
}

void setStatusText(const QString& text)
{
    // Just one of the two windows gets the text, chosen by SmallPanel; if that one is not loaded,
    // the text is dropped.
    if (session().SmallPanel) {
        if (QWidget* small = forms::loaded(kSmallPanel))
            small->setProperty("ConnectStatus", text);
    } else if (auto* label = formControl<QLabel>(kBigPanel, "lblCamStatus")) {
        label->setText(text);
    }
}

// A recording still running when the session ends is handed over: moved
// from where it is recorded into the default recording folder.
void handOverRecording()
{
    const SessionState& s = session();
    // Only the file name is carried over: "/a/x.avi" with the default folder "/b" goes to
    // "/b/x.avi".
    const QString name = NameAfterLastSlash(s.RecordingFile);
    CheckRecordedFilePair(s.RecordingFile, s.DefaultRecFolder + QLatin1Char('/') + name);
}

}  // namespace

frmHide_MsgBox::frmHide_MsgBox() : Timer1(this, QStringLiteral("Timer1"), false, 0)
{
    setObjectName(QStringLiteral("frmHide_MsgBox"));
    auto box = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    txtParamCtrl = box("txtParamCtrl");
    txtRecvEvent = box("txtRecvEvent");
    txtConfigWnd = box("txtConfigWnd");
    txtEndWnd = box("txtEndWnd");
    txtErrorCtrl = box("txtErrorCtrl");
    Text1 = box("Text1");
    Text2 = box("Text2");
    TestCamInfo = new QPlainTextEdit(this);
    TestCamInfo->setObjectName(QStringLiteral("TestCamInfo"));
    btnAlarm = new QPushButton(this);
    btnAlarm->setObjectName(QStringLiteral("btnAlarm"));
    int y = 0;
    // Eight rows of 28 pixels bring y to 224; the information list then takes 200 and the window
    // becomes 428 high.
    for (QWidget* w : std::initializer_list<QWidget*>{txtParamCtrl, txtRecvEvent, txtConfigWnd, txtEndWnd,
                                                      txtErrorCtrl, Text1, Text2, btnAlarm}) {
        w->setGeometry(4, y, 300, 24);
        y += 28;
    }
    TestCamInfo->setGeometry(4, y, 300, 200);
    resize(308, y + 204);
    connect(txtParamCtrl, &QLineEdit::textChanged, this, [this] { txtParamCtrl_Change(); });
    connect(txtRecvEvent, &QLineEdit::textChanged, this, [this] { txtRecvEvent_Change(); });
    connect(txtConfigWnd, &QLineEdit::textChanged, this, [this] { txtConfigWnd_Change(); });
    // QLineEdit has no double-click signal, so the event is caught by a filter.
    txtParamCtrl->installEventFilter(this);
    Form_Load();
}

void frmHide_MsgBox::Form_Load()
{
    hide();
}

bool frmHide_MsgBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtParamCtrl && event->type() == QEvent::MouseButtonDblClick)
        txtParamCtrl_DblClick();
    // The double-click is passed on as well, so the edit still does its own handling of it.
    return QWidget::eventFilter(watched, event);
}

void frmHide_MsgBox::clearCameraWindows()
{
    // This fires txtConfigWnd_Change with an empty text, which it ignores, so TestCamInfo keeps
    // its last listing. Once the box is empty, an information text equal to the previous one is
    // handled again.
    txtConfigWnd->clear();
    txtEndWnd->clear();
}

void frmHide_MsgBox::txtParamCtrl_DblClick()
{
    // Takes the same path as a posted command: the whole mode change runs inside this call.
    txtRecvEvent->setText(QStringLiteral("RECV_MODE_CHANGE"));
}

void frmHide_MsgBox::txtParamCtrl_Change()
{
    SessionState& s = session();
    const QString text = txtParamCtrl->text();
    if (text.isEmpty())
        return;
    const std::int32_t n = numberAfter(text, QLatin1Char(' '));
    const std::int32_t m = numberAfter(text, QLatin1Char(','));
    // The key includes its blank, so "GREV1" matches no branch and is simply cleared away.
    const QString key = text.left(5);
    bool keep = false;
    if (key == QLatin1String("SIZE ")) {
        SaveTimeStampSettings();
    } else if (key == QLatin1String("MPOS ")) {
        // For these types the report is left unread in the box; as the text stays, an identical
        // report after it raises no signal.
        if (s.CameraType == 1 || s.CameraType == 11 || s.CameraType == 20)
            keep = true;
        else
            positionLine(n, m);
    } else if (key == QLatin1String("ZOOM ")) {
        if (s.CameraType != 3 && s.CameraType != 13)
            keep = true;
        else
            zoomLine(n);
    } else if (key == QLatin1String("GREV ")) {
        // Only the flag is stored here; the displays follow at the next position or limit report.
        s.UpsideDown = n != 0;
    } else if (key == QLatin1String("PLIM ")) {
        s.PanAtLimit = n;
        redrawPosition();
    } else if (key == QLatin1String("TLIM ")) {
        s.TiltAtLimit = n;
        redrawPosition();
    }
    // "QLEV ", "MMOV " and unknown keys: accepted, nothing to do.
    if (!keep)
        txtParamCtrl->clear();
}

void frmHide_MsgBox::positionLine(std::int32_t pan, std::int32_t tilt)
{
    SessionState& s = session();
    // Either sign of the marker counts. The message replaces the update, so the last good pulse
    // counts stay in the session.
    if (std::abs(pan) == kFailedReport || std::abs(tilt) == kFailedReport) {
        platform::presenter::messageBox(nullptr, GetLangText(QStringLiteral("msg"), QStringLiteral("64")),
                                        GetLangText(QStringLiteral("ControlW"), QStringLiteral("1")),
                                        platform::presenter::Buttons::Ok, platform::presenter::Icon::Critical);
        return;
    }
    s.PanPulses = pan;
    s.TiltPulses = tilt;
    redrawPosition();
}

// Converts the stored pulses to whole degrees, fits them to the display range, and writes both the
// session position and the labels. Upright, pan is shown negated; upside down, tilt is. With 300
// pan pulses at 0.1 degree, p is 30: the display shows -30 upright and 30 upside down.
void frmHide_MsgBox::redrawPosition()
{
    SessionState& s = session();
    const std::int32_t p = roundHalfEven(s.PanPulses * s.PulseToDegree);
    const std::int32_t t = roundHalfEven(s.TiltPulses * s.PulseToDegree);
    std::int32_t panShown = s.UpsideDown ? p : -p;
    std::int32_t tiltShown = s.UpsideDown ? -t : t;
    // At a limit the display snaps to the end of the range on its side, zero counting as the
    // maximum side; otherwise it is clamped between the ends.
    if (s.PanAtLimit == 1)
        panShown = panShown < 0 ? s.PanShowMin : s.PanShowMax;
    else
        panShown = clampTo(panShown, s.PanShowMin, s.PanShowMax);
    if (!s.UpsideDown) {
        if (s.TiltAtLimit == 1)
            tiltShown = tiltShown >= -35 ? s.TiltShowMax : s.TiltShowMin;
        else
            tiltShown = clampTo(tiltShown, s.TiltShowMin, s.TiltShowMax);
    } else {
        // Upside down the range is negated and its ends change places: a range of -90 to 10
        // becomes -10 to 90. clampTo needs the lower end first, hence -TiltShowMax before
        // -TiltShowMin.
        if (s.TiltAtLimit == 1)
            tiltShown = tiltShown < 35 ? -s.TiltShowMax : -s.TiltShowMin;
        else
            tiltShown = clampTo(tiltShown, -s.TiltShowMax, -s.TiltShowMin);
    }
    // The display's sign change is undone here, so the session holds the same direction in both
    // orientations: p = 30 within the range gives PanPos 30 either way. The values are taken after
    // clamping, so they never leave the shown range.
    s.PanPos = static_cast<std::int16_t>(s.UpsideDown ? panShown : -panShown);
    s.TiltPos = static_cast<std::int16_t>(s.UpsideDown ? -tiltShown : tiltShown);

    const QString pan = QString::number(panShown);
    const QString tilt = QString::number(tiltShown);
    QString line;
    if (s.CameraType >= 3) {
        QString zoom;
        // A position report carries no zoom, so the figure is picked out of the label about to be
        // overwritten: in "PAN 10/ TILT 5/ Zoom 40" the first m from index 7 on ends "Zoom",
        // leaving "40". Without such a letter the zoom stays blank.
        if (QLabel* label = positionLabel(kBigPanel)) {
            const QString current = label->text();
            if (!current.endsWith(QLatin1Char('M'))) {
                const qsizetype at = current.indexOf(QRegularExpression(QStringLiteral("[Mm]")), 7);
                if (at >= 0)
                    zoom = current.mid(at + 1).trimmed();
            }
        }
        line = QStringLiteral("PAN ") + pan + QStringLiteral("/ TILT ") + tilt + QStringLiteral("/ Zoom ") + zoom;
    } else if (GetLangText(QStringLiteral("frmSplash"), QStringLiteral("1")) == QLatin1String("logoEng")) {
        // Types below 3 get no zoom part. The language is recognised by its splash entry:
        // "logoEng" has the unit written out, others get the degree sign.
        line = QStringLiteral("PAN ") + pan + QStringLiteral(" / TILT ") + tilt + QStringLiteral(" (deg.)");
    } else {
        line = QStringLiteral("PAN ") + pan + QChar(0x00B0) + QStringLiteral("/ TILT ") + tilt + QChar(0x00B0);
    }
    showPositionOnBigPanel(line);
    if (s.SmallPanel)
        if (QLabel* label = positionLabel(kSmallPanel))
            label->setText(line);
}

void frmHide_MsgBox::zoomLine(std::int32_t zoom)
{
    SessionState& s = session();
    // Raised until the end of the method, because setValue and setText run the controls' change
    // handlers inside the call; they can see from it that the change came from a report.
    s.ZoomReported = true;
    const QString current = positionLabel(kBigPanel) ? positionLabel(kBigPanel)->text() : QString();
    // Starting at 10 skips the slash behind the pan: "PAN 10/ TILT 5/ Zoom 40" has slashes at 6
    // and 14, so the base is "PAN 10/ TILT 5". With no later slash the whole text is kept and the
    // zoom is appended.
    const qsizetype slash = current.indexOf(QLatin1Char('/'), 10);
    const QString base = slash < 0 ? current : current.left(slash);
    const std::int32_t z = zoom < 0 ? 0 : zoom;
    const QString zoomText = QString::number(z);
    if (s.SmallPanel) {
        if (QLabel* label = positionLabel(kSmallPanel))
            label->setText(base + QStringLiteral("/ Zoom ") + zoomText);
        if (auto* box = formControl<QLineEdit>(kSmallPanel, "txtZoom"))
            box->setText(zoomText);
    } else {
        showPositionOnBigPanel(base + QStringLiteral("/ Zoom ") + zoomText);
        auto* ramp = formControl<FormTimer>(kBigPanel, "Timer1");
        // The sliders are left alone while the large window's Timer1 runs or when the value is
        // already known. ZoomPos is set before the slider, so a handler started by setValue
        // already reads the new value.
        if (z != s.ZoomPos && !(ramp && ramp->running())) {
            s.ZoomPos = static_cast<std::int16_t>(z);
            if (auto* slider = formControl<QSlider>(kBigPanel, "VScrollZoom"))
                slider->setValue(z);
            if (s.PosTblOpen)
                if (auto* slider = formControl<QSlider>("frmSet_PosTbl", "VScrollZoom"))
                    slider->setValue(z);
        }
    }
    // With the small panel this is the only place here that stores the zoom, and it is skipped
    // while a zoom button is held.
    if (s.ZoomButtonHeld == 0)
        s.ZoomPos = static_cast<std::int16_t>(z);
    s.ZoomReported = false;
}

void frmHide_MsgBox::txtRecvEvent_Change()
{
    SessionState& s = session();
    const QString command = txtRecvEvent->text();
    if (command.isEmpty())
        return;
    // Emptied before the command is carried out, so a command posted while a message or dialog is
    // open is not wiped out afterwards.
    txtRecvEvent->clear();
    if (command == QLatin1String("RECV_PASWORD")) {
        // The flag answers one request only: it is used up here, and the next request asks again.
        if (s.PasswordEntered) {
            s.PasswordEntered = false;
            return;
        }
        ShowMessage(207);
        if (!core::showPasswordDialog(QStringLiteral("frmWork_Password_Live")))
            CloseCameraSession(kCloseOrdinary);
    } else if (command == QLatin1String("RECV_REC_START")) {
        if (s.Connected)
            setStatusText(GetLangText(QStringLiteral("PLAYSTATUS_A"), QStringLiteral("2")));
        if (auto* lamp = formControl<FormTimer>(kBigPanel, "tmrRecLamp"))
            lamp->setInterval(500);
        s.RecRestartPending = false;
        s.Recording = true;
    } else if (command == QLatin1String("RECV_REC_END")) {
        // Read before it is reset below: message 307 appears only if a restart was pending.
        if (s.RecRestartPending)
            ShowMessage(307);
        handOverRecording();
        s.Recording = false;
        s.RecRestartPending = false;
        if (s.Connected)
            setStatusText(GetLangText(QStringLiteral("PLAYSTATUS_A"), QStringLiteral("1")));
        SetMainStatus(s.Connected ? kStatusConnectedIdle : kStatusNotConnected);
        if (auto* lamp = formControl<FormTimer>(kBigPanel, "tmrRecLamp"))
            lamp->setInterval(0);
        if (!s.SmallPanel)
            if (auto* big = callsOf<MainControlWindowCalls>(forms::loaded(kBigPanel)))
                big->LoadImage_ControlB(1065, 0);
    } else if (command == QLatin1String("RECV_REOPEN")) {
        CloseCameraSession(kCloseBeforeReopen);
        // s refers to the live session, so Recording is tested as CloseCameraSession left it. If
        // that call came to reset the flag, the hand-over would be skipped. With a restart pending
        // the file is not moved here.
        if (s.Recording && !s.RecRestartPending)
            handOverRecording();
        OpenCameraFile(s.ReopenFile, 1);
        if (s.FrameSizeBusy)
            if (QWidget* dialog = forms::loaded(QStringLiteral("frmSet_FrameSize_MpegCam"))) {
                // Options 0 and 1 become available and option 2 is disabled, before the dialog as
                // a whole is enabled again.
                for (int i = 0; i < 3; ++i)
                    if (auto* option = formControl<QWidget>(dialog, "optCaptSize", i))
                        option->setEnabled(i != 2);
                dialog->setEnabled(true);
            }
    } else if (command == QLatin1String("RECV_MODE_CHANGE")) {
        // The command has already been cleared, so while a player is open it is dropped, not
        // postponed.
        if (s.JpegPlayerOpen || s.MpegPlayerOpen)
            return;
        CloseCameraSession(kCloseBeforeModeSwitch);
        if (s.Recording && !s.RecRestartPending)
            handOverRecording();
        // Asked after the session has been closed, so refusing does not bring the old connection
        // back.
        if (ShowMessage(223) == kAnswerOk) {
            if (auto* record = formControl<QWidget>(kBigPanel, "imgButton_RecStart"))
                record->setEnabled(true);
            OpenCameraFile(s.ReopenFile, 2);
        } else {
            // The camera is not connected again: its session has ended.
            unloadCameraBoundForms();
            RefreshConnectionUI();
        }
    }
}

void frmHide_MsgBox::txtConfigWnd_Change()
{
    const QString text = txtConfigWnd->text();
    // Ten separators guarantee eleven fields, one for each label below; a shorter text changes
    // nothing, and fields beyond the eleventh are not listed.
    if (text.count(QLatin1Char('$')) < 10)
        return;
    SessionState& s = session();
    s.ZoomReported = true;
    GetInfo(text);
    // The fields in the order of the labels.
    const QStringList fields = text.split(QLatin1Char('$'));
    // Labels and fields are paired by index alone, so both must keep the same order and the loop
    // count must match.
    static const char* const kLabels[] = {"KIND = ", "PICT = ", "REVD = ", "SIZE = ",    "FACT = ", "RATE = ",
                                          "PAN  = ", "TILT = ", "PANING = ", "TILTING = ", "ZOOM = "};
    QStringList lines;
    for (int i = 0; i < 11; ++i)
        lines << QLatin1String(kLabels[i]) + fields.value(i);
    TestCamInfo->setPlainText(lines.join(QStringLiteral("\r\n")));
    s.ZoomReported = false;
}

void frmHide_MsgBox::GetInfo(const QString&) {}

// Looks for the first occurrence: in "PAN=10$TILT=5" the key "PAN=" gives "10", and "TILT=" gives
// "5" because no "$" follows. A key that also ends a longer, earlier name would match there.
QString frmHide_MsgBox::GetCamParam(const QString& text, const QString& key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype end = text.indexOf(QLatin1Char('$'), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

void postToMailbox(const char* box, const QString& line)
{
    auto* mailbox = forms::get<frmHide_MsgBox>(QStringLiteral("frmHide_MsgBox"));
    if (!mailbox)
        return;
    // The box is found by the object name given in the constructor, and an unknown name is
    // ignored. TestCamInfo cannot be reached this way, as it is not a QLineEdit.
    if (auto* edit = mailbox->findChild<QLineEdit*>(QLatin1String(box)))
        edit->setText(line);
}

}  // namespace app::workforms
