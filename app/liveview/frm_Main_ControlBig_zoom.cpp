// The main control window's zoom: tele and wide buttons (one step per
// click, a ramp while held), the bar whose knob can be dragged, and the
// slider whose change sends the zoom position to the camera. The camera's
// own reports move the slider and the knob without sending anything back.

#include "app/core/connect_wait.h"
#include "app/workforms/frmHide_MsgBox.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/steering.h"

#include <QLabel>
#include <QPointer>
#include <QSlider>

#include <algorithm>
#include <chrono>

namespace app::liveview {

namespace {

using namespace std::chrono_literals;
using platform::automation::Variant;

constexpr int kLeft = 1;
constexpr std::int16_t kRefused = 2;
constexpr int kTele = 1;
constexpr int kWide = 2;

std::int16_t setZoomOnCamera(std::int16_t position)
{
    return core::CallLumo1("SetZoomPosition", {Variant(position), Variant(std::int16_t(0))});
}

void zoomReport(int position)
{
    workforms::postToMailbox("txtParamCtrl", QStringLiteral("ZOOM %1").arg(position));
}

// Set while a ramp runs: the ramp's own timer does not start a second one
// from inside it.
bool g_rampRunning = false;

// A zoom button pressed: with the left button, while connected, it shows
// its pressed picture and the held button's ramp may start.
void pressZoomButton(frm_Main_ControlBig& form, int Button, int pressedPicture, int direction)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button != kLeft)
        return;
    form.LoadImage_ControlB(pressedPicture, 0);
    s.ZoomButtonHeld = static_cast<std::int16_t>(direction);
    form.tmrZoom.setEnabled(true);
}

// A zoom button released: its normal picture back, no ramp.
void releaseZoomButton(frm_Main_ControlBig& form, int Button, int releasedPicture)
{
    if (Button == kLeft)
        form.LoadImage_ControlB(releasedPicture, 0);
    core::session().ZoomButtonHeld = 0;
    form.tmrZoom.setEnabled(false);
}

// A zoom button's click: one step towards its end of the range (0 tele,
// 100 wide); reaching past the end stops there and reports it.
void stepZoom(frm_Main_ControlBig& form, int step)
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || !s.Connected)
        return;
    s.ZoomPos = static_cast<std::int16_t>(s.ZoomPos + step);
    const int end = step < 0 ? 0 : 100;
    if (step < 0 ? s.ZoomPos < end : s.ZoomPos > end) {
        s.ZoomPos = static_cast<std::int16_t>(end);
        zoomReport(end);
    }
    form.VScrollZoom->setValue(s.ZoomPos);
    setZoomOnCamera(s.ZoomPos);
    form.Timer1.setEnabled(true);
}

}  // namespace

void frm_Main_ControlBig::wireZoom()
{
    connect(VScrollZoom, &QSlider::valueChanged, this, [this] { VScrollZoom_Change(); });
    tmrZoom.setHandler([this] { tmrZoom_Timer(); });
    Timer1.setHandler([this] { Timer1_Timer(); });
}

void frm_Main_ControlBig::placeZoomKnob()
{
    const core::SessionState& s = core::session();
    const int top = core::pixelsToTwipsY(pictZoomBack->y()) + s.ZoomBarUnit * s.ZoomPos;
    pictZoomPos->move(pictZoomPos->x(), core::twipsToPixelsY(top));
}

void frm_Main_ControlBig::imgZoomIn_MouseDown(int Button)
{
    pressZoomButton(*this, Button, 1082, kTele);
}

void frm_Main_ControlBig::imgZoomOut_MouseDown(int Button)
{
    pressZoomButton(*this, Button, 1080, kWide);
}

void frm_Main_ControlBig::imgZoomIn_MouseUp(int Button)
{
    releaseZoomButton(*this, Button, 1081);
}

void frm_Main_ControlBig::imgZoomOut_MouseUp(int Button)
{
    releaseZoomButton(*this, Button, 1079);
}

void frm_Main_ControlBig::imgZoomIn_Click()
{
    stepZoom(*this, -1);
}

void frm_Main_ControlBig::imgZoomOut_Click()
{
    stepZoom(*this, +1);
}

