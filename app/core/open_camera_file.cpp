/*
 * Opens a camera: reads its file, identifies it, checks the password, reads its state, registers
 * alarms and starts the picture. OpenCameraFile builds a Connect object and runs it once; the
 * steps run in a fixed order and share the global session, where later steps find what earlier
 * ones stored. A step that cannot go on returns a Leave reason, which travels up through connect
 * to run, and leaveThrough then closes the session. A step that succeeds returns nullopt. Operator
 * connects show a notice and stop at checkpoints once Cancel is set; quiet ones pass them.
 */
#include "app/core/window_calls.h"
#include "app/core/open_camera_file.h"

#include "app/core/alarm_registration.h"
#include "app/core/camera_bound_forms.h"
#include "app/core/camera_file.h"
#include "app/core/camera_passwords.h"
#include "app/core/camera_session_file.h"
#include "app/core/connect_wait.h"
#include "app/core/connection_display.h"
#include "app/core/control_panel_state.h"
#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/main_status.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/time_stamp_settings.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/core/wire_text.h"
#include "platform/presenter/presenter.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QSlider>
#include <QWidget>

namespace app::core {

namespace {

using namespace std::chrono_literals;
using platform::automation::Variant;

const QString kJpegWindow = QStringLiteral("frmCamW_P8");
const QString kMpegWindow = QStringLiteral("frmCamW_Mpeg4");
const QString kNotice = QStringLiteral("frmWork_ConnectMsg");

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kNoAnswer = 1;
constexpr std::int16_t kRefused = 2;
// The one StartStreaming failure with a message of its own, 325, in place of the general 216.
constexpr std::int16_t kServerBusy = -503;
// A camera that does not answer is asked at most this many times, 500 ms
// apart (the identification and the password check alike).
constexpr int kMaxAsks = 8;
constexpr auto kAskInterval = 500ms;
constexpr auto kMinFirstPictureWait = 10s;
constexpr int kFirstPictureTimeouts = 20;

// Why a connect ends early. Cancel closes the session without a message from leaveThrough; the
// other three close it as a failed connect and differ only in the message shown.
enum class Leave { Cancel, Failure, RefusedStream, UnreadableFile };

// Gives the window of the panel in use without loading it, so the result may be null.
QWidget* activeMainWindow()
{
    return forms::loaded(session().SmallPanel ? kSmallPanel : kBigPanel);
}

QComboBox* activeCameraList()
{
    QWidget* window = activeMainWindow();
    return formControl<QComboBox>(window, "cmbCam");
}

// Where the rounding yields no value the result is 0, so an unusable timeout text does not stop
// the connect.
std::int32_t decimal(const QString& text)
{
    return settings::roundToInt32(settings::leadingNumber(text)).value_or(0);
}

// One connect attempt. It keeps only its two arguments for itself; everything it learns goes into
// the session by reference and so outlasts it.
class Connect {
public:
    Connect(const QString& reopenName, int quiet) : reopen_(reopenName), quiet_(quiet), s_(session()) {}

    // A refusal by playersClosed ends the run before the guard is set. Past that point each way
    // out lowers CamComboGuard again, in startPicture or in leaveThrough.
    void run()
    {
        if (!playersClosed())
            return;
        // A camera chosen by the operator starts a new session: no settings
        // window of the previous one stays.
        if (interactive())
            unloadCameraBoundForms();
        s_.CamComboGuard = true;
        // A Cancel of an earlier connect does not reach this one (a quiet
        // connect shows no notice that would clear it).
        s_.ConnectCancel = false;
        if (const std::optional<Leave> leave = connect())
            leaveThrough(*leave);
        // A reconnect keeps the windows of the camera it brought back.
        unloadFormsOfOtherCameras();
    }

private:
    // Any quiet value but 0 makes checkpoint report no cancel and keeps the notice from being
    // shown.
    bool interactive() const { return quiet_ == 0; }

