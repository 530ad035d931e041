// The compact control window: its controls, load and unload, pictures, the
// drag that moves the bar, and the camera list.

#include "app/liveview/frm_Main_ControlSmall.h"

#include "app/core/bitmaps.h"
#include "app/core/camera_file.h"
#include "app/core/camera_index.h"
#include "app/core/control_panel_state.h"
#include "app/core/control_table.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/image_button_input.h"
#include "app/core/key_ascii.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/start_up.h"
#include "app/core/twips.h"
#include "app/core/window_position.h"
#include "app/liveview/camera_list_choice.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

namespace app::liveview {

namespace {

using core::ControlKind;
using core::ControlRow;

// Sizes and table positions are in twips, 1440 to the inch: at 96 dots per inch, 15 twips to a
// pixel, the bar measures 328 by 48 pixels.
constexpr int kFormWidth = 4920;
constexpr int kFormHeight = 720;
constexpr int kComboHeight = 315;
constexpr int kAngleBoxWidth = 915;
constexpr int kAngleBoxHeight = 270;
// The entry box waits out of sight until the label is clicked.
constexpr int kOutOfSight = 4000;

constexpr int kShowLargeNormal = 1028;
constexpr int kShowLargePressed = 1038;
// First picture of each run of four, one picture per arrow: 1071 to 1074 normal, 1075 to 1078
// pressed, 1083 to 1086 greyed.
constexpr int kArrowNormal = 1071;
constexpr int kArrowPressed = 1075;
constexpr int kArrowGreyed = 1083;

// The angle step's label sits in the information area, under the position
// list: there it can be read and clicked (the control area has no room left
// beside the button back to the large window).
const ControlRow kControls[] = {
    {"Image1", -1, ControlKind::Image, {0, 0, kFormWidth, kFormHeight}},
    {"Picture1", -1, ControlKind::Image, {2880, 0, 330, 720}},
    {"fraCurrentInfo", -1, ControlKind::Frame, {45, 38, 2835, 630}},
    {"cmbCam", -1, ControlKind::Combo, {45, 45, 1770, kComboHeight}, "fraCurrentInfo"},
    {"cmbPosTbl", -1, ControlKind::Combo, {1845, 45, 975, kComboHeight}, "fraCurrentInfo"},
    {"lblCurrentPictMode", -1, ControlKind::Caption, {45, 360, 1755, 270}, "fraCurrentInfo"},
    {"lblCamCurrentPos", -1, ControlKind::Caption, {990, 675, 2235, 255}, "fraCurrentInfo"},
    {"lblAngle", -1, ControlKind::Caption, {1845, 360, 975, 255}, "fraCurrentInfo"},
    {"txtAngle", -1, ControlKind::TextBox, {1845, kOutOfSight, kAngleBoxWidth, kAngleBoxHeight}, "fraCurrentInfo"},
    {"fraPos", -1, ControlKind::Frame, {2970, 45, 1940, 660}},
    {"fraCur", -1, ControlKind::Frame, {180, 20, 1425, 600}, "fraPos"},
    {"imgButton_Cur", 0, ControlKind::Image, {45, 0, 390, 600}, "fraCur"},
    {"imgButton_Cur", 1, ControlKind::Image, {450, 0, 540, 300}, "fraCur"},
    {"imgButton_Cur", 2, ControlKind::Image, {990, 0, 390, 600}, "fraCur"},
    {"imgButton_Cur", 3, ControlKind::Image, {450, 300, 540, 300}, "fraCur"},
    {"imgButton_ShowCtrlB", -1, ControlKind::Image, {1620, 405, 300, 225}, "fraPos"},
    {"txtZoom", -1, ControlKind::TextBox, {1665, 0, 255, 270}, "fraPos"},
};

// The # selectors match Qt object names, so a control given another object name loses its colours
// without any error.
const char* const kBarStyle = R"(
#fraCurrentInfo { background: rgb(42, 63, 85); }
#fraPos, #fraCur { background: rgb(115, 125, 139); }
#fraCurrentInfo QLabel { color: rgb(0, 255, 0); background: black; padding-left: 2px; }
#fraCurrentInfo QComboBox { color: rgb(0, 255, 0); background: black; }
#fraCurrentInfo QComboBox QAbstractItemView { color: rgb(0, 255, 0); background: black; }
#txtAngle { color: rgb(0, 255, 0); background: black; }
)";

// An index of -1 stands for a control that is not part of an array, as in the table above.
template <typename T>
T* child(QWidget* form, const char* name, int index = -1)
{
    return core::tableControl<T>(form, name, index);
}

// The bar's background: the black information area on the left, the slate
// grey control area on the right.
QPixmap drawBackground(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(115, 125, 139));
    QPainter p(&image);
    // Whole-number arithmetic: a bar 328 pixels wide gets 196 black pixels, and the rest keeps the
    // grey fill.
    p.fillRect(QRect(0, 0, size.width() * 3 / 5, size.height()), Qt::black);
    return QPixmap::fromImage(image);
}

