/*
 * Lists the cameras of the index file and prepares the picked one, either for motion standby or
 * for reading its memory card. Form_Load fills the list and the session's CameraFiles row by row,
 * and cmdOk_Click takes one of two roads for the chosen row, depending on whether the browser is
 * open. Both roads put the camera file's keys into the shared session, aim Lumo1 at its address
 * and identify the camera before going further. StandbyIndex carries the outcome of the standby
 * road, the row plus one or -1 after a failure or cancel, and Form_Unload reads it.
 */
#include "app/camerafiles/frmFile_MotionStandby.h"

#include "app/core/camera_file.h"
#include "app/core/camera_index.h"
#include "app/core/camera_passwords.h"
#include "app/core/camera_session_file.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace app::core {

namespace {

using platform::automation::Variant;

// Statuses that the calls to the control are compared with. Of these, kRefused is the one that
// leads to a password prompt; the others end the road or let it go on.
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kNoAnswer = 1;
constexpr std::int16_t kRefused = 2;
constexpr std::int16_t kCameraError = 3;

constexpr int kMessageRegistered = 401;
// Shown for a camera file that cannot be read as well as for a silent camera.
constexpr int kMessageNoAnswer = 216;
constexpr int kMessageRegistrationError = 305;
constexpr int kMessageTypeNotSupported = 313;
constexpr int kMessageCheckFailed = 316;

// The form's outer height: inside, OK and Cancel (390 high at 3840) end
// 120 above its lower edge.
constexpr int kFormHeight = 4725;

// The camera kinds that can watch for motion and keep a memory card.
bool standbyCapable(std::int16_t type)
{
    // Both roads turn down other types, so a camera of type 3 has its own icon in the list but
    // cannot be armed or read.
    return type == 20 || type == 11;
}

// GetVersion of Lumo1 into CameraType and FirmwareVersion; its status.
std::int16_t askVersion()
{
    SessionState& s = session();
    // The arguments work in both directions: the session's present values go in, and whatever
    // stands in the vector after the call is taken back. A caller that must notice a missing
    // answer therefore sets the version to 0 first.
    std::vector<Variant> args{Variant(s.CameraType), Variant(s.FirmwareVersion)};
    const std::int16_t result = CallLumo1("GetVersion", args);
    s.CameraType = I2Of(args[0]);
    s.FirmwareVersion = I2Of(args[1]);
    return result;
}

void writeCameraType()
{
    const SessionState& s = session();
    // Written as two digits with a leading zero, so type 3 becomes "03" and 11 stays "11".
    // CameraFilePath must already name the chosen file, since the value goes there.
    camera_file::writeValue(s.CameraFilePath.toStdString(), camera_file::kCameraSection, "TYPE",
                            QStringLiteral("%1").arg(s.CameraType, 2, 10, QLatin1Char('0')));
}

// The seven pictures of the camera kinds: a camera body in the kind's
// colour with its number, drawn here so that no picture file is needed.
QIcon kindIcon(int number)
{
    static const QColor colours[] = {QColor(0x3a, 0x6e, 0xa5), QColor(0x60, 0x60, 0x60), QColor(0x2e, 0x8b, 0x57),
                                     QColor(0xb8, 0x86, 0x0b), QColor(0xa0, 0x30, 0x30), QColor(0x80, 0x80, 0x80),
                                     QColor(0x6a, 0x3d, 0x9a)};
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Numbers outside 1 to 7 are drawn in the nearest kind's colour instead of reading past the
    // array; number 7 takes index 6.
    painter.setBrush(colours[std::clamp(number, 1, 7) - 1]);
    painter.drawRoundedRect(QRectF(1, 4, 14, 10), 2, 2);
    painter.drawRect(QRectF(5, 2, 6, 3));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8, 9), 3, 3);
    return QIcon(picture);
}

}  // namespace

int standbyIconNumber(const QString& typeField)
{
    bool ok = false;
    // Two characters at most are read, so "20" gives 20 and "1 " gives 1 after trimming. A field
    // whose first two characters are no number counts as 0 and falls to the default branch, where
    // values up to 2 get icon 2 and larger unlisted ones icon 6.
    const int type = typeField.left(2).trimmed().toInt(&ok);
    const int value = ok ? type : 0;
    switch (value) {
    case 1: return 1;
    case 3: return 3;
    case 13: return 4;
    case 20: return 5;
    case 11: return 7;
    default: return value <= 2 ? 2 : 6;
    }
}

