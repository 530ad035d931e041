// The JPEG camera window's mouse handling: the popup menu with the frame
// sizes, the properties box and the motion grid; the time stamp placed by
// Shift-click; the camera steered by double-click.

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/time_stamp_settings.h"
#include "app/liveview/frmCamW_P8.h"
#include "app/liveview/steering.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace app::liveview {

namespace {

using platform::automation::Variant;

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kShiftAlone = 1;

}  // namespace

void frmCamW_P8::connectMenu()
{
    connect(menu_160x120, &QAction::triggered, this, [this] { menu_160x120_Click(); });
    connect(menu_320x240, &QAction::triggered, this, [this] { menu_320x240_Click(); });
    connect(menu_640x480, &QAction::triggered, this, [this] { menu_640x480_Click(); });
    connect(menu_prop, &QAction::triggered, this, [this] { menu_prop_Click(); });
    // The item's check mark is the handler's to set: the mark the menu
    // toggled on the way is put back first.
    connect(Mn_MotionDetect, &QAction::triggered, this, [this] {
        Mn_MotionDetect->setChecked(!Mn_MotionDetect->isChecked());
        Mn_MotionDetect_Click();
    });
}

void frmCamW_P8::Lumo1_MouseDown(int Button, int Shift, int x, int y)
{
    core::SessionState& s = core::session();
    // The control reports pixels; the window works in twips.
    const double X = static_cast<double>(x) * s.TwipsPerPixelX;
    const double Y = static_cast<double>(y) * s.TwipsPerPixelY;
    m_PressX = roundHalfEven(X);
    m_PressY = roundHalfEven(Y);
    if (Button == kLeftButton && Shift == kShiftAlone) {
        s.TsLeftPos = static_cast<std::int16_t>(roundHalfEven(X / s.TwipsPerPixelX));
        s.TsTopPos = static_cast<std::int16_t>(roundHalfEven(Y / s.TwipsPerPixelY));
        core::SaveTimeStampSettings();
        return;
    }
    if (Button != kRightButton)
        return;
    std::vector<Variant> size{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    s.Result = Lumo1->call("GetFrameSize", size);
    const std::int16_t width = core::I2Of(size[0]);
    for (auto [item, itemWidth] : {std::pair{menu_640x480, 640}, {menu_320x240, 320}, {menu_160x120, 160}}) {
        item->setEnabled(s.Result == 0);
        item->setChecked(s.Result == 0 && width == itemWidth);
    }
    if (s.CameraType == 20 || s.CameraType == 11) {
        std::vector<Variant> motion{Variant(s.MotionDetect), Variant(s.MotionUpdateSec), Variant(s.MotionDetectSec),
                                    Variant(s.MotionMask)};
        s.Result = Lumo1->call("GetMotionDetectInformation", motion);
        if (s.Result == 0) {
            s.MotionDetect = core::I2Of(motion[0]);
            s.MotionUpdateSec = core::I2Of(motion[1]);
            s.MotionDetectSec = core::I2Of(motion[2]);
            s.MotionMask = core::I2Of(motion[3]);
        }
        Mn_MotionDetect->setEnabled(s.MotionDetect != 0);
    } else {
        Mn_MotionDetect->setEnabled(false);
    }
    Mn_MotionDetect->setChecked(s.MotionDisplayOn);
}

void frmCamW_P8::Lumo1_MouseUp(int Button, int, int, int)
{
    // Shown without waiting for it: the menu's choice comes back through
    // its items' handlers, and no handler is held up while it is open.
    if (Button == kRightButton)
        rightclick->popup(QCursor::pos());
}

void frmCamW_P8::Lumo1_DblClick()
{
    core::SessionState& s = core::session();
    if (s.CameraType == 1 || s.CameraType == 20)
        return;
    if (s.CameraType == 0 || s.CameraType == 2)
        s.ZoomPos = 100;
    const PanTilt shift = doubleClickShift(m_PressX, m_PressY, m_ControlTwips, s.FrameSizeIndex, s.ZoomPos);
    const int sign = s.UpsideDown ? 1 : -1;
    const std::int32_t pan = static_cast<std::int16_t>(s.PanPos + sign * shift.pan);
    const std::int32_t tilt = static_cast<std::int16_t>(s.TiltPos + sign * shift.tilt);
    // At or beyond a limit is the limit.
    const auto limit = [](std::int32_t value, std::int32_t low, std::int32_t high) {
        if (value <= low)
            return low;
        if (value >= high)
            return high;
        return value;
    };
    s.PanPos = static_cast<std::int16_t>(limit(pan, s.PanMin, s.PanMax));
    s.TiltPos = static_cast<std::int16_t>(limit(tilt, s.TiltMin, s.TiltMax));
    s.Result = Lumo1->call("MoveMotorPos", {Variant(s.PanPos), Variant(s.TiltPos), Variant(std::int16_t(0))});
}

void frmCamW_P8::setFrameSize(int width, int height, std::int16_t index)
{
    core::SessionState& s = core::session();
    s.Result = Lumo1->call("SetFrameSize", {Variant(std::int16_t(width)), Variant(std::int16_t(height))});
    s.FrameSizeIndex = index;
}

void frmCamW_P8::menu_160x120_Click()
{
    setFrameSize(160, 120, 0);
}

void frmCamW_P8::menu_320x240_Click()
{
    setFrameSize(320, 240, 1);
}

void frmCamW_P8::menu_640x480_Click()
{
    setFrameSize(640, 480, 2);
}

void frmCamW_P8::menu_prop_Click()
{
    if (QWidget* properties = core::forms::get(QStringLiteral("frmProp")))
        properties->show();
}

void frmCamW_P8::Mn_MotionDetect_Click()
{
    core::SessionState& s = core::session();
    const bool on = !Mn_MotionDetect->isChecked();
    Mn_MotionDetect->setChecked(on);
    displayMotionGrid(on);
    s.MotionDisplayOn = on;
}

}  // namespace app::liveview