// The slanted divider between the two areas.
QPixmap drawDivider(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(115, 125, 139));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath wedge;
    // The black side runs from 70 percent of the width at the top to 30 percent at the bottom. On
    // a divider 22 pixels wide the edge goes from 15.4 to 6.6, and the light line drawn last
    // follows the same edge.
    wedge.moveTo(0, 0);
    wedge.lineTo(size.width() * 0.7, 0);
    wedge.lineTo(size.width() * 0.3, size.height());
    wedge.lineTo(0, size.height());
    wedge.closeSubpath();
    p.fillPath(wedge, Qt::black);
    p.setPen(QPen(QColor(200, 205, 212), 1));
    p.drawLine(QPointF(size.width() * 0.7, 0), QPointF(size.width() * 0.3, size.height()));
    return QPixmap::fromImage(image);
}

// The screen's size in twips.
QSize screenTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to ask, 1024 by 768 is assumed, so that the placing and saving of the bar
    // still have a size to work with.
    const QSize pixels = screen ? screen->geometry().size() : QSize(1024, 768);
    return {core::pixelsToTwipsX(pixels.width()), core::pixelsToTwipsY(pixels.height())};
}

void setPicture(QLabel* control, int number)
{
    control->setPixmap(QPixmap::fromImage(core::bitmapResource(number)));
    control->setProperty("pictureNumber", number);
}

}  // namespace

frm_Main_ControlSmall::frm_Main_ControlSmall()
    : tmrMovChk(this, QStringLiteral("tmrMovChk"), false, 500)
{
    setObjectName(QLatin1String(core::kSmallPanel));
    // No border: the bar is moved by dragging it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    buildControls();
    // The load reaches this window by name (the panel state).
    core::forms::registerLoading(QLatin1String(core::kSmallPanel), this);
    // Comes last in the constructor: it uses the control pointers that buildControls sets, and the
    // panel state it asks for finds this window by the name registered just above.
    Form_Load();
}

frm_Main_ControlSmall::~frm_Main_ControlSmall() = default;

void frm_Main_ControlSmall::buildControls()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QLatin1String(kBarStyle));
    setFixedSize(core::twipsToPixels(QSize(kFormWidth, kFormHeight)));
    // Creates the controls from the table. The lookups below find them by name, so they must come
    // after it, and a name changed in the table must be changed there too.
    core::buildControls(this, kControls);

    Image1 = child<QLabel>(this, "Image1");
    Picture1 = child<QLabel>(this, "Picture1");
    fraCurrentInfo = child<QFrame>(this, "fraCurrentInfo");
    cmbCam = child<QComboBox>(this, "cmbCam");
    cmbPosTbl = child<QComboBox>(this, "cmbPosTbl");
    lblCurrentPictMode = child<QLabel>(this, "lblCurrentPictMode");
    lblCamCurrentPos = child<QLabel>(this, "lblCamCurrentPos");
    fraPos = child<QFrame>(this, "fraPos");
    fraCur = child<QFrame>(this, "fraCur");
    core::bindArray(this, "imgButton_Cur", imgButton_Cur);
    imgButton_ShowCtrlB = child<QLabel>(this, "imgButton_ShowCtrlB");
    lblAngle = child<QLabel>(this, "lblAngle");
    txtAngle = child<QLineEdit>(this, "txtAngle");
    txtZoom = child<QLineEdit>(this, "txtZoom");

    // Both pictures are drawn to the size of their labels, so the labels must have their final
    // size by now.
    Image1->setPixmap(drawBackground(Image1->size()));
    Picture1->setPixmap(drawDivider(Picture1->size()));
    // The background has no event procedures: a drag cannot start on it.
    Image1->setAttribute(Qt::WA_NoMousePropagation, true);
    txtAngle->setMaxLength(4);
    txtAngle->setAlignment(Qt::AlignCenter);
    txtAngle->setVisible(false);
    txtZoom->setVisible(false);
    lblAngle->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    // Frames and labels have no click signals, so their mouse input is caught by this window's
    // event filter and handed out in panelInput. cmbCam is watched so that eventFilter can note
    // its key presses.
    for (QWidget* control : std::initializer_list<QWidget*>{fraCurrentInfo, fraPos, Picture1, lblAngle, txtAngle,
                                                            imgButton_ShowCtrlB, cmbCam})
        control->installEventFilter(this);
    for (QLabel* arrow : imgButton_Cur)
        arrow->installEventFilter(this);
    // This signal also fires when code changes the selection, not only when the operator does.
    // Whoever fills or resets the list must block it, or a camera is chosen by accident.
    connect(cmbCam, &QComboBox::currentIndexChanged, this, [this] { cmbCam_Click(); });
    connect(cmbPosTbl, &QComboBox::currentIndexChanged, this, [this] { cmbPosTbl_Click(); });
    connect(txtAngle, &QLineEdit::textChanged, this, [this] { txtAngle_Change(); });
}