    // Non-quiet: handle waiting events, then look at Cancel. True: cancelled.
    bool checkpoint()
    {
        if (!interactive())
            return false;
        // Events are handled before the flag is read, since the click on Cancel may still be
        // waiting in the queue.
        processEvents();
        return s_.ConnectCancel;
    }

    // The connecting notice's progress +10, loading the notice (hidden) when
    // it is not loaded.
    static void advanceNotice()
    {
        if (auto* notice = callsOf<ConnectNoticeCalls>(forms::get(kNotice)))
            notice->advanceConnectProgress();
    }

    // Checkpoint and progress +10, the connect's usual step end.
    bool stepDone()
    {
        // A cancelled connect returns before advanceNotice, which could load the notice anew.
        if (checkpoint())
            return true;
        advanceNotice();
        return false;
    }

    HostedControl* lumo() { return Lumo1(); }

    // The result is also left in the session's Result, which identify reads after its call. args
    // is taken by reference because the control writes its answers back into it. Without a control
    // the result is kCallFailed.
    std::int16_t call(const char* name, std::vector<Variant>& args)
    {
        HostedControl* control = lumo();
        s_.Result = control ? control->call(name, args) : kCallFailed;
        return s_.Result;
    }

    // True when no playback is open or the operator agreed to close it. Message 101 is an
    // OK/Cancel question, and any answer but Cancel unloads the player's form.
    bool playersClosed()
    {
        if (!s_.JpegPlayerOpen && !s_.MpegPlayerOpen)
            return true;
        if (ShowMessage(101) == kAnswerCancel) {
            QWidget* big = forms::loaded(kBigPanel);
            QWidget* small = forms::loaded(kSmallPanel);
            QWidget* list = nullptr;
            // After a Cancel the list that is both visible and in use loses its selection, because
            // the camera chosen there was not opened.
            if (big && big->isVisible() && !s_.SmallPanel)
                list = big;
            else if (small && small->isVisible() && s_.SmallPanel)
                list = small;
            if (auto* cameras = formControl<QComboBox>(list, "cmbCam"))
                cameras->setCurrentIndex(-1);
            return false;
        }
        forms::unload(s_.JpegPlayerOpen ? QStringLiteral("frmWork_Playback_Jpeg") : QStringLiteral("frmWork_Playback_Mpeg"));
        return true;
    }

    // The order matters: the address reaches the control before the first question, the type is
    // written to the camera file only after identification and password check, and the image mode,
    // state and alarm steps all branch on that type.
    std::optional<Leave> connect()
    {
        if (interactive())
            if (QWidget* notice = forms::get(kNotice)) {
                notice->show();
                notice->repaint();
            }
        // MpegMode still describes the previous connection here. chooseImageMode overwrites it
        // later, so the old window has to be unloaded before that.
        if (s_.Connected)
            forms::unload(s_.MpegMode == 0 ? kJpegWindow : kMpegWindow);
        if (interactive()) {
            if (checkpoint())
                return Leave::Cancel;
            if (auto* notice = callsOf<ConnectNoticeCalls>(forms::loaded(kNotice)))
                notice->showConnectProgress(10);
        }
        if (!readFiles())
            return Leave::UnreadableFile;
        SaveTimeStampSettings();
        // This window is loaded for either image mode. Later steps size and title it before
        // startPicture shows it for a JPEG connect.
        if (!forms::get(kJpegWindow))
            return Leave::Failure;
        if (HostedControl* control = lumo())
            control->put("RemoteIPAddress", s_.CameraIP.toStdString());
        chooseCameraNumber();
        // Connection type 1 uses the WAN timeout, held as a number; any other type converts the
        // LAN timeout from its text.
        if (HostedControl* control = lumo())
            control->put("Timeout", s_.ConnectionType.toInt() == 1 ? std::int32_t(s_.TimeoutWAN)
                                                                     : decimal(s_.TimeoutLAN));
        if (const auto leave = identify())
            return leave;
        if (const auto leave = checkPassword())
            return leave;
        // The type is written with at least two digits, so 3 becomes 03.
        camera_file::writeValue(s_.CameraFilePath.toStdString(), camera_file::kCameraSection, "TYPE",
                                QStringLiteral("%1").arg(s_.CameraType, 2, 10, QLatin1Char('0')));
        if (s_.CameraType == 20)
            if (auto* item = formControl<QAction>(kBigPanel, "Mn_ExternalControl"))
                item->setVisible(s_.ExtCtrlCount != 0);
        if (const auto leave = chooseImageMode())
            return leave;
        if (const auto leave = readCameraState())
            return leave;
        if (const auto leave = registerAlarms())
            return leave;
        return startPicture();
    }

