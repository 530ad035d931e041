// The main control window's controls: one table of names, kinds and twips
// rectangles, turned into widgets at load; the menu bar with its items.

#include "app/core/control_table.h"
#include "app/core/twips.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

namespace app::liveview {

namespace {

using core::ControlKind;
using core::ControlRow;

// Window size in twips; the height is the one the load fixes.
constexpr int kFormWidth = 10500;
// The lowest controls end at 3270 + 360 = 3630, which leaves 240 twips below them. A row placed
// further down than 3870 would be cut off, as the window size is fixed.
constexpr int kFormHeight = 3870;
// The controls begin at 450 twips, so the bar ends 120 twips above the first row. A taller bar
// would eat into that gap.
constexpr int kMenuBarHeight = 330;

// Each row holds the name, the index (-1 for a control that is not part of an array), the kind,
// and left, top, width and height in twips. Lamps are centred under their position buttons: button
// 0 has its middle at 5490 + 390 = 5880, and led 0 at 5805 + 75 = 5880. Some rectangles overlap on
// purpose, such as the angle label and its entry box, or the zoom track, the bar and the knob, so
// keep the order of those rows.
const ControlRow kControls[] = {
    {"lblLabel_Caption", 0, ControlKind::Caption, {150, 450, 3000, 240}},
    {"cmbCam", -1, ControlKind::Combo, {150, 705, 3000, 360}},
    {"lblLabel_Caption", 1, ControlKind::Caption, {150, 1170, 1950, 240}},
    {"lblCurrentPictMode", -1, ControlKind::Caption, {2100, 1170, 1050, 240}},
    {"lblCamStatus", -1, ControlKind::Field, {150, 1425, 3000, 300}},
    {"imgButton_RecStart", -1, ControlKind::Image, {150, 1800, 570, 390}},
    {"imgButton_RecStop", -1, ControlKind::Image, {780, 1800, 570, 390}},
    {"imgRecLmp", -1, ControlKind::Image, {1455, 1875, 240, 240}},
    {"imgButton_Snap", -1, ControlKind::Image, {1770, 1800, 570, 390}},
    {"imgButton_PlayBack", -1, ControlKind::Image, {2400, 1800, 570, 390}},
    {"lblLabel_Caption", 2, ControlKind::Caption, {150, 2280, 3000, 240}},
    {"imgButton_ShowCtrlS", -1, ControlKind::Image, {150, 2535, 570, 390}},
    {"imgButton_Resize", -1, ControlKind::Image, {780, 2535, 570, 390}},
    {"lblLabel_Caption", 3, ControlKind::Caption, {150, 3000, 3000, 240}},
    {"lblCamCurrentPos", -1, ControlKind::Field, {150, 3255, 3000, 300}},
    {"lblLabel_Caption", 4, ControlKind::Caption, {3330, 450, 1950, 240}},
    {"imgMotorBase", -1, ControlKind::Image, {3435, 705, 1740, 1740}},
    {"imgButton_Cur", 0, ControlKind::Image, {3630, 1800, 450, 450}},
    {"imgButton_Cur", 1, ControlKind::Image, {3450, 1350, 450, 450}},
    {"imgButton_Cur", 2, ControlKind::Image, {3630, 900, 450, 450}},
    {"imgButton_Cur", 3, ControlKind::Image, {4080, 720, 450, 450}},
    {"imgButton_Cur", 4, ControlKind::Image, {4530, 900, 450, 450}},
    {"imgButton_Cur", 5, ControlKind::Image, {4710, 1350, 450, 450}},
    {"imgButton_Cur", 6, ControlKind::Image, {4530, 1800, 450, 450}},
    {"imgButton_Cur", 7, ControlKind::Image, {4080, 1980, 450, 450}},
    {"imgCurCenter", -1, ControlKind::Image, {4080, 1350, 450, 450}},
    {"lblLabel_Caption", 5, ControlKind::Caption, {3330, 2520, 1950, 240}},
    {"imgButton_AnglePre", -1, ControlKind::Image, {3330, 2790, 450, 390}},
    {"lblAngle", -1, ControlKind::Field, {3840, 2790, 930, 390}},
    {"txtAngle", -1, ControlKind::TextBox, {3840, 2790, 930, 390}},
    {"imgButton_AngleNext", -1, ControlKind::Image, {4830, 2790, 450, 390}},
    {"cmdAlarmOut", -1, ControlKind::Button, {3330, 3270, 1950, 360}},
    {"lblLabel_Caption", 7, ControlKind::Caption, {5490, 450, 4140, 240}},
    {"imgButton_Pos", 0, ControlKind::Image, {5490, 750, 780, 525}},
    {"imgButton_Pos", 1, ControlKind::Image, {6330, 750, 780, 525}},
    {"imgButton_Pos", 2, ControlKind::Image, {7170, 750, 780, 525}},
    {"imgButton_Pos", 3, ControlKind::Image, {8010, 750, 780, 525}},
    {"imgButton_Pos", 4, ControlKind::Image, {8850, 750, 780, 525}},
    {"imgButton_Pos", 5, ControlKind::Image, {5490, 1620, 780, 525}},
    {"imgButton_Pos", 6, ControlKind::Image, {6330, 1620, 780, 525}},
    {"imgButton_Pos", 7, ControlKind::Image, {7170, 1620, 780, 525}},
    {"imgButton_Pos", 8, ControlKind::Image, {8010, 1620, 780, 525}},
    {"imgButton_Pos", 9, ControlKind::Image, {8850, 1620, 780, 525}},
    {"led", 0, ControlKind::Image, {5805, 1335, 150, 150}},
    {"led", 1, ControlKind::Image, {6645, 1335, 150, 150}},
    {"led", 2, ControlKind::Image, {7485, 1335, 150, 150}},
    {"led", 3, ControlKind::Image, {8325, 1335, 150, 150}},
    {"led", 4, ControlKind::Image, {9165, 1335, 150, 150}},
    {"led", 5, ControlKind::Image, {5805, 2205, 150, 150}},
    {"led", 6, ControlKind::Image, {6645, 2205, 150, 150}},
    {"led", 7, ControlKind::Image, {7485, 2205, 150, 150}},
    {"led", 8, ControlKind::Image, {8325, 2205, 150, 150}},
    {"led", 9, ControlKind::Image, {9165, 2205, 150, 150}},
    {"cmdGetMac", -1, ControlKind::Button, {5490, 3270, 2010, 360}},
    {"cmdIni", -1, ControlKind::Button, {7620, 3270, 2010, 360}},
    {"lblLabel_Caption", 8, ControlKind::Caption, {9780, 450, 600, 240}},
    {"imgZoomIn", -1, ControlKind::Image, {9780, 750, 570, 390}},
    {"pictZoomBack", -1, ControlKind::Track, {9930, 1230, 210, 1500}},
    {"imgZoomBack", -1, ControlKind::Image, {9930, 1230, 210, 1500}},
    {"pictZoomPos", -1, ControlKind::Thumb, {9900, 1920, 270, 105}},
    {"VScrollZoom", -1, ControlKind::Slider, {10200, 1230, 210, 1500}},
    {"imgZoomOut", -1, ControlKind::Image, {9780, 2790, 570, 390}},
};

// Finds a widget made from the table by name and index. The default of -1 matches the rows of
// single controls, so only array members need to pass an index.
template <typename T>
T* child(QWidget* form, const char* name, int index = -1)
{
    return core::tableControl<T>(form, name, index);
}

// The action starts without text and is known only by its object name, so the caption has to be
// set elsewhere. The menu owns the action.
QAction* item(QMenu* menu, const char* name, bool checkable = false)
{
    QAction* action = menu->addAction(QString());
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
}

// Adding a menu to a bar does not hand over ownership in Qt, so the bar is made its parent here.
// The menu and the action that stands for it on the bar get the same object name, so a lookup by
// name works for either type.
QMenu* topMenu(QMenuBar* bar, const char* name)
{
    auto* menu = new QMenu(bar);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    bar->addMenu(menu);
    return menu;
}

// The first selector matches only while the window's object name is frm_Main_ControlBig. The label
// rules go by the panelRole property, and a label without one of these roles keeps its plain look.
// Qt does not restyle a widget by itself when such a property changes after the style was applied.
const char* const kPanelStyle = R"(
#frm_Main_ControlBig { background: #3a4048; }
QLabel[panelRole="caption"] { color: #c8d0da; font-weight: bold; }
QLabel[panelRole="field"] { color: #9bf29b; background: #1d2126; border: 1px solid #15181b;
                            border-radius: 2px; padding-left: 4px; }
QLabel[panelRole="track"] { background: #1d2126; border: 1px solid #15181b; border-radius: 3px; }
QLabel[panelRole="thumb"] { background: #e6e9ee; border: 1px solid #15181b; border-radius: 2px; }
QMenuBar { background: #2c3138; color: #e6e9ee; }
QMenuBar::item:selected { background: #4a525c; }
)";

}  // namespace

// Creates the widgets from the table first and then binds the members to them. It has to come
// before buildMenus, which takes the window width, and before watchPanelInput, which uses the
// pointers.
void frm_Main_ControlBig::buildControls()
{
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QLatin1String(kPanelStyle));
    setFixedSize(core::twipsToPixels(QSize(kFormWidth, kFormHeight)));
    core::buildControls(this, kControls);

    // From here on names and types must agree with the table rows, because several of the pointers
    // are used right after they are fetched.
    cmbCam = child<QComboBox>(this, "cmbCam");
    lblCamStatus = child<QLabel>(this, "lblCamStatus");
    lblCurrentPictMode = child<QLabel>(this, "lblCurrentPictMode");
    lblCamCurrentPos = child<QLabel>(this, "lblCamCurrentPos");
    lblAngle = child<QLabel>(this, "lblAngle");
    lblAngle->setAlignment(Qt::AlignCenter);
    lblCurrentPictMode->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    // The table has no caption with index 6, so that number is left out and its slot is not filled
    // here. Code that walks the whole array has to allow for that.
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8})
        lblLabel_Caption[static_cast<std::size_t>(i)] = child<QLabel>(this, "lblLabel_Caption", i);
    // The picture buttons are labels, and a QLabel has no click signal. That is why their presses
    // and clicks have to come through the event filter.
    imgButton_RecStart = child<QLabel>(this, "imgButton_RecStart");
    imgButton_RecStop = child<QLabel>(this, "imgButton_RecStop");
    imgRecLmp = child<QLabel>(this, "imgRecLmp");
    imgButton_Snap = child<QLabel>(this, "imgButton_Snap");
    imgButton_PlayBack = child<QLabel>(this, "imgButton_PlayBack");
    imgButton_ShowCtrlS = child<QLabel>(this, "imgButton_ShowCtrlS");
    imgButton_Resize = child<QLabel>(this, "imgButton_Resize");
    imgButton_AnglePre = child<QLabel>(this, "imgButton_AnglePre");
    imgButton_AngleNext = child<QLabel>(this, "imgButton_AngleNext");
    imgMotorBase = child<QLabel>(this, "imgMotorBase");
    imgCurCenter = child<QLabel>(this, "imgCurCenter");
    txtAngle = child<QLineEdit>(this, "txtAngle");
    // The limit counts characters, so 999 is the largest plain number that fits. It also cuts text
    // set by code.
    txtAngle->setMaxLength(3);
    // The angle entry shows only while the step is being typed.
    txtAngle->setVisible(false);
    // The arrays are filled by index, so a handler's index is also the index in the table: 0 to 7
    // for the pad, 0 to 9 for the position buttons and their lamps.
    core::bindArray(this, "imgButton_Cur", imgButton_Cur);
    core::bindArray(this, "imgButton_Pos", imgButton_Pos);
    core::bindArray(this, "led", led);
    imgZoomIn = child<QLabel>(this, "imgZoomIn");
    imgZoomOut = child<QLabel>(this, "imgZoomOut");
    imgZoomBack = child<QLabel>(this, "imgZoomBack");
    pictZoomBack = child<QLabel>(this, "pictZoomBack");
    pictZoomPos = child<QLabel>(this, "pictZoomPos");
    // A hidden slider still keeps its value, and the switch to the compact window reads the zoom
    // from it whether it is shown or not.
    VScrollZoom = child<QSlider>(this, "VScrollZoom");
    cmdAlarmOut = child<QPushButton>(this, "cmdAlarmOut");
    cmdGetMac = child<QPushButton>(this, "cmdGetMac");
    cmdIni = child<QPushButton>(this, "cmdIni");
    // Service buttons with fixed captions (no UI text names them),
    // invisible and disabled by design; the settings switches show them.
    cmdAlarmOut->setText(QStringLiteral("Alarm Output"));
    cmdGetMac->setText(QStringLiteral("MAC Address"));
    cmdIni->setText(QStringLiteral("Factory Default"));
    // Hiding and disabling are separate states in Qt, so code that brings one of these buttons
    // back has to both show and enable it.
    for (QPushButton* service : {cmdAlarmOut, cmdGetMac, cmdIni}) {
        service->setVisible(false);
        service->setEnabled(false);
    }
    // The slider shows only for the camera types that have one.
    VScrollZoom->setVisible(false);
}

// Builds the bar from left to right in the order of the calls. Only the version and end items are
// connected here; the other items are just created and kept in members.
void frm_Main_ControlBig::buildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // No layout manages the bar, so it is placed by hand. The width is right only once
    // buildControls has fixed the window size.
    menuBar->setGeometry(0, 0, width(), core::twipsToPixelsY(kMenuBarHeight));