// Arrow pictures are the code plus the arrow's index: code 1075 with index 3 shows picture 1078 on
// the last arrow. An arrow index out of range and an unknown code are ignored, and for the button
// back to the large window the index has no meaning.
void frm_Main_ControlSmall::LoadImage_ControlS(int kind, int index)
{
    switch (kind) {
    case kShowLargeNormal:
    case kShowLargePressed:
        setPicture(imgButton_ShowCtrlB, kind);
        break;
    case kArrowNormal:
    case kArrowPressed:
    case kArrowGreyed:
        if (index >= 0 && index < static_cast<int>(imgButton_Cur.size()))
            setPicture(imgButton_Cur[static_cast<std::size_t>(index)], kind + index);
        break;
    default:
        break;
    }
}

void frm_Main_ControlSmall::Form_Load()
{
    core::SessionState& s = core::session();
    txtAngle->move(txtAngle->x(), core::twipsToPixelsY(kOutOfSight));
    s.SmallPanel = true;
    LoadImage_ControlS(kShowLargeNormal, 0);
    core::SetControlPanelState();
    placeFromSettings();
    lblCurrentPictMode->clear();
    // Without a connection the remembered list position is dropped, so the last line of this
    // method selects nothing. With one, the position text is copied from the large window,
    // provided that window is loaded.
    if (!s.Connected) {
        lblCamCurrentPos->clear();
        s.CamListIndex = -1;
    } else if (auto* large = core::forms::loaded<frm_Main_ControlBig>()) {
        lblCamCurrentPos->setText(large->lblCamCurrentPos->text());
    }
    {
        // The blocker lives only to the end of this inner block, so filling the list stays silent
        // while the selection after it is heard. AddCameraFile has a blocker of its own; ending
        // that one restores the blocked state found here rather than lifting it.
        const QSignalBlocker quiet(cmbCam);
        // Started with a camera file on the command line, the list holds just that camera's name,
        // read from the file itself, and the camera index is not read.
        if (!s.CommandLine.isEmpty()) {
            const QString name = core::camera_file::readValue(s.CommandLine.toStdString(), "CAMERA", "NAME");
            cmbCam->clear();
            cmbCam->addItem(name, 0);
            cmbCam->setCurrentIndex(-1);
        } else {
            AddCameraFile();
        }
    }
    // The list stands at -1 here, so a remembered position of 0 or more is a change and runs
    // cmbCam_Click. A position of -1 is no change and raises nothing.
    cmbCam->setCurrentIndex(s.CamListIndex);
}

void frm_Main_ControlSmall::placeFromSettings()
{
    // A position never saved reads as an empty text, which placeFromSaved has to turn into a
    // place. The reckoning is done in twips, as the position was saved; only the move itself is in
    // pixels.
    const QString saved = core::settings::readValue(core::session().SettingsIni, "app", "CtlS", QString());
    const QPoint at = core::placeFromSaved(saved, QSize(kFormWidth, kFormHeight), screenTwips(),
                                           core::OffScreen::Partly);
    move(core::twipsToPixelsX(at.x()), core::twipsToPixelsY(at.y()));
}

// Row i of the list and CameraFiles[i] belong together, so both are filled in the same pass and in
// the order of the index file.
void frm_Main_ControlSmall::AddCameraFile()
{
    core::SessionState& s = core::session();
    const std::vector<core::camera_index::Entry> entries =
        core::camera_index::read(s.AppPath / core::kCameraIndexFileName);
    // Filling the list raises no choice: the selection is set by the caller.
    const QSignalBlocker quiet(cmbCam);
    cmbCam->clear();
    // Stops at the shorter of the two: an entry beyond the room in CameraFiles is left out of the
    // list, so each row shown has a file behind it.
    for (std::size_t i = 0; i < entries.size() && i < s.CameraFiles.size(); ++i) {
        cmbCam->addItem(entries[i].name);
        s.CameraFiles[i] = entries[i].file;
    }
    cmbCam->setCurrentIndex(-1);
}

void frm_Main_ControlSmall::cmbCam_Click()
{
    chooseCamera(*cmbCam, CameraList::Compact);
}