    // False when the camera file cannot be read: nothing is written then,
    // neither the settings' last file nor (later) the camera file itself.
    bool readFiles()
    {
        s_.SettingsIni = s_.AppPath / "Lumo.ini";
        const double minute = settings::leadingNumber(
            settings::readValue(s_.SettingsIni, "RecStop", "minute", QStringLiteral("1"), settings::kShortBuffer));
        s_.RecStopMinute = settings::roundToInt16(minute).value_or(1);
        // Writing the value back leaves a plain number in the file: a missing entry becomes 1, and
        // so does one that roundToInt16 turns down.
        settings::writeValue(s_.SettingsIni, "RecStop", "minute", QString::number(s_.RecStopMinute));

        // A file from the command line goes before the list's choice on every connect for as long
        // as CommandLine is filled.
        if (!s_.CommandLine.isEmpty()) {
            s_.CameraFilePath = s_.CommandLine;
        } else {
            const QComboBox* list = activeCameraList();
            const int index = list ? list->currentIndex() : -1;
            // An index outside 0 to kMaxCameraFiles - 1, such as -1 for no selection, gives an
            // empty path instead of reading outside CameraFiles.
            s_.CameraFilePath = index >= 0 && index < kMaxCameraFiles
                ? QString::fromStdString((s_.AppPath / s_.CameraFiles[static_cast<std::size_t>(index)].toStdString()).string())
                : QString();
        }
        if (!camera_file::readable(s_.CameraFilePath.toStdString()))
            return false;
        settings::writeValue(s_.SettingsIni, "app", "lastfile", s_.CameraFilePath);
        s_.ConnectedCameraFile = s_.CameraFilePath;
        s_.CameraIP = readCameraFileIntoSession(s_.CameraFilePath.toStdString(), s_);
        return true;
    }

    // Camera numbers count from 1: list index 0 gives 1, and no selection or no list gives 0.
    void chooseCameraNumber()
    {
        const QComboBox* list = activeCameraList();
        const int index = list ? list->currentIndex() : -1;
        s_.CurrentCamera = static_cast<std::int16_t>(index + 1);
        s_.CameraName = list ? list->currentText() : QString();
    }

    // Asks for type and version up to 8 times. A refusal of the first ask leaves at once and keeps
    // the level-1 password; success or another answer blanks it, and silence to the last ask is a
    // failure. The 7 repeats each wait 500 ms, so the waits add up to at most about 3.5 seconds
    // besides the calls themselves.
    std::optional<Leave> identify()
    {
        // The type and version come back by reference whatever the result
        // (a call that had to open the channel first gives 5 with them).
        auto ask = [&] {
            std::vector<Variant> args{Variant(s_.CameraType), Variant(s_.FirmwareVersion)};
            call("GetVersion", args);
            s_.CameraType = I2Of(args[0]);
            s_.FirmwareVersion = I2Of(args[1]);
            processEvents();
        };
        ask();
        if (s_.Result == kRefused)
            return std::nullopt;  // the password check follows with the level-1 password as it is
        if (s_.Result != kOk) {
            processEvents();
            if (checkpoint())
                return Leave::Cancel;
            // Counting starts at 1 because the first ask has already been made.
            for (int asked = 1; asked < kMaxAsks; ++asked) {
                processEvents();
                // Cancel ends the wait early. In a quiet connect the condition stays false, so the
                // full interval passes.
                waitUntil([this] { return interactive() && s_.ConnectCancel; }, kAskInterval);
                ask();
                // The second test also covers a quiet connect, for which checkpoint is always
                // false.
                if (checkpoint() || s_.ConnectCancel)
                    return Leave::Cancel;
                // Any answer, even an error, ends the asking; only silence is repeated.
                if (s_.Result != kNoAnswer)
                    break;
            }
            if (s_.Result == kNoAnswer)
                return Leave::Failure;
        }
        s_.PasswordLevel1 = blankPassword();
        return std::nullopt;
    }

