// The main control window: load, close question and shutdown.

#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/snapshot_files.h"

#include "app/core/bitmaps.h"
#include "app/core/camera_file.h"
#include "app/core/camera_index.h"
#include "app/core/control_panel_state.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/shutdown.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/core/window_position.h"
#include "platform/paths/paths.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include <cmath>

namespace app::liveview {

namespace {

// In twips; at 15 twips to a pixel this is 258 pixels.
constexpr int kLoadHeight = 3870;
// The language section of the menu and label texts; the window title comes from the session's
// TitleSection instead.
const QString kCaptionSection = QStringLiteral("MAIN_CONTROL_B_A");

// A switch is on only when its value's leading number is exactly 1, so 2 counts as off, as does
// the default "0".
bool switchOn(const char* section, const char* key, int buffer)
{
    const QString value = core::settings::readValue(core::session().SettingsIni, section, key,
                                                    QStringLiteral("0"), buffer);
    return core::settings::leadingNumber(value) == 1.0;
}

// The screen's size in twips.
QSize screenTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 one is assumed, so placement still has a size to work
    // with.
    const QSize pixels = screen ? screen->geometry().size() : QSize(1024, 768);
    return {core::pixelsToTwipsX(pixels.width()), core::pixelsToTwipsY(pixels.height())};
}

}  // namespace

// Controls and menus must exist before the wiring, and the wiring must be done before Form_Load,
// which fills the list and may choose a camera in it.
frm_Main_ControlBig::frm_Main_ControlBig()
    : tmrRecLamp(this, QStringLiteral("tmrRecLamp"), true, 0),
      tmrMovChk(this, QStringLiteral("tmrMovChk"), false, 500),
      tmrLamp(this, QStringLiteral("tmrLamp"), true, 3000),
      tmrZoom(this, QStringLiteral("tmrZoom"), false, 500),
      Timer1(this, QStringLiteral("Timer1"), false, 1000)
{
    setObjectName(QStringLiteral("frm_Main_ControlBig"));
    buildControls();
    buildMenus();
    cmbCam->installEventFilter(this);
    watchPanelInput();
    wireZoom();
    wireButtons();
    wireMenus();
    tmrLamp.setHandler([this] { tmrLamp_Timer(); });
    // The combo box signals only a real change of index, so choosing the entry that is already
    // current does not run cmbCam_Click.
    connect(cmbCam, &QComboBox::currentIndexChanged, this, [this] { cmbCam_Click(); });
    // The load may connect the command-line camera, whose connect reaches
    // this window by name.
    core::forms::registerLoading(core::kBigPanel, this);
    Form_Load();
}

frm_Main_ControlBig::~frm_Main_ControlBig() = default;

void frm_Main_ControlBig::setCaptions()
{
    const core::SessionState& s = core::session();
    setWindowTitle(core::GetLangText(s.TitleSection, QStringLiteral("1")));
    const struct {
        QObject* target;
        int key;
    } captions[] = {
        {Mn_Main_File->menuAction(), 2}, {Mn_New, 3},       {mn_Delete, 4},       {Mn_Standby, 31},
        {Mn_End, 5},                     {Mn_Main_Display, 6}, {Mn_Main_Set->menuAction(), 10},
        {Mn_Quality, 12},                {Mn_CaptSpeed, 13}, {Mn_Pos, 14},         {Mn_TimeStamp, 15},
        {Mn_FileInfo, 16},               {Mn_Main_Help->menuAction(), 17},        {Mn_Version, 18},
        {Mn_AlarmReg, 28},               {Mn_Alarm, 29},     {Mn_ExternalControl, 34},
    };
    // Each target has to be a QAction, since the cast result is used unchecked; that is why menus
    // are entered through their menuAction().
    for (const auto& [target, key] : captions)
        qobject_cast<QAction*>(target)->setText(core::GetLangText(kCaptionSection, QString::number(key)));
    // Labels 0 to 5 take keys 19 to 24. Label 6 is left out, and 7 and 8 follow with keys 26 and
    // 27.
    for (int i = 0; i <= 5; ++i)
        lblLabel_Caption[static_cast<std::size_t>(i)]->setText(core::GetLangText(kCaptionSection, QString::number(19 + i)));
    lblLabel_Caption[7]->setText(core::GetLangText(kCaptionSection, QStringLiteral("26")));
    lblLabel_Caption[8]->setText(core::GetLangText(kCaptionSection, QStringLiteral("27")));
}

// Reads the settings file, so the session's SettingsIni must be set first. Buttons that are
// switched off are hidden as well as disabled.
void frm_Main_ControlBig::applySettingsSwitches()
{
    const bool alarmOut = switchOn("Alarm", "ForceOut", core::settings::kShortBuffer);
    cmdAlarmOut->setEnabled(alarmOut);
    cmdAlarmOut->setVisible(alarmOut);
    const bool service = switchOn("Mode", "ManufactureMode", core::settings::kBuffer);
    for (QPushButton* button : {cmdGetMac, cmdIni}) {
        button->setEnabled(service);
        button->setVisible(service);
    }
}

