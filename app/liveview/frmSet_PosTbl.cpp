// The position-table editor's opening, its rows and its closing.

#include "app/liveview/frmSet_PosTbl.h"

#include "app/core/bitmaps.h"
#include "app/core/camera_passwords.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/outer_height.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

namespace app::liveview {

namespace {

using platform::automation::Variant;

// The same string is the widget's object name and the key for registering, finding and unloading
// the form. unloadSelf compares the form found under it with this object, so all these uses must
// agree.
const QString kFormName = QStringLiteral("frmSet_PosTbl");
// The one password status that leads Form_Load to a password prompt. Any other nonzero status ends
// the opening at once.
constexpr std::int16_t kRefused = 2;
// This height and the next are outer window heights in twips, title bar included. The button top
// below them is a position inside the window, so it is converted to pixels without the frame
// correction.
constexpr int kSixRowsHeight = 6345;
constexpr int kPulseFormHeight = 7275;
constexpr int kSixRowsButtonTop = 5490;

QString text(const char* section, const char* key)
{
    return core::GetLangText(QLatin1String(section), QLatin1String(key));
}

// Picks the record in use: these types work with m_MotorTable, while readTable takes
// m_ExMotorTable for the rest.
bool sixPositions(std::int16_t type)
{
    return type == 0 || type == 2;
}

bool noTable(std::int16_t type)
{
    return type == 1 || type == 20;
}

}  // namespace

// The order matters: the control pointers are null until buildControls has run, and both
// wireControls and Form_Load use them. Form_Load runs inside the constructor, so password prompts
// and failure messages can appear before construction ends.
frmSet_PosTbl::frmSet_PosTbl()
    : tmrZoom(this, QStringLiteral("tmrZoom"), false, 500),
      Timer1(this, QStringLiteral("Timer1"), false, 1000)
{
    setObjectName(kFormName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    wireControls();
    core::forms::registerLoading(kFormName, this);
    Form_Load();
}

// Form_QueryUnload clears this flag too. Clearing it here covers a window destroyed without
// passing through those closing steps.
frmSet_PosTbl::~frmSet_PosTbl()
{
    core::session().PosTblOpen = false;
}

void frmSet_PosTbl::setPicture(QLabel* control, int number)
{
    control->setPixmap(QPixmap::fromImage(core::bitmapResource(number)));
    control->setProperty("pictureNumber", number);
}

void frmSet_PosTbl::setCaptions()
{
    const core::SessionState& s = core::session();
    setWindowTitle(s.CameraName + s.CameraIDSuffix);
    cmdOk->setText(text("BUTTON_A", "1"));
    cmdCancel->setText(text("BUTTON_A", "2"));
    LabelPosMem->setText(text("SET_POSTBL_A", "1"));
    FramePanTilt->setTitle(text("SET_POSTBL_A", "3"));
    LabelAngleStep->setText(text("SET_POSTBL_A", "4"));
    fraMemory->setTitle(text("SET_POSTBL_A", "5"));
    fraLensInfo->setTitle(text("SET_POSTBL_A", "6"));
    fraIris->setTitle(text("SET_LENS_A", "2"));
    fraFocus->setTitle(text("SET_LENS_A", "3"));
    fraZoom->setTitle(text("SET_LENS_A", "4"));
}

// Sets the pictures common to all camera types. Form_Load calls it before it looks at the type, so
// the six-position branch can replace the zoom pictures afterwards.
void frmSet_PosTbl::setOpeningPictures()
{
    LoadImage_Pos(1026, 0);
    LoadImage_Pos(1027, 0);
    LoadImage_Pos(1161, 0);
    LoadImage_Pos(1163, 0);
    for (int i = 0; i < 8; ++i)
        LoadImage_Pos(1171, i);
    for (int i = 0; i < 10; ++i) {
        LoadImage_Pos(1063, i);
        LoadImage_Pos(1141, i);
    }
    // The knob and the pad's centre keep their design pictures.
    setPicture(pictZoomPos, 1069);
    setPicture(imgCurCenter, 1229);
}

// The sums are done in twips and turned back into pixels for move(). At 15 twips per pixel, a
// 1024-pixel screen is 15360 twips and a 600-pixel window 9000, so left is 3180 twips, or 212
// pixels. Without a primary screen, 1024 by 768 is assumed.
void frmSet_PosTbl::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize(1024, 768);
    const int left = (core::pixelsToTwipsX(pixels.width()) - core::pixelsToTwipsX(width())) / 2;
    const int top = (core::pixelsToTwipsY(pixels.height()) - core::pixelsToTwipsY(height())) / 2;
    move(core::twipsToPixelsX(left), core::twipsToPixelsY(top));
}

// Qt's widget height leaves out the title bar and borders, so the outer height is reduced to the
// inside height first. A fixed height also keeps the user from stretching the window.
void frmSet_PosTbl::setWindowHeightTwips(int twips)
{
    setFixedHeight(core::twipsToPixelsY(core::insideHeightTwips(twips)));
}

void frmSet_PosTbl::copyMainPositionLabel()
{
    if (auto* label = core::formControl<QLabel>(core::kBigPanel, "lblCamCurrentPos"))
        lblCamCurrentPos->setText(label->text());
}

// Each way out of Form_Load passes through here, and the notice goes before any failure message is
// shown.
void frmSet_PosTbl::hideWaitNotice()
{
    if (QWidget* wait = core::forms::loaded(QStringLiteral("frmWait")))
        wait->hide();
    core::forms::unload(QStringLiteral("frmWait"));
}

// Cancel is left enabled so that a disabled editor can still be closed. Qt disables a frame's
// children along with it, but the buttons disabled one by one stay so even if their frame is
// enabled again.
void frmSet_PosTbl::DisableEditorControls()
{
    fraMemory->setEnabled(false);
    for (QPushButton* button : cmdMem)
        button->setEnabled(false);
    for (QLabel* button : imgButton_Pos)
        button->setEnabled(false);
    fraCamInfo->setEnabled(false);
    cmdOk->setEnabled(false);
    FramePanTilt->setEnabled(false);
    fraLensInfo->setEnabled(false);
}

void frmSet_PosTbl::outcomeA()
{
    hideWaitNotice();
    DisableEditorControls();
    core::ShowMessage(214);
}

void frmSet_PosTbl::outcomeB()
{
    DisableEditorControls();
    hideWaitNotice();
    core::ShowMessage(312);
}

// The record goes in as bytes, and the same argument is read back after the call. The member is
// replaced only when the status is 0 and the bytes convert, so a failure never leaves a
// half-filled table.
std::int16_t frmSet_PosTbl::readTable()
{
    const core::SessionState& s = core::session();
    if (sixPositions(s.CameraType)) {
        std::vector<Variant> args{Variant(postbl::toBytes(m_MotorTable))};
        const std::int16_t result = core::CallLumo1("GetMotorTableEntry", args);
        const auto read = args[0].type() == platform::automation::VarType::Bytes
            ? postbl::motorTableFrom(args[0].asBytes())
            : std::nullopt;
        // A nonzero status is passed on unchanged. Status 0 with an answer that does not convert
        // becomes kCallFailed, so callers need to test only for nonzero.
        if (result != 0 || !read)
            return result != 0 ? result : core::kCallFailed;
        m_MotorTable = *read;
        return 0;
    }
    std::vector<Variant> args{Variant(postbl::toBytes(m_ExMotorTable))};
    const std::int16_t result = core::CallLumo1("GetExMotorTableEntry", args);
    const auto read = args[0].type() == platform::automation::VarType::Bytes
        ? postbl::exMotorTableFrom(args[0].asBytes())
        : std::nullopt;
    if (result != 0 || !read)
        return result != 0 ? result : core::kCallFailed;
    m_ExMotorTable = *read;
    return 0;
}

void frmSet_PosTbl::showSixRows()
{
    const core::SessionState& s = core::session();
    for (int i = 0; i < postbl::MotorTable::kPositions; ++i) {
        const postbl::RowText row = postbl::sixPositionRow(m_MotorTable.pan(i), m_MotorTable.tilt(i),
                                                           s.PulseToDegree, s.UpsideDown);
        lblPan[static_cast<std::size_t>(i)]->setText(row.pan);
        lblTilt[static_cast<std::size_t>(i)]->setText(row.tilt);
    }
}

void frmSet_PosTbl::showPulseRows()
{
    const core::SessionState& s = core::session();
    for (std::size_t i = 0; i < m_ExMotorTable.entries.size(); ++i) {
        const postbl::RowText row = postbl::pulseFormRow(m_ExMotorTable.entries[i], s.PulseToDegree, s.UpsideDown);
        lblPan[i]->setText(row.pan);
        lblTilt[i]->setText(row.tilt);
        lblZoom[i]->setText(row.zoom);
    }
}

// Unlike the other two forms, this one scales by PresetScale and does not use UpsideDown. The
// first button's caption is copied to all rows, so it must be set before this runs.
void frmSet_PosTbl::showScaledRows()
{
    const core::SessionState& s = core::session();
    for (std::size_t i = 0; i < m_ExMotorTable.entries.size(); ++i) {
        lblNum[i]->setText(QStringLiteral("%1.").arg(i + 1));
        cmdMem[i]->setText(cmdMem[0]->text());
        const postbl::RowText row = postbl::scaledFormRow(m_ExMotorTable.entries[i], s.PresetScale);
        lblPan[i]->setText(row.pan);
        lblTilt[i]->setText(row.tilt);
        lblZoom[i]->setText(row.zoom);
    }
}

void frmSet_PosTbl::showRowsSevenToTen(bool shown)
{
    // Each row owns two separator labels but one line: row index 6 uses labels 12 and 13, and
    // index 9 uses 18 and 19. The position button is enabled or disabled here, not shown or
    // hidden.
    for (std::size_t i = 6; i < 10; ++i) {
        for (QWidget* control : std::initializer_list<QWidget*>{lblNum[i], lblPan[i], lblTilt[i], lblZoom[i], cmdMem[i],
                                                                lblSeparater[2 * i], lblSeparater[2 * i + 1],
                                                                linSeparater[i], fraPosMem[i]})
            control->setVisible(shown);
        imgButton_Pos[i]->setEnabled(shown);
    }
    fitMemoryFrame(shown ? 10 : 6);
}

void frmSet_PosTbl::Form_Load()
{
    core::SessionState& s = core::session();
    s.WaitMessageNo = 1;
    if (QWidget* wait = core::forms::get(QStringLiteral("frmWait"))) {
        wait->show();
        // repaint() draws at once instead of waiting for the event loop, which does not get its
        // turn while the camera calls below hold up this thread.
        wait->repaint();
    }
    s.PosTblOpen = true;
    // Stays true while the controls are filled, so that their change procedures can tell this from
    // the operator's input. The early returns below leave it true.
    m_Loading = true;
    m_Changed = false;
    m_SavedValid = false;
    setCaptions();
    // The step as the main window shows it (the menu that opens the editor
    // hands it over as well), so that closing hands back the same step.
    if (auto* angle = core::formControl<QLabel>(core::kBigPanel, "lblAngle"))
        lblAngle->setText(angle->text());
    setOpeningPictures();
    centreOnScreen();

    // The editor's own view of the camera needs the user-level password.
    m_Result = core::checkPasswordOnCamera(1, core::storedPassword());
    // A refused password gives the operator a chance to enter another, and the opening goes on
    // only if that returns 0.
    if (m_Result == kRefused) {
        s.PasswordEntered = false;
        if (core::CheckAndSetPassword() != 0)
            return outcomeB();
    } else if (m_Result != 0) {
        return outcomeA();
    }

    if (noTable(s.CameraType))
        return outcomeA();
    m_Result = readTable();
    // Cancel may write the opening table back only when it was read: a
    // failed read leaves nothing to restore.
    m_SavedValid = m_Result == 0;
    // The copy is taken even after a failed read; m_SavedValid is what keeps Cancel from using it.
    // The six-position copy is taken in its own branch below.
    if (!sixPositions(s.CameraType))
        m_ExMotorTableSaved = m_ExMotorTable;

    if (s.CameraType < 13) {
        copyMainPositionLabel();
        if (sixPositions(s.CameraType)) {
            m_MotorTableSaved = m_MotorTable;
            showSixRows();
            for (std::size_t i = 6; i < 10; ++i) {
                fraPosMem[i]->setVisible(false);
                imgButton_Pos[i]->setEnabled(false);
                LoadImage_Pos(1091, static_cast<int>(i));
            }
            setPicture(imgZoomIn, 1088);
            imgZoomIn->setEnabled(false);
            setPicture(imgZoomOut, 1087);
            imgZoomOut->setEnabled(false);
            setPicture(pictZoomPos, 1068);
            pictZoomPos->setEnabled(false);
            imgZoomBack->setEnabled(false);
            // Without zoom the slider beside the bar is hidden, as the main
            // window's is for these cameras.
            VScrollZoom->setEnabled(false);
            VScrollZoom->setVisible(false);
            cmdOk->move(cmdOk->x(), core::twipsToPixelsY(kSixRowsButtonTop));
            cmdCancel->move(cmdCancel->x(), core::twipsToPixelsY(kSixRowsButtonTop));
            setWindowHeightTwips(kSixRowsHeight);
            fraLensInfo->setVisible(false);
            for (QLabel* zoom : lblZoom)
                zoom->setVisible(false);
        } else if (s.CameraType == 3) {
            placeZoomKnob();
            showPulseRows();
            setWindowHeightTwips(kPulseFormHeight);
            // The lens state is read into the session first, because the lens frame is then filled
            // from it.
            readLensState();
            showLensL3(true);
            fraLensInfo->setVisible(true);
            showRowsSevenToTen(true);
        }
    } else {
        placeZoomKnob();
        // A lost connection and a cancelled password each have their own message. Any other failed
        // read disables the editor without one.
        if (m_Result != 0) {
            if (!s.Connected)
                return outcomeA();
            if (s.PasswordCancelled)
                return outcomeB();
            DisableEditorControls();
            hideWaitNotice();
            return;
        }
        // A QSlider clamps values to its range, so the maximum is set before the lens frame is
        // filled.
        sldIris->setMaximum(100);
        // This text remains only if the main panel's label cannot be found; otherwise
        // copyMainPositionLabel replaces it below.
        lblCamCurrentPos->setText(s.CurrentPosText);
        cmdMem[0]->setText(text("SET_POSTBL_A", "2"));
        showScaledRows();
        copyMainPositionLabel();
        showLensL13(true);
        fraLensInfo->setVisible(true);
        // The whole row shows, not only its position button: the table has
        // ten entries.
        showRowsSevenToTen(true);
        m_Changed = false;
    }
    hideWaitNotice();
    cmdOk->setEnabled(false);
    m_Loading = false;
}

void frmSet_PosTbl::cmdOk_Click()
{
    // Every memorise is already stored in the camera.
    unloadSelf();
}

// Writes the opening table back only if something was memorised and the opening read succeeded;
// otherwise it just closes.
void frmSet_PosTbl::cmdCancel_Click()
{
    core::SessionState& s = core::session();
    if (s.PasswordCancelled || !m_Changed || !m_SavedValid) {
        unloadSelf();
        return;
    }
    // On this path the window closes whatever status the write returns.
    if (s.CameraType != 3 && s.CameraType < 13) {
        m_Result = core::CallLumo1("SetMotorTable", {Variant(postbl::toBytes(m_MotorTableSaved))});
        unloadSelf();
        return;
    }
    const std::int16_t result = core::CallLumo1("SetExMotorTable", {Variant(postbl::toBytes(m_ExMotorTableSaved))});
    m_Result = result;
    // With the connection gone a retry could not succeed, so the window closes as it does after a
    // good write.
    if (result == 0 || !s.Connected) {
        unloadSelf();
        return;
    }
    // Tested again because the flag was clear on entry and may have been set during the write. On
    // any other failure m_Changed and the copy are untouched, so the next Cancel repeats the
    // write.
    if (s.PasswordCancelled) {
        DisableEditorControls();
        core::ShowMessage(312);
        unloadSelf();
    }
    // Otherwise the editor stays open: the operator may try again.
}

// A registered window is unloaded through the forms registry, which calls back into unloadByCode.
// One that is not registered under the name runs only the closing steps.
void frmSet_PosTbl::unloadSelf()
{
    if (core::forms::loaded(kFormName) == this)
        core::forms::unload(kFormName);
    else
        Form_QueryUnload();
}

void frmSet_PosTbl::unloadByCode()
{
    Form_QueryUnload();
}

bool frmSet_PosTbl::Form_QueryUnload()
{
    if (m_Closing)
        return false;
    // Set before the steps below, so a second close request arriving during them returns false and
    // does not repeat them.
    m_Closing = true;
    core::SessionState& s = core::session();
    // An angle still being typed is committed first, so that the label copied to the main panel
    // below holds the new step.
    if (txtAngle->isVisible())
        EnterAngle();
    if (s.Connected)
        if (auto* angle = core::formControl<QLabel>(core::kBigPanel, "lblAngle"))
            angle->setText(lblAngle->text());
    s.PosTblOpen = false;
    return true;
}

void frmSet_PosTbl::closeEvent(QCloseEvent* event)
{
    // The close box: the same as OK.
    event->accept();
    // Nothing is written back to the camera on this way out, so memorised entries stay.
    unloadSelf();
}

}  // namespace app::liveview