frmFile_MotionStandby::frmFile_MotionStandby()
    : CameraFilePage(QLatin1String(kMotionStandbyForm), 4200, kFormHeight)
{
    setOuterHeight(kFormHeight);
    lblTalmyreList = label(this, QStringLiteral("lblTalmyreList"), QRect(120, 120, 3960, 240));
    lvTalmyre = new QListWidget(this);
    lvTalmyre->setObjectName(QStringLiteral("lvTalmyre"));
    lvTalmyre->setGeometry(twipsToPixels(QRect(120, 420, 3960, 3300)));
    addOkCancel(840, 2280, 3840);
    // A click enables OK, while a double click runs cmdOk_Click directly and does not depend on
    // the button's state.
    connect(lvTalmyre, &QListWidget::itemClicked, this, [this] { cmdOk->setEnabled(true); });
    connect(lvTalmyre, &QListWidget::itemDoubleClicked, this, [this] { cmdOk_Click(); });
    Form_Load();
}

frmFile_MotionStandby::~frmFile_MotionStandby()
{
    // Deleted without its unloading (the program's end): the other forms
    // may be going too, so only the session's flag is put right.
    if (!unloaded_)
        session().StandbyListOpen = false;
}

void frmFile_MotionStandby::Form_Load()
{
    SessionState& s = session();
    s.StandbyListOpen = true;
    setWindowTitle(pageText("FILE_MOTIONSTANDBY_A", s.BrowserOpen ? 3 : 1));
    lblTalmyreList->setText(pageText("FILE_MOTIONSTANDBY_A", 2));
    // The list's one column, "Talmyre", spans it.
    lvTalmyre->setToolTip(QStringLiteral("Talmyre"));
    const std::vector<camera_index::Entry> entries = camera_index::read(s.AppPath / "inf.$$$");
    // Row n of the list and CameraFiles[n] must name the same camera, because listedFile looks the
    // file up by row. The loop stops at the shorter of the two, so no row is added without a place
    // for its file.
    for (std::size_t n = 0; n < entries.size() && n < s.CameraFiles.size(); ++n) {
        auto* item = new QListWidgetItem(kindIcon(standbyIconNumber(entries[n].type)), entries[n].name, lvTalmyre);
        item->setData(Qt::UserRole, standbyIconNumber(entries[n].type));
        s.CameraFiles[n] = entries[n].file;
    }
    cmdOk->setEnabled(false);
}

void frmFile_MotionStandby::unloadByCode()
{
    Form_Unload();
}

void frmFile_MotionStandby::Form_Unload()
{
    // A second unloading does nothing, and the destructor uses the same flag to see whether the
    // session was already put right.
    if (unloaded_)
        return;
    unloaded_ = true;
    SessionState& s = session();
    s.StandbyListOpen = false;
    // After a successful registration StandbyIndex holds the row plus one, so the menu item stays
    // checked; only -1 removes the check mark.
    if (s.StandbyIndex == -1)
        if (auto* item = formControl<QAction>(kBigPanel, "Mn_Standby"))
            item->setChecked(false);
}

QString frmFile_MotionStandby::listedFile(int item) const
{
    const SessionState& s = session();
    if (item < 0 || static_cast<std::size_t>(item) >= s.CameraFiles.size())
        return {};
    // The stored name is resolved against the program folder, and a name that leads to nothing
    // there gives an empty text, which both roads treat as an unreadable file.
    const auto file = cameraFileInProgramFolder(s.CameraFiles[static_cast<std::size_t>(item)]);
    return file ? pathText(*file) : QString();
}