void frm_Main_ControlBig::setInitialPictures()
{
    for (int code : {1021, 1138, 1022, 1023, 1025, 1026, 1027, 1062, 1081, 1079})
        LoadImage_ControlB(code, 0);
    for (int i = 0; i < 10; ++i) {
        LoadImage_ControlB(1001, i);
        LoadImage_ControlB(1063, i);
    }
    for (int i = 0; i < 8; ++i)
        LoadImage_ControlB(1041, i);
}

void frm_Main_ControlBig::placeAtTwips(int left, int top)
{
    move(core::twipsToPixelsX(left), core::twipsToPixelsY(top));
}

// Reads back the "CtlB" value that Form_Unload writes. Window and screen are both measured in
// twips, and the window's height must be final by now because it goes into the placement.
void frm_Main_ControlBig::placeFromSettings()
{
    const QString saved = core::settings::readValue(core::session().SettingsIni, "app", "CtlB", QString());
    const QSize size(core::pixelsToTwipsX(width()), core::pixelsToTwipsY(height()));
    const QPoint at = core::placeFromSaved(saved, size, screenTwips());
    placeAtTwips(at.x(), at.y());
}

// Brings the window up in one of two ways: taking over from a panel switch, with the position held
// in the session, or as a fresh start, with the position from the settings and possibly a
// command-line camera. The camera is chosen in the list only near the end, when pictures, size and
// place are set.
void frm_Main_ControlBig::Form_Load()
{
    core::SessionState& s = core::session();
    setCaptions();
    Mn_Standby->setChecked(s.StandbyIndex != -1);
    // Must come before the settings switches, the saved placement and the "lastfile" entry, which
    // all use this path.
    s.SettingsIni = s.AppPath / std::string(platform::paths::kSettingsFileName);
    applySettingsSwitches();

    // The zoom indicator: its unit is the bar's travel per percent.
    s.ZoomDragging = false;
    // The travel is the bar's height less the knob's, in whole twips per percent: a bar of 2000
    // and a knob of 500 give 15.
    s.ZoomBarUnit = static_cast<std::int16_t>(
        std::lround((core::pixelsToTwipsY(imgZoomBack->height()) - core::pixelsToTwipsY(pictZoomPos->height())) / 100.0));
    pictZoomPos->move(pictZoomBack->x() + pictZoomBack->width() / 2 - pictZoomPos->width() / 2, pictZoomPos->y());
    // The order matters: raised last, the knob lies above imgZoomBack instead of being covered by
    // it.
    imgZoomBack->raise();
    pictZoomPos->raise();

    if (s.CameraType == 20)
        Mn_ExternalControl->setVisible(s.ExtCtrlCount != 0);

    setInitialPictures();
    // The status pictures of the connection state before the load connects
    // anything.
    if (s.Connected) {
        // While recording, the record button is dimmed, the stop button usable and the lamp on;
        // when idle it is the reverse.
        LoadImage_ControlB(s.Recording ? core::kRecordButtonDimmed : core::kRecordButtonUsable, 0);
        LoadImage_ControlB(s.Recording ? core::kStopButtonUsable : core::kStopButtonDimmed, 0);
        LoadImage_ControlB(s.Recording ? core::kRecordLampOn : core::kRecordLampOff, 0);
    } else {
        LoadImage_ControlB(core::kRecordButtonDimmed, 0);
        LoadImage_ControlB(core::kStopButtonDimmed, 0);
        LoadImage_ControlB(core::kRecordLampOff, 0);
    }
    LoadImage_ControlB(1191, 1);
    // Fixed before the placement below, which measures the window's height.
    setFixedHeight(core::twipsToPixelsY(kLoadHeight));

    if (s.PanelSwitched) {
        setUpPanelForType(s.CameraType);
        AddCameraFile();
        placeAtTwips(s.BigPanelLeft, s.BigPanelTop);
        // Cleared once used, so that a later load does not take the switch path by mistake.
        s.PanelSwitched = false;
    } else {
        placeFromSettings();
        platform::paths::enterProgramFolder();
        if (!s.CommandLine.isEmpty()) {
            // The list shows the command-line camera alone, but the windows
            // that choose among the camera files (the memory card's chooser,
            // the standby list, the file information) read the index.
            core::camera_index::rebuildProgramIndex();
            const QString name = core::camera_file::readValue(s.CommandLine.toStdString(), "CAMERA", "NAME");
            // Adding the first item to an empty combo box makes it current, which would run
            // cmbCam_Click too early. The blocker keeps that quiet, and going back to -1 makes the
            // later choice of index 0 a real change that does signal. It ends with this branch.
            const QSignalBlocker quiet(cmbCam);
            cmbCam->addItem(name, 0);
            cmbCam->setCurrentIndex(-1);
        } else {
            AddCameraFile();
        }
        Mn_FileInfo->setEnabled(s.CameraFileCount != 0);
    }

    cmbCam->setCurrentIndex(s.CamListIndex);
    if (!s.CommandLine.isEmpty()) {
        core::settings::writeValue(s.SettingsIni, "app", "lastfile", s.CameraFilePath);
        cmbCam->setCurrentIndex(0);
    }
    // Tested last because the choice of a camera just above may have connected it. It also
    // overrides what setUpPanelForType enabled for the type.
    if (!s.Connected)
        for (QAction* action : {Mn_Quality, Mn_Pos, Mn_CaptSpeed, Mn_Alarm, Mn_AlarmReg})
            action->setEnabled(false);
}

