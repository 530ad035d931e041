// The main control window's zoom: tele and wide buttons (one step per
// click, a ramp while held), the bar whose knob can be dragged, and the
// slider whose change sends the zoom position to the camera. The camera's
// own reports move the slider and the knob without sending anything back.

#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/steering_controls.h"

#include <QLabel>
#include <QSlider>

#include <algorithm>

namespace app::liveview {

namespace {

constexpr std::int16_t kRefused = 2;

// Bundles this window's controls for the shared zoom functions. It is built anew for each call,
// and its callbacks and pointers refer to the form, so the bundle must not outlive it.
ZoomControls zoomControls(frm_Main_ControlBig& form)
{
    ZoomControls c;
    c.loadImage = [&form](int number) { form.LoadImage_ControlB(number, 0); };
    c.tmrZoom = &form.tmrZoom;
    // Both slider roles are filled by the same slider in this window.
    c.clickSlider = form.VScrollZoom;
    c.ownSlider = form.VScrollZoom;
    c.operatorTimers = {&form.Timer1};
    c.placeKnobs = [&form] { form.placeZoomKnob(); };
    return c;
}

}  // namespace

void frm_Main_ControlBig::wireZoom()
{
    // valueChanged also fires when code sets the slider, and imgZoomBack_MouseUp counts on that to
    // send a dragged position.
    connect(VScrollZoom, &QSlider::valueChanged, this, [this] { VScrollZoom_Change(); });
    tmrZoom.setHandler([this] { tmrZoom_Timer(); });
    Timer1.setHandler([this] { Timer1_Timer(); });
}

void frm_Main_ControlBig::placeZoomKnob()
{
    // zoomKnobTop works in twips, so the bar's top is converted on the way in and the result on
    // the way back. Only the height changes.
    pictZoomPos->move(pictZoomPos->x(), core::twipsToPixelsY(zoomKnobTop(core::pixelsToTwipsY(pictZoomBack->y()))));
}

void frm_Main_ControlBig::imgZoomIn_MouseDown(int Button)
{
    pressZoomButton(zoomControls(*this), Button, 1082, kZoomTele);
}

void frm_Main_ControlBig::imgZoomOut_MouseDown(int Button)
{
    pressZoomButton(zoomControls(*this), Button, 1080, kZoomWide);
}

void frm_Main_ControlBig::imgZoomIn_MouseUp(int Button)
{
    releaseZoomButton(zoomControls(*this), Button, 1081);
}

void frm_Main_ControlBig::imgZoomOut_MouseUp(int Button)
{
    releaseZoomButton(zoomControls(*this), Button, 1079);
}

void frm_Main_ControlBig::imgZoomIn_Click()
{
    stepZoom(zoomControls(*this), -1);
}

void frm_Main_ControlBig::imgZoomOut_Click()
{
    stepZoom(zoomControls(*this), +1);
}

void frm_Main_ControlBig::tmrZoom_Timer()
{
    runZoomRamp(zoomControls(*this), this);
}

void frm_Main_ControlBig::Timer1_Timer()
{
    // Runs once per start: imgZoomBack_MouseUp switches it on and its first tick switches it off.
    Timer1.setEnabled(false);
}

void frm_Main_ControlBig::VScrollZoom_Change()
{
    core::SessionState& s = core::session();
    const auto sent = zoomSliderChanged(VScrollZoom, [this] { placeZoomKnob(); }, false);
    // Without an answer nothing went to the camera, so s.Result keeps its earlier value.
    if (!sent)
        return;
    s.Result = *sent;
    if (s.Result == kRefused) {
        core::ShowMessage(312);
        return;
    }
    // Reached after every answer except a refusal, errors included.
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
    // The flag follows the button on each move, so a release that was missed is made good by the
    // next move.
    s.ZoomDragging = buttonHeld;
    if (s.ZoomReported || !buttonHeld)
        return;
    // Only the knob moves during the drag; the slider, and with it the camera, waits for the
    // release.
    pictZoomPos->move(pictZoomPos->x(), core::twipsToPixelsY(draggedKnobTop(imgZoomBack, pictZoomPos, Y).top));
}

void frm_Main_ControlBig::imgZoomBack_MouseUp()
{
    core::SessionState& s = core::session();
    s.ZoomDragging = false;
    const int offset = core::pixelsToTwipsY(pictZoomPos->y()) - core::pixelsToTwipsY(pictZoomBack->y());
    // The knob's distance from the top of the bar, in twips, becomes a slider value. A value equal
    // to the present one raises no change and sends nothing.
    VScrollZoom->setValue(zoomFromKnobOffset(offset));
    Timer1.setEnabled(true);
}

void frm_Main_ControlBig::pictZoomBack_MouseUp()
{
    core::session().ZoomDragging = false;
}

}  // namespace app::liveview