void frmFile_MotionStandby::readChosenFile(bool addressFirst)
{
    SessionState& s = session();
    // CameraFilePath has to be set before this call. The session is filled even when there is no
    // control; only the part that aims Lumo1 is skipped then.
    s.CameraIP = readCameraFileIntoSession(s.CameraFilePath.toStdString(), s);
    HostedControl* lumo = Lumo1();
    if (!lumo)
        return;
    // Connection kind 1 uses the WAN timeout and other kinds the LAN one. The LAN value is text,
    // so its leading number is rounded, and one that does not fit 32 bits becomes 0.
    const std::int32_t timeout = settings::roundToInt32(settings::leadingNumber(s.ConnectionType)).value_or(0) == 1
        ? std::int32_t(s.TimeoutWAN)
        : settings::roundToInt32(settings::leadingNumber(s.TimeoutLAN)).value_or(0);
    if (addressFirst)
        lumo->put("RemoteIPAddress", s.CameraIP.toStdString());
    lumo->put("Timeout", timeout);
    if (!addressFirst)
        lumo->put("RemoteIPAddress", s.CameraIP.toStdString());
}

void frmFile_MotionStandby::cmdOk_Click()
{
    SessionState& s = session();
    QListWidgetItem* chosen = lvTalmyre->currentItem();
    // A current item may exist without being selected, so both are checked. With nothing usable
    // chosen the list stays open and only the menu's check mark goes.
    if (lvTalmyre->count() == 0 || !chosen || !chosen->isSelected() || chosen->text().isEmpty()) {
        if (auto* item = formControl<QAction>(kBigPanel, "Mn_Standby"))
            item->setChecked(false);
        return;
    }
    const int item = lvTalmyre->row(chosen);
    if (s.BrowserOpen)
        cardRoad(item);
    else
        standbyRoad(item);
}

void frmFile_MotionStandby::standbyFailure()
{
    SessionState& s = session();
    // Only session values are reset. The form is not unloaded here, so another row can be tried,
    // and the -1 lets a later Form_Unload uncheck the menu item.
    s.StandbyListOpen = false;
    s.StandbyIndex = -1;
}

void frmFile_MotionStandby::standbyRoad(int item)
{
    SessionState& s = session();
    s.StandbyIndex = static_cast<std::int16_t>(item + 1);
    const QString file = listedFile(item);
    if (file.isEmpty() || !camera_file::readable(file.toStdString())) {
        ShowMessage(kMessageNoAnswer);
        standbyFailure();
        return;
    }
    s.CameraFilePath = file;
    s.ConnectedCameraFile = file;
    readChosenFile(true);

    // One identification: a camera that did not answer leaves the version 0
    // and the type as it was.
    s.FirmwareVersion = 0;
    // The returned status is not used; the version decides. It was set to 0 just before, so a
    // value other than 0 can only come from this call, and only then is the type written to the
    // camera file.
    askVersion();
    if (s.FirmwareVersion != 0)
        writeCameraType();
    // A silent camera whose type in the session is already 20 or 11 passes this test and is caught
    // by the password check or the registration that follows.
    if (!standbyCapable(s.CameraType)) {
        ShowMessage(s.FirmwareVersion != 0 ? kMessageTypeNotSupported : kMessageNoAnswer);
        standbyFailure();
        return;
    }

    s.PasswordLevel1 = blankPassword();
    std::int16_t result = checkPasswordOnCamera(1, storedPassword());
    if (result != kOk && result != kRefused) {
        ShowMessage(kMessageCheckFailed);
        standbyFailure();
        return;
    }
    // The stored password is tried first, so the user is asked only after a refusal. Other
    // failures have already ended the road above.
    bool ask = result == kRefused;
    for (;;) {
        // The password the camera took last goes out with the registration:
        // the control keeps it for the commands that follow.
        while (ask) {
            std::int32_t code = kPasswordRefused;
            if (!PromptControlPortPassword(code)) {
                standbyFailure();
                return;
            }
            // Any status but kOk asks again, and a password is stored only once the camera has
            // accepted it. Cancelling the prompt is the way out of this loop.
            ask = checkPasswordOnCamera(1, s.PasswordLevel1) != kOk;
            if (!ask) {
                storePassword(s.PasswordLevel1);
                s.PasswordRetry = false;
            }
        }
        result = CallLumo1("AlarmRegister", {});
        s.Result = result;
        if (result != kRefused)
            break;
        // A refused registration goes back to the prompt even though the password check had
        // passed, then registers again. The loop is left with any other status, so kRefused does
        // not reach the switch.
        ask = true;
    }
    switch (result) {
    case kOk: {
        ShowMessage(kMessageRegistered);
        const QString status = GetLangText(QStringLiteral("PLAYSTATUS_A"), QStringLiteral("4"));
        // The status text goes to whichever panel is in use: the big panel's label, or a property
        // of the small panel if that is loaded.
        if (!s.SmallPanel) {
            if (auto* label = formControl<QLabel>(kBigPanel, "lblCamStatus"))
                label->setText(status);
        } else if (QWidget* small = forms::loaded(QLatin1String(kSmallPanel))) {
            small->setProperty("ConnectStatus", status);
        }
        forms::unload(objectName());
        return;
    }
    case kNoAnswer:
        ShowMessage(kMessageCheckFailed, QStringLiteral("TimeOut"));
        break;
    case kCameraError:
        ShowMessage(kMessageRegistrationError);
        break;
    default:
        ShowMessage(kMessageCheckFailed);
        break;
    }
    standbyFailure();
}