// Types not named below keep the full panel with all ten positions. Types 1 and 20 lose positions,
// zoom slider and angle step, though 20 keeps the alarm menus; types 0 and 2 keep six positions
// and the angle step. The zoom buttons follow their own rule in core.
void frm_Main_ControlBig::setUpPanelForType(int cameraType)
{
    // Position buttons: how many stay usable; the rest show greyed.
    int usablePositions = 10;
    bool zoom = true;
    bool angle = true;
    bool alarms = true;
    if (cameraType == 1 || cameraType == 20) {
        usablePositions = 0;
        zoom = false;
        angle = false;
        alarms = cameraType == 20;
    } else if (cameraType == 0 || cameraType == 2) {
        usablePositions = 6;
        zoom = false;
        alarms = false;
    }
    VScrollZoom->setVisible(zoom);
    imgZoomIn->setVisible(core::zoomButtonsShown(static_cast<std::int16_t>(cameraType)));
    imgZoomOut->setVisible(core::zoomButtonsShown(static_cast<std::int16_t>(cameraType)));
    for (int i = 0; i < 10; ++i) {
        QLabel* button = imgButton_Pos[static_cast<std::size_t>(i)];
        const bool usable = i < usablePositions;
        // Usable buttons take pictures from 1001 and greyed ones from 1091, so for type 0 the
        // button at index 6 shows 1097.
        setPicture(button, (usable ? 1001 : 1091) + i);
        button->setEnabled(usable);
    }
    imgButton_AnglePre->setEnabled(angle);
    imgButton_AngleNext->setEnabled(angle);
    Mn_Alarm->setEnabled(alarms);
    Mn_AlarmReg->setEnabled(alarms);
    Mn_Pos->setEnabled(true);
}

void frm_Main_ControlBig::Mn_End_Click()
{
    close();
}

void frm_Main_ControlBig::Mn_Version_Click()
{
    // Nothing happens when the form cannot be had.
    if (QWidget* about = core::forms::get(QStringLiteral("frmHelp_LumoAbout")))
        about->show();
}

// With the compact panel in use the window closes without a question and MainClosing stays as it
// was. Otherwise any answer but Cancel sets MainClosing, which is what lets Form_Unload end the
// program.
bool frm_Main_ControlBig::Form_QueryUnload()
{
    core::SessionState& s = core::session();
    if (s.SmallPanel)
        return true;
    if (core::ShowMessage(107) == core::kAnswerCancel)
        return false;
    s.MainClosing = true;
    return true;
}

// The position is saved on every close that goes ahead; the shutdown follows only when MainClosing
// is set.
void frm_Main_ControlBig::Form_Unload()
{
    core::SessionState& s = core::session();
    const QSize size(core::pixelsToTwipsX(width()), core::pixelsToTwipsY(height()));
    const QPoint at(core::pixelsToTwipsX(x()), core::pixelsToTwipsY(y()));
    s.Result = core::settings::writeValue(s.SettingsIni, "app", "CtlB", core::positionToSave(at, size, screenTwips()))
        ? 1
        : 0;
    if (!s.MainClosing)
        return;

    core::forms::unload(QStringLiteral("frmCamW_P8"));
    core::forms::unload(QStringLiteral("frmCamW_Mpeg4"));
    // Reset before the list is cleared, so cmbCam_Click, which the change to -1 sets off in this
    // window, already finds no chosen camera in the session.
    s.CamListIndex = -1;
    QComboBox* activeList = cmbCam;
    // With the compact panel in use its list is the one to clear; the lookup may yield null, hence
    // the check below.
    if (s.SmallPanel)
        activeList = core::formControl<QComboBox>(core::kSmallPanel, "cmbCam");
    if (activeList)
        activeList->setCurrentIndex(-1);
    deleteSnapshotTempFiles();
    // Comes last, after the list is cleared and the temporary snapshots are deleted.
    core::endProgram();
}

// Ignoring the event keeps the window open with nothing saved. Form_Unload runs only after the
// question has been passed, since it acts on the MainClosing flag set there.
void frm_Main_ControlBig::closeEvent(QCloseEvent* event)
{
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

}  // namespace app::liveview
