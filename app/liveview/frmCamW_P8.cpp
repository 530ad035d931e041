/*
 * Builds the JPEG camera window around its hosted control and prepares it for the first picture.
 * The constructor makes the popup menu, the layout, the timer handlers and the event connection,
 * then Form_Load fills in the texts, the title and the position. The control's events all enter
 * through onControlEvent, which picks the handler by event name.
 */
#include "app/liveview/frmCamW_P8.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace app::liveview {

namespace {

// The item starts without text; Form_Load gives it the caption in the program's language.
QAction* menuItem(QMenu* menu, const char* name)
{
    QAction* item = menu->addAction(QString());
    item->setObjectName(QLatin1String(name));
    return item;
}

}  // namespace

// Both timers start disabled: Lumo1_EndDownloading arms tmrCheck, and startAlarmRecording arms
// Timer1 after setting its interval.
frmCamW_P8::frmCamW_P8()
    : Lumo1(new core::HostedControl(this, QStringLiteral("Lumo1"), core::kCameraControlProgId,
                                    core::kCameraControlLibrary)),
      tmrCheck(this, QStringLiteral("tmrCheck"), false, 500),
      Timer1(this, QStringLiteral("Timer1"), false, 0),
      rightclick(new QMenu(this))
{
    setObjectName(QStringLiteral("frmCamW_P8"));
    // Must run before connectMenu and Form_Load, because the menu actions are null until then.
    buildPopupMenu();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout holds the window at its size hint, so the window follows the picture's fixed size
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // m_ControlTwips starts at 4800 x 3600, which at 15 twips per pixel gives 320 x 240.
    // sizeToPicture replaces it later.
    if (QWidget* picture = Lumo1->widget()) {
        // Design size: 320 x 240 pixels.
        picture->setFixedSize(core::twipsToPixels(m_ControlTwips));
        layout->addWidget(picture);
    }
    tmrCheck.setHandler([this] { tmrCheck_Timer(); });
    Timer1.setHandler([this] { Timer1_Timer(); });
    connectMenu();
    if (Lumo1->control())
        connect(Lumo1->control(), &platform::automation::AutomationObject::eventFired, this,
                [this](std::int32_t, const QString& name, const std::vector<platform::automation::Variant>& args) {
                    onControlEvent(name, args);
                });
    Form_Load();
}

void frmCamW_P8::buildPopupMenu()
{
    rightclick->setObjectName(QStringLiteral("rightclick"));
    menu_640x480 = menuItem(rightclick, "menu_640x480");
    menu_320x240 = menuItem(rightclick, "menu_320x240");
    menu_160x120 = menuItem(rightclick, "menu_160x120");
    rightclick->addSeparator()->setObjectName(QStringLiteral("menu_bar1"));
    menu_prop = menuItem(rightclick, "menu_prop");
    rightclick->addSeparator()->setObjectName(QStringLiteral("Mn_Bar2"));
    Mn_MotionDetect = menuItem(rightclick, "Mn_MotionDetect");
    Mn_MotionDetect->setCheckable(true);
    // Being checkable does not make the sizes exclusive: without a QActionGroup, Qt leaves the
    // other ticks as they are.
    for (QAction* size : {menu_640x480, menu_320x240, menu_160x120})
        size->setCheckable(true);
}

void frmCamW_P8::Form_Load()
{
    const QString section = QStringLiteral("SET_CAMW_A");
    // The text numbers rise with the picture size, the reverse of the menu's order.
    menu_160x120->setText(core::GetLangText(section, QStringLiteral("1")));
    menu_320x240->setText(core::GetLangText(section, QStringLiteral("2")));
    menu_640x480->setText(core::GetLangText(section, QStringLiteral("3")));
    menu_prop->setText(core::GetLangText(section, QStringLiteral("4")));
    Mn_MotionDetect->setText(core::GetLangText(section, QStringLiteral("5")));
    const core::SessionState& s = core::session();
    // Read once at load, so the session needs the camera's name before this window is created.
    setWindowTitle(s.CameraName + s.CameraIDSuffix);
    // The work area as the mailbox window reports it; loading this window
    // loads the mailbox.
    core::forms::get(QStringLiteral("frmHide_MsgBox"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    tmrCheck.setEnabled(false);
}

}  // namespace app::liveview