    // Tries the stored password first and asks the operator only when the camera refuses it. Just
    // two results keep the loop going, silence and refusal; any other one lets the connect
    // continue. Silence is limited to 8 in a row, while refusals are not counted, as each goes
    // through the prompt.
    std::optional<Leave> checkPassword()
    {
        int unanswered = 0;
        for (;;) {
            const QString stored = storedPassword();
            // CameraPasswords is indexed by the camera number, so number 0, meaning no list
            // selection, is passed over.
            if (s_.CurrentCamera >= 1 && s_.CurrentCamera <= kMaxCameraFiles)
                s_.CameraPasswords[static_cast<std::size_t>(s_.CurrentCamera)] = stored;
            s_.Result = checkPasswordOnCamera(1, stored);
            if (s_.Result == kNoAnswer) {
                // Bounded like the identification: then the failure path.
                if (++unanswered >= kMaxAsks)
                    return Leave::Failure;
                waitUntil([this] { return interactive() && s_.ConnectCancel; }, kAskInterval);
                if (checkpoint())
                    return Leave::Cancel;
                continue;
            }
            // An answer restarts the count: seven silences, a refusal and seven more silences do
            // not reach the limit.
            unanswered = 0;
            if (s_.Result != kRefused)
                return std::nullopt;
            std::int32_t code = kPasswordRefused;
            if (!PromptControlPortPassword(code)) {
                // A prompt that returns false with nothing entered ends the connect as a Cancel,
                // even a quiet one. With PasswordEntered set the loop starts over from the stored
                // password.
                if (!s_.PasswordEntered) {
                    forms::unload(kNotice);
                    s_.ConnectCancel = true;
                    return Leave::Cancel;
                }
                continue;
            }
            // The level-1 password is tried on the camera before it is stored, so a refused entry
            // does not replace the stored one here. Any result but kOk goes round the loop again.
            s_.Result = checkPasswordOnCamera(1, s_.PasswordLevel1);
            if (s_.Result == kOk) {
                storePassword(s_.PasswordLevel1);
                s_.PasswordRetry = false;
                if (HostedControl* control = lumo())
                    control->put("Password", controlPasswordText(s_.PasswordLevel1));
                if (checkpoint())
                    return Leave::Cancel;
                return std::nullopt;
            }
        }
    }

    // Only types 11 and 13 have a choice of mode; the others get 0. With TestMode 1 in the
    // settings file the operator picks the mode and the camera is not asked. When GetImageMode
    // fails, MpegMode stays as it was.
    std::optional<Leave> chooseImageMode()
    {
        if (s_.CameraType == 11 || s_.CameraType == 13) {
            s_.TestMode = settings::roundToInt16(settings::leadingNumber(
                                                     settings::readValue(s_.SettingsIni, "Mode", "TestMode", QStringLiteral("0"))))
                              .value_or(0);
            if (s_.TestMode == 1) {
                const auto answer = platform::presenter::messageBox(nullptr, QStringLiteral("MPEG?"),
                                                                    QStringLiteral("TestMode"),
                                                                    platform::presenter::Buttons::YesNo);
                s_.MpegMode = answer == platform::presenter::Button::Yes ? 1 : 0;
            } else {
                std::vector<Variant> args{Variant(s_.MpegMode)};
                if (call("GetImageMode", args) == kOk)
                    s_.MpegMode = I2Of(args[0]);
            }
        } else {
            s_.MpegMode = 0;
        }
        // Type 13 in MPEG mode does not go on. Its message is shown here, and leaving as Cancel
        // keeps leaveThrough from adding a second one.
        if (s_.MpegMode == 1 && s_.CameraType == 13) {
            ShowMessage(315);
            s_.ConnectCancel = true;
            forms::unload(kNotice);
            return Leave::Cancel;
        }
        return std::nullopt;
    }