void frm_Main_ControlBig::tmrZoom_Timer()
{
    if (g_rampRunning)
        return;
    core::SessionState& s = core::session();
    const int step = std::max<int>(1, s.ZoomStep);
    QPointer<frm_Main_ControlBig> self(this);
    g_rampRunning = true;
    struct RampEnd {
        ~RampEnd() { g_rampRunning = false; }
    } rampEnd;
    // Each slider change sends the position, so the ramp runs as fast as
    // the camera answers; the release reaches the program only through the
    // events handled between the passes.
    const auto pass = [&](int position) {
        s.ZoomPos = static_cast<std::int16_t>(position);
        placeZoomKnob();
        VScrollZoom->setValue(s.ZoomPos);
        Timer1.setEnabled(true);
        core::processEvents();
        return self != nullptr;
    };
    if (s.ZoomButtonHeld == kTele) {
        for (;;) {
            core::processEvents();
            core::waitUntil([] { return false; }, 1ms);
            if (!self)
                return;
            if (s.ZoomPos <= 0)
                break;
            if (!pass(std::max(0, s.ZoomPos - step)))
                return;
            if (s.ZoomButtonHeld == 0) {
                tmrZoom.setEnabled(false);
                s.ZoomReported = false;
                return;
            }
        }
        s.ZoomPos = 0;
        if (!pass(0))
            return;
        zoomReport(0);
        tmrZoom.setEnabled(false);
        return;
    }
    if (s.ZoomButtonHeld != kWide)
        return;
    while (s.ZoomButtonHeld == kWide) {
        core::processEvents();
        if (!self)
            return;
        if (s.ZoomPos >= 100) {
            s.ZoomPos = 100;
            if (!pass(100))
                return;
            tmrZoom.setEnabled(false);
            return;
        }
        if (!pass(std::min(100, s.ZoomPos + step)))
            return;
    }
    tmrZoom.setEnabled(false);
    s.ZoomReported = false;
}

void frm_Main_ControlBig::Timer1_Timer()
{
    Timer1.setEnabled(false);
}

void frm_Main_ControlBig::VScrollZoom_Change()
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    if (s.ZoomReported) {
        // A camera report moved the slider: the knob follows, nothing is sent.
        placeZoomKnob();
        return;
    }
    VScrollZoom->update();
    if (s.CameraType < 2)
        return;
    s.ZoomPos = static_cast<std::int16_t>(VScrollZoom->value());
    placeZoomKnob();
    const std::int16_t position = s.ZoomPos;
    s.PasswordEntered = false;
    s.Result = core::SendWithPasswordCheck([position] { return setZoomOnCamera(position); });
    if (s.Result == kRefused) {
        core::ShowMessage(312);
        return;
    }
    if (s.ZoomPos == 0)
        zoomReport(0);
}

void frm_Main_ControlBig::imgZoomBack_MouseDown()
{
    core::session().ZoomDragging = true;
}

void frm_Main_ControlBig::imgZoomBack_MouseMove(bool buttonHeld, int Y)
{
    core::SessionState& s = core::session();
    s.ZoomDragging = buttonHeld;
    if (s.ZoomReported || !buttonHeld)
        return;
    const int travel = core::pixelsToTwipsY(imgZoomBack->height()) - core::pixelsToTwipsY(pictZoomPos->height());
    const int top = core::pixelsToTwipsY(imgZoomBack->y()) + std::clamp(Y, 0, std::max(0, travel));
    pictZoomPos->move(pictZoomPos->x(), core::twipsToPixelsY(top));
}

void frm_Main_ControlBig::imgZoomBack_MouseUp()
{
    core::SessionState& s = core::session();
    s.ZoomDragging = false;
    const int offset = core::pixelsToTwipsY(pictZoomPos->y()) - core::pixelsToTwipsY(pictZoomBack->y());
    const int position = s.ZoomBarUnit > 0 ? std::clamp(roundHalfEven(double(offset) / s.ZoomBarUnit), 0, 100) : 0;
    VScrollZoom->setValue(position);
    Timer1.setEnabled(true);
}

void frm_Main_ControlBig::pictZoomBack_MouseUp()
{
    core::session().ZoomDragging = false;
}

}  // namespace app::liveview