bool frm_Main_ControlSmall::eventFilter(QObject* watched, QEvent* event)
{
    // The key press is only noted here; the event then goes through panelInput like the others.
    if (watched == cmbCam && event->type() == QEvent::KeyPress)
        core::session().CamComboKeyDown = true;
    if (panelInput(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

// True means the event is used up and the control never sees it; false lets the control handle it
// as usual. The order of the tests matters, since the first that matches decides.
bool frm_Main_ControlSmall::panelInput(QObject* watched, QEvent* event)
{
    if (watched == txtAngle && event->type() == QEvent::KeyPress) {
        const int ascii = core::keyAsciiOf(*static_cast<QKeyEvent*>(event));
        if (ascii < 0)
            return false;  // not a character: editing keys work as usual
        // Zero from the key handler swallows the key. Any other value lets the original key
        // through unchanged, so the handler can refuse a character but not replace it.
        return txtAngle_KeyPress(ascii) == 0;
    }
    if (watched == txtAngle && event->type() == QEvent::FocusIn) {
        txtAngle->setSelection(0, 2);
        // Not consumed, so the entry box still does its own work on gaining the focus.
        return false;
    }
    // An event filter sees mouse events even for a disabled control, so this must stand before the
    // drag and button handling below.
    if (core::swallowedWhileDisabled(watched, event))
        return true;
    const QEvent::Type type = event->type();
    // The pointer position is relative to the frame or picture under it, not to the bar. That does
    // no harm, because the control that took the press also gets the moves, and dragMove uses only
    // the difference between the two.
    if (watched == fraCurrentInfo || watched == fraPos || watched == Picture1) {
        if (type == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            dragDown(mouse->button(), mouse->position().toPoint());
            return true;
        }
        if (type == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            dragMove(mouse->buttons(), mouse->position().toPoint());
            return true;
        }
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Finds which arrow the event belongs to, as the handlers are told only its index.
    for (std::size_t i = 0; i < imgButton_Cur.size(); ++i)
        if (watched == imgButton_Cur[i]) {
            const int index = static_cast<int>(i);
            return core::routeImageButton(widget, event,
                                          {[&](int b) { imgButton_Cur_MouseDown(index, b); },
                                           [&](int b) { imgButton_Cur_MouseUp(index, b); },
                                           [&] { imgButton_Cur_Click(index); }});
        }
    if (watched == imgButton_ShowCtrlB)
        return core::routeImageButton(widget, event,
                                      {[&](int b) { imgButton_ShowCtrlB_MouseDown(b); },
                                       [&](int b) { imgButton_ShowCtrlB_MouseUp(b); },
                                       [&] { imgButton_ShowCtrlB_Click(); }});
    if (watched == lblAngle && type == QEvent::MouseButtonRelease) {
        // Counts as a click only if the pointer is still over the label on release; pressing there
        // and letting go elsewhere does nothing. The release is used up either way.
        if (lblAngle->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            lblAngle_Click();
        return true;
    }
    return false;
}

// Takes presses on the window itself and those its child controls pass up, so that they start a
// drag as on the frames.
void frm_Main_ControlSmall::mousePressEvent(QMouseEvent* event)
{
    dragDown(event->button(), event->position().toPoint());
}

void frm_Main_ControlSmall::mouseMoveEvent(QMouseEvent* event)
{
    dragMove(event->buttons(), event->position().toPoint());
}

void frm_Main_ControlSmall::dragDown(Qt::MouseButton button, QPoint at)
{
    if (button != Qt::LeftButton)
        return;
    m_DragStart = at;
    m_Dragging = true;
}

void frm_Main_ControlSmall::dragMove(Qt::MouseButtons held, QPoint at)
{
    // The flag stays set: every later move with the left button held drags.
    if (!m_Dragging || !(held & Qt::LeftButton))
        return;
    // The start point is not updated, since the bar moves along under the pointer. With a start at
    // (10, 5) and the pointer now at (14, 5), the bar moves 4 pixels right and the pointer is at
    // (10, 5) of the bar again. Updating it as well would make the bar lag behind.
    move(pos() + (at - m_DragStart));
}

// Saves the bar's position for placeFromSettings to read at the next load.
void frm_Main_ControlSmall::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work, so that a second unload does not write the position again.
    unloaded_ = true;
    core::SessionState& s = core::session();
    const QPoint at(core::pixelsToTwipsX(x()), core::pixelsToTwipsY(y()));
    // Result becomes 1 when the settings were written and 0 when that failed; a failure does not
    // hold up the unload.
    s.Result = core::settings::writeValue(s.SettingsIni, "app", "CtlS",
                                          core::positionToSave(at, QSize(kFormWidth, kFormHeight), screenTwips()))
        ? 1
        : 0;
}

// The way for other code to have the position saved, since closeEvent turns a close down and saves
// nothing.
void frm_Main_ControlSmall::unloadByCode()
{
    Form_Unload();
}

void frm_Main_ControlSmall::closeEvent(QCloseEvent* event)
{
    // The bar goes only through its button back to the large window (or
    // with the program): closed by the window system's close key, it would
    // leave the operator with no control window at all, the large one being
    // hidden.
    event->ignore();
}

}  // namespace app::liveview