    // Questions the camera item by item, with stepDone in between to handle events, look for
    // Cancel and move the progress. Only a failed frame size or camera ID fails the connect; a
    // failed zoom, orientation or position call leaves the session's values as they were.
    std::optional<Leave> readCameraState()
    {
        // Cleared before the download starts, so that startPicture waits for a picture of this
        // connect and not for one left from an earlier one.
        s_.NewImageReceived = false;
        if (checkpoint())
            return Leave::Cancel;
        advanceNotice();
        advanceNotice();
        if (stepDone())
            return Leave::Cancel;

        std::vector<Variant> size{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
        if (call("GetFrameSize", size) != kOk)
            return Leave::Failure;
        // The width picks the index: 160 gives 0, 320 gives 1 and 640 gives 2, while another width
        // leaves the old index.
        switch (I2Of(size[0])) {
        case 160: s_.FrameSizeIndex = 0; break;
        case 320: s_.FrameSizeIndex = 1; break;
        case 640: s_.FrameSizeIndex = 2; break;
        default: break;
        }
        // The camera window takes the camera's picture size now; the size
        // reports of the stream are passed over while the connect runs.
        if (auto* window = callsOf<JpegCameraWindowCalls>(forms::loaded(kJpegWindow)))
            window->sizeToPicture(I2Of(size[0]), I2Of(size[1]));
        if (stepDone())
            return Leave::Cancel;
        std::vector<Variant> rate{Variant(std::int16_t(0))};
        call("GetCameraFrameRate", rate);
        // Decides both pan and tilt parts below: for types 1, 11 and 20 neither the step is read
        // from the file nor the motor position asked for.
        const bool hasPad = s_.CameraType != 1 && s_.CameraType != 11 && s_.CameraType != 20;
        if (hasPad) {
            // A step that is not a number of 1 to 300 leaves the step as it was.
            const std::optional<std::int16_t> step = settings::integerText16(
                camera_file::readValue(s_.CameraFilePath.toStdString(), camera_file::kStepSection, "pantil",
                                       settings::kShortBuffer).trimmed());
            if (step && *step >= 1 && *step <= 300)
                s_.PanTiltStep = *step;
            ShowPanTiltStep();
        }
        if (stepDone())
            return Leave::Cancel;
        // The minimum is set before readZoom sets the value, because a QSlider clamps its value to
        // its range.
        if (auto* slider = formControl<QSlider>(kBigPanel, "VScrollZoom"))
            slider->setMinimum(0);
        if (const auto leave = readCameraId())
            return leave;
        readZoom();
        if (stepDone())
            return Leave::Cancel;
        std::vector<Variant> upsideDown{Variant(false)};
        // Any value but 0 counts as true, since an automation True is -1 as a 16-bit number.
        if (call("GetCameraUpsideDown", upsideDown) == kOk)
            s_.UpsideDown = I2Of(upsideDown[0]) != 0;
        if (stepDone())
            return Leave::Cancel;
        if (hasPad) {
            std::vector<Variant> position{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
            // Only a position the camera reported goes to the mailbox.
            if (call("GetMotorPosPulse", position) == kOk)
                if (auto* window = callsOf<JpegCameraWindowCalls>(forms::loaded(kJpegWindow)))
                    window->Lumo1_ChangePanTilt(I2Of(position[0]), I2Of(position[1]));
        }
        if (stepDone())
            return Leave::Cancel;
        SetControlPanelState();
        if (stepDone() || stepDone())
            return Leave::Cancel;
        return std::nullopt;
    }

    std::optional<Leave> readCameraId()
    {
        std::vector<Variant> id{Variant(std::string())};
        // A successful call that brings back something other than a string fails the connect too,
        // so asString below is only used on a string.
        if (call("GetCameraID", id) != kOk || id[0].type() != platform::automation::VarType::String)
            return Leave::Failure;
        const QString trimmed = wireCut(QString::fromStdString(id[0].asString()), kCameraIdLength).trimmed();
        // The session and the camera file take the ID through wireField, while the title suffix
        // uses the trimmed text: CAM1 gives two spaces and then [CAM1].
        s_.CameraID = wireField(trimmed, kCameraIdLength);
        s_.CameraIDSuffix = QStringLiteral("  [") + trimmed + QStringLiteral("]");
        camera_file::writeValue(s_.CameraFilePath.toStdString(), camera_file::kCameraSection, "CAMERAID", s_.CameraID);
        if (QWidget* window = forms::loaded(kJpegWindow))
            window->setWindowTitle(s_.CameraName + s_.CameraIDSuffix);
        return std::nullopt;
    }

    // A failed call keeps the last known position and still displays it. The small panel gets the
    // number in its text box and returns early; the large one gets the slider and the knob
    // picture.
    void readZoom()
    {
        std::vector<Variant> zoom{Variant(s_.ZoomPos)};
        if (call("GetZoomPositon", zoom) == kOk)
            s_.ZoomPos = I2Of(zoom[0]);
        if (s_.SmallPanel) {
            if (auto* box = formControl<QLineEdit>(kSmallPanel, "txtZoom"))
                box->setText(QString::number(s_.ZoomPos));
            return;
        }
        if (auto* slider = formControl<QSlider>(kBigPanel, "VScrollZoom"))
            slider->setValue(s_.ZoomPos);
        auto* knob = formControl<QWidget>(kBigPanel, "pictZoomPos");
        auto* scale = formControl<QWidget>(kBigPanel, "pictZoomBack");
        // The knob is placed from the top of the scale in twips: with a unit of 30, position 10
        // lies 300 twips below it, which are then turned into pixels. Its horizontal place does
        // not change.
        if (knob && scale)
            knob->move(knob->x(), scale->y() + twipsToPixelsY(s_.ZoomBarUnit * s_.ZoomPos));
    }

    // Only types 3, 11, 13 and 20 are asked to register. A failed registration shows a message and
    // the connect goes on; Cancel is the one way to leave from here.
    std::optional<Leave> registerAlarms()
    {
        const bool alarms = s_.CameraType == 3 || s_.CameraType == 11 || s_.CameraType == 13 || s_.CameraType == 20;
        if (alarms) {
            const QString wanted =
                camera_file::readValue(s_.CameraFilePath.toStdString(), camera_file::kAlarmSection, "Regist");
            // Registered, checked and remembered only once the camera has
            // taken the registration: a refusal or silence leaves nothing
            // to show a check for.
            ClearAlarmRegistration();
            // A leading number other than 0 asks for registration, so 1 registers and 0 only
            // clears the earlier one.
            if (settings::leadingNumber(wanted) != 0.0) {
                std::vector<Variant> none;
                switch (call("AlarmRegister", none)) {
                case kOk: RecordAlarmRegistration(1); break;
                case kRefused: ShowMessage(206); break;
                case kNoAnswer: ShowMessage(316, QStringLiteral("TimeOut")); break;
                case 3: ShowMessage(305); break;
                default: ShowMessage(316); break;
                }
            }
        }
        if (stepDone())
            return Leave::Cancel;
        return std::nullopt;
    }

    std::optional<Leave> startPicture()
    {
        // From here the session counts as connected although no stream has started yet. A failure
        // below relies on leaveThrough to close it again.
        s_.Connected = true;
        s_.ReopenFile = reopen_;
        s_.CamComboGuard = false;
        if (auto* timer = formControl<FormTimer>(activeMainWindow(), "tmrMovChk"))
            timer->setEnabled(true);

        // Only type 11 streams MPEG: type 13 in that mode has left in chooseImageMode, and the
        // other types have mode 0.
        const bool mpeg = s_.CameraType == 11 && s_.MpegMode == 1;
        if (mpeg) {
            HostedControl* quimbrel = Quimbrel1();
            if (!quimbrel)
                return Leave::Failure;
            // This control is given address, password and timeout separately from the Lumo
            // control, and has to have them before StartStreaming.
            quimbrel->put("RemoteIPAddress", s_.CameraIP.toStdString());
            quimbrel->put("ServerIpAddress", s_.CameraIP.toStdString());
            quimbrel->put("Password", controlPasswordText(storedPassword()));
            quimbrel->put("Timeout", decimal(s_.TimeoutLAN));
            s_.Result = quimbrel->call("StartStreaming", {});
            if (s_.Result == kServerBusy)
                return Leave::RefusedStream;
            if (s_.Result != kOk)
                return Leave::Failure;
        } else {
            std::vector<Variant> none;
            if (call("StartDownloading", none) != kOk) {
                ShowMessage(301);
                return Leave::Failure;
            }
        }
        if (!s_.SmallPanel)
            if (QWidget* big = forms::loaded(kBigPanel))
                big->setWindowTitle(GetLangText(s_.TitleSection, QStringLiteral("1")) + s_.CameraIDSuffix);
        if (s_.CameraType == 20 || s_.CameraType == 11)
            showMotionDetection();

        s_.Connected = true;
        s_.CamComboGuard = false;
        if (mpeg) {
            SaveTimeStampSettings();
            showMpegWindow();
        } else {
            // The window shows with the first picture; a picture that does
            // not come within the bound fails the connect.
            const bool arrived = waitUntil(
                [this] { return s_.NewImageReceived || (interactive() && s_.ConnectCancel); }, firstPictureBound());
            // The wait also ends when Cancel is set, so Cancel has to be ruled out before arrived
            // can stand for a picture.
            if (interactive() && s_.ConnectCancel)
                return Leave::Cancel;
            if (!arrived) {
                ShowMessage(301);
                return Leave::Failure;
            }
            if (QWidget* window = forms::loaded(kJpegWindow))
                window->show();
        }
        if (auto* item = formControl<QAction>("frmCamW_P8", "Mn_MotionDetect"))
            item->setChecked(false);
        // The notice goes once the picture window is shown; no checkpoint follows, so the connect
        // can no longer be cancelled.
        forms::unload(kNotice);
        showStatus();
        return std::nullopt;
    }

    // Sends the display switch as 1 or 0, followed by three red, green and blue triples. Neither
    // this call nor the card query for type 20 can fail the connect, as their results are not
    // passed on.
    void showMotionDetection()
    {
        std::vector<Variant> args{Variant(std::int16_t(s_.MotionDisplayOn ? 1 : 0)),
                                  Variant(s_.LatticeR), Variant(s_.LatticeG), Variant(s_.LatticeB),
                                  Variant(s_.SettingR), Variant(s_.SettingG), Variant(s_.SettingB),
                                  Variant(s_.DetectR), Variant(s_.DetectG), Variant(s_.DetectB)};
        call("DisplayMotionDetection", args);
        if (s_.CameraType != 20)
            return;
        constexpr std::size_t kCardRecord = 292;
        std::vector<Variant> card{Variant(std::int16_t(0)), Variant::buffer(kCardRecord), Variant::buffer(kCardRecord)};
        if (call("GetCFInformaiton", card) != kOk || card[1].type() != platform::automation::VarType::Bytes)
            return;
        const auto& record = card[1].asBytes();
        // Bytes 10 and 11 form a number with the low byte first: 1 and 0 give 1 and show message
        // 236, while 0 and 1 give 256 and do not. The length test stands first so that a short
        // record is not read past its end.
        if (record.size() >= 12 && (record[10] | (record[11] << 8)) == 1)
            ShowMessage(236);
    }

    void showMpegWindow()
    {
        QWidget* window = forms::loaded(kMpegWindow);
        HostedControl* quimbrel = loadedControl(kMpegWindow, QStringLiteral("Quimbrel1"));
        if (!window)
            return;
        // expandedTo takes the larger value in each direction: a hint of 320 x 240 and a size of
        // 300 x 260 give 320 x 260.
        if (QWidget* picture = quimbrel ? quimbrel->widget() : nullptr)
            window->resize(picture->sizeHint().expandedTo(picture->size()));
        window->repaint();
        window->show();
    }

    void showStatus()
    {
        const auto text = [](const char* section, const char* key) {
            return GetLangText(QLatin1String(section), QLatin1String(key));
        };
        QWidget* small = s_.SmallPanel ? forms::loaded(kSmallPanel) : nullptr;
        // The small panel holds the status as its ConnectStatus property instead of a label; small
        // is null unless that panel is in use and loaded.
        auto setBoth = [&](const QString& status, const QString& mode) {
            if (auto* label = formControl<QLabel>(kBigPanel, "lblCamStatus"))
                label->setText(status);
            if (auto* label = formControl<QLabel>(kBigPanel, "lblCurrentPictMode"))
                label->setText(mode);
            if (small) {
                small->setProperty("ConnectStatus", status);
                if (auto* label = formControl<QLabel>(small, "lblCurrentPictMode"))
                    label->setText(mode);
            }
        };
        if (s_.RecStartMode == 1) {
            // Set before the click procedure runs, as 1 is the stock bit of the left button.
            s_.MouseButton = 1;
            if (auto* big = callsOf<MainControlWindowCalls>(forms::loaded(kBigPanel)))
                big->imgButton_RecStart_Click();
            // Recording is read after the click, so the text follows what really happened: key 2
            // when recording began, key 1 when it did not.
            setBoth(text("PLAYSTATUS_A", s_.Recording ? "2" : "1"), text("PICTMODE_A", "2"));
            SetMainStatus(kStatusRecording);
        } else {
            setBoth(text("PLAYSTATUS_A", "1"), text("PICTMODE_A", s_.MpegMode != 0 ? "3" : "2"));
            SetMainStatus(kStatusConnectedIdle);
        }
    }

    // Connected is set on both ways out, even when startPicture was never reached, so that
    // CloseCameraSession is called on a session marked as connected. The camera number and file
    // are cleared only after it has returned.
    void leaveThrough(Leave leave)
    {
        if (leave == Leave::Cancel) {
            forms::unload(kNotice);
            s_.Connected = true;
            CloseCameraSession(kCloseOrdinary);
            s_.CurrentCamera = 0;
            s_.ConnectedCameraFile.clear();
            RefreshConnectionUI();
            s_.CamComboGuard = false;
            return;
        }
        forms::unload(kNotice);
        s_.Connected = true;
        CloseCameraSession(kCloseFailedConnect);
        s_.CurrentCamera = 0;
        s_.ConnectedCameraFile.clear();
        // The message comes after the session is closed, so no half-open connection waits behind
        // the box. The guard stays set until the box has been answered.
        if (leave == Leave::UnreadableFile)
            ShowMessage(kMessageUnreadableCameraFile, s_.CameraFilePath);
        else
            ShowMessage(leave == Leave::RefusedStream ? 325 : 216);
        s_.CamComboGuard = false;
    }

    // Reaches the session's ReopenFile in startPicture, so a connect that fails earlier does not
    // set it.
    const QString reopen_;
    const int quiet_;
    SessionState& s_;
};

}  // namespace

// Takes the longer of 10 seconds and 20 control timeouts: 300 ms would give 6 seconds and is
// raised to 10, while 2000 ms gives 40. The factor is widened to 64 bits first, so a large timeout
// does not overflow.
std::chrono::milliseconds firstPictureBound()
{
    const SessionState& s = session();
    const std::int32_t timeout = s.ConnectionType.toInt() == 1 ? s.TimeoutWAN : decimal(s.TimeoutLAN);
    return std::max<std::chrono::milliseconds>(kMinFirstPictureWait,
                                               std::chrono::milliseconds(std::int64_t(timeout) * kFirstPictureTimeouts));
}

// Returns when the attempt has ended either way. Nothing is handed back, so a caller learns the
// outcome from the session.
void OpenCameraFile(const QString& reopenName, int quiet)
{
    Connect(reopenName, quiet).run();
}

}  // namespace app::core