    Mn_Main_File = topMenu(menuBar, "Mn_Main_File");
    Mn_New = item(Mn_Main_File, "Mn_New");
    mn_Delete = item(Mn_Main_File, "mn_Delete");
    Mn_Main_File->addSeparator();
    // Qt flips the check mark of a checkable item before it sends triggered, so a handler already
    // finds the new state.
    Mn_Standby = item(Mn_Main_File, "Mn_Standby", true);
    Mn_Main_File->addSeparator();
    Mn_End = item(Mn_Main_File, "Mn_End");

    // The Display item opens its dialog itself: no drop-down.
    Mn_Main_Display = menuBar->addAction(QString());
    Mn_Main_Display->setObjectName(QStringLiteral("Mn_Main_Display"));

    // Added after the Display action, which therefore stands between the File and Set menus.
    Mn_Main_Set = topMenu(menuBar, "Mn_Main_Set");
    Mn_Quality = item(Mn_Main_Set, "Mn_Quality");
    Mn_CaptSpeed = item(Mn_Main_Set, "Mn_CaptSpeed");
    Mn_Pos = item(Mn_Main_Set, "Mn_Pos");
    Mn_AlarmReg = item(Mn_Main_Set, "Mn_AlarmReg", true);
    Mn_Alarm = item(Mn_Main_Set, "Mn_Alarm");
    Mn_Main_Set->addSeparator();
    Mn_TimeStamp = item(Mn_Main_Set, "Mn_TimeStamp");
    Mn_Main_Set->addSeparator();
    Mn_FileInfo = item(Mn_Main_Set, "Mn_FileInfo");
    Mn_ExternalControl = item(Mn_Main_Set, "Mn_ExternalControl");
    // The item exists but takes no place in the menu until it is made visible, so its pointer can
    // be used meanwhile.
    Mn_ExternalControl->setVisible(false);

    Mn_Main_Help = topMenu(menuBar, "Mn_Main_Help");
    Mn_Version = item(Mn_Main_Help, "Mn_Version");
    // With the window as context object, Qt drops the connection when the window is destroyed, so
    // the captured pointer is not used afterwards.
    connect(Mn_Version, &QAction::triggered, this, [this] { Mn_Version_Click(); });

    connect(Mn_End, &QAction::triggered, this, [this] { Mn_End_Click(); });
}

}  // namespace app::liveview