void frmFile_MotionStandby::cardRoad(int item)
{
    SessionState& s = session();
    // The password is kept by the file chosen here, the command line's
    // camera included.
    s.CameraFilePath = s.CommandLine.isEmpty() ? listedFile(item) : s.CommandLine;
    s.ConnectedCameraFile = s.CameraFilePath;
    // Counted from 1, like StandbyIndex: the first row gives 1.
    s.RecCameraIndex = static_cast<std::int16_t>(item + 1);
    if (s.CameraFilePath.isEmpty() || !camera_file::readable(s.CameraFilePath.toStdString())) {
        ShowMessage(kMessageNoAnswer);
        return;
    }
    readChosenFile(false);

    const std::int16_t result = askVersion();
    s.Result = result;
    // A password is dealt with only if the identification was refused. kCallFailed is let through,
    // and the type held in the session then decides below.
    if (result == kRefused) {
        s.PasswordLevel1 = blankPassword();
        for (;;) {
            // The stored password is tried at the start of each round, so a password accepted here
            // ends the loop without a prompt.
            if (checkPasswordOnCamera(1, storedPassword()) == kOk)
                break;
            std::int32_t code = kPasswordRefused;
            if (!PromptControlPortPassword(code)) {
                // A prompt that fails with PasswordEntered unset counts as giving up the
                // connection; with it set, the loop starts a new round.
                if (!s.PasswordEntered) {
                    forms::unload(QStringLiteral("frmWork_ConnectMsg"));
                    s.ConnectCancel = true;
                    return;
                }
                continue;
            }
            if (checkPasswordOnCamera(1, s.PasswordLevel1) == kOk) {
                storePassword(s.PasswordLevel1);
                s.PasswordRetry = false;
                if (HostedControl* lumo = Lumo1())
                    lumo->put("Password", controlPasswordText(s.PasswordLevel1));
                break;
            }
        }
    } else if (result != kOk && result != kCallFailed) {
        ShowMessage(kMessageNoAnswer);
        return;
    }
    writeCameraType();
    if (!standbyCapable(s.CameraType)) {
        s.LocalRecMode = false;
        ShowMessage(kMessageTypeNotSupported);
        return;
    }
    s.LocalRecMode = true;
    forms::unload(objectName());
}

void frmFile_MotionStandby::cmdCancel_Click()
{
    SessionState& s = session();
    if (auto* item = formControl<QAction>(kBigPanel, "Mn_Standby"))
        item->setChecked(false);
    if (QWidget* big = forms::loaded(QLatin1String(kBigPanel)))
        big->update();
    // Set before the unloading, because Form_Unload looks at StandbyIndex.
    s.StandbyIndex = -1;
    s.LocalRecMode = false;
    s.ConnectedCameraFile.clear();
    s.CameraFilePath.clear();
    // The browser's first picture mode option is made available again, since no memory card
    // listing will follow.
    if (s.BrowserOpen)
        if (QWidget* browser = forms::loaded(QStringLiteral("frmVideo_Playback")))
            if (auto* option = browser->findChild<QWidget*>(QStringLiteral("optPictMode(0)")))
                option->setEnabled(true);
    forms::unload(objectName());
}

}  // namespace app::core
