#include "app/liveview/frm_Main_ControlBig.h"

#include "app/core/bitmaps.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace app::liveview {

namespace {

using core::twipsToPixels;

// Geometry in twips.
const QSize kFormSize(6000, 3870);
const QRect kStatusRect(240, 240, 5520, 360);
const QRect kRecStartRect(240, 840, 570, 390);
const QRect kRecStopRect(900, 840, 570, 390);
const QRect kRecLampRect(1560, 900, 240, 240);

QLabel* imageControl(QWidget* form, const char* name, const QRect& twips)
{
    auto* image = new QLabel(form);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(twipsToPixels(twips));
    image->setScaledContents(true);
    return image;
}

}  // namespace

frm_Main_ControlBig::frm_Main_ControlBig()
    : lblCamStatus(new QLabel(this)),
      imgButton_RecStart(imageControl(this, "imgButton_RecStart", kRecStartRect)),
      imgButton_RecStop(imageControl(this, "imgButton_RecStop", kRecStopRect)),
      imgRecLmp(imageControl(this, "imgRecLmp", kRecLampRect)),
      tmrRecLamp(this, QStringLiteral("tmrRecLamp"), true, 0)
{
    setObjectName(QStringLiteral("frm_Main_ControlBig"));
    lblCamStatus->setObjectName(QStringLiteral("lblCamStatus"));
    lblCamStatus->setTextFormat(Qt::PlainText);
    lblCamStatus->setGeometry(twipsToPixels(kStatusRect));
    setFixedSize(twipsToPixels(kFormSize));
    Form_Load();
}

void frm_Main_ControlBig::Form_Load()
{
    const core::SessionState& s = core::session();
    setWindowTitle(core::GetLangText(s.TitleSection, QStringLiteral("1")));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Not connected yet: the form is not registered while it loads, so its
    // pictures are set here rather than through SetMainStatus.
    LoadImage_ControlB(core::kRecordButtonDimmed, 0);
    LoadImage_ControlB(core::kStopButtonDimmed, 0);
    LoadImage_ControlB(core::kRecordLampOff, 0);
}

void frm_Main_ControlBig::LoadImage_ControlB(int code, int /*index*/)
{
    QLabel* target = nullptr;
    switch (code) {
    case core::kRecordButtonUsable:
    case core::kRecordButtonDimmed:
        target = imgButton_RecStart;
        break;
    case core::kStopButtonUsable:
    case core::kStopButtonDimmed:
        target = imgButton_RecStop;
        break;
    case core::kRecordLampOff:
    case core::kRecordLampOn:
        target = imgRecLmp;
        break;
    default:
        return;
    }
    target->setPixmap(QPixmap::fromImage(core::bitmapResource(code)));
}

void frm_Main_ControlBig::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Queued: a quit closes the windows itself, this one among them.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}  // namespace app::liveview
