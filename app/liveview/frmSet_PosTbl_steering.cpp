// The position-table editor's pan/tilt pad, angle step and zoom bar: the
// main control window's, with the editor's differences. The pad and the
// step buttons take presses without a connection; a pad move's status is
// only kept (no password prompt, no message) and the position follows the
// target in any case; the step buttons write to the connected camera's
// file. A zoom button click sets the main window's slider, and every zoom
// action marks both windows' "operator zoomed" timers.

#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/image_button_input.h"
#include "app/core/key_ascii.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/liveview/frmSet_PosTbl.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/steering_controls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

namespace app::liveview {

namespace {

constexpr int kLeft = 1;
// The first picture of each series; LoadImage_Pos adds the button's index, so button 7 shows 1178
// normally and 1188 while pressed.
constexpr int kPadNormal = 1171;
constexpr int kPadPressed = 1181;
constexpr int kLampOff = 1063;

// Looked up at each use and not stored, because the main window may not be loaded. Callers have to
// test the result for null.
frm_Main_ControlBig* mainWindow()
{
    return core::forms::loaded<frm_Main_ControlBig>(QLatin1String(core::kBigPanel));
}

// Gathers this window's controls and callbacks for the shared zoom functions. It is built anew for
// each action, so it reflects whether the main window is loaded at that moment. The callbacks hold
// a reference to the form, which must outlive them.
ZoomControls zoomControls(frmSet_PosTbl& form)
{
    frm_Main_ControlBig* main = mainWindow();
    ZoomControls c;
    c.loadImage = [&form](int number) { form.LoadImage_Pos(number, 0); };
    c.tmrZoom = &form.tmrZoom;
    c.clickSlider = main ? main->VScrollZoom : nullptr;
    c.ownSlider = form.VScrollZoom;
    c.operatorTimers = {&form.Timer1};
    if (main)
        c.operatorTimers.push_back(&main->Timer1);
    // Moves both knobs to the same distance from the top of their own bars: if this one is 40
    // pixels down, so is the main window's. The main window is looked up again when the callback
    // runs, not captured as a pointer.
    c.placeKnobs = [&form] {
        form.placeZoomKnob();
        if (frm_Main_ControlBig* big = mainWindow())
            big->pictZoomPos->move(big->pictZoomPos->x(), form.pictZoomPos->y() - form.pictZoomBack->y()
                                                              + big->pictZoomBack->y());
    };
    c.teleRampWaits = false;
    return c;
}

}  // namespace

// ---- Pad ----

void frmSet_PosTbl::imgButton_Cur_MouseDown(int Index, int Button)
{
    // Stored even without a connection, and read by imgButton_Cur_Click to tell a left click from
    // others.
    core::session().MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_Pos(kPadPressed, Index);
}

void frmSet_PosTbl::imgButton_Cur_MouseUp(int Index, int Button)
{
    if (Button == kLeft)
        LoadImage_Pos(kPadNormal, Index);
}

// The target is worked out once and used for both the send and the note, so the two cannot differ.
// notePadMove runs whatever status the send returned; its callback sets the given position lamp to
// the off picture.
void frmSet_PosTbl::imgButton_Cur_Click(int Index)
{
    const core::SessionState& s = core::session();
    if (s.MouseButton != 1 || !s.Connected)
        return;
    const PanTilt target = padTargetNow(Index);
    m_Result = sendPadMove(target);
    notePadMove(target, [this](int index) { LoadImage_Pos(kLampOff, index); });
}

// ---- Angle step ----

void frmSet_PosTbl::imgButton_AngleNext_MouseDown(int Button)
{
    // The step buttons keep the pressed button in the session as the pad does. The pressed
    // pictures are 1037 and 1036, the normal ones 1027 and 1026.
    core::session().MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_Pos(1037, 0);
}

void frmSet_PosTbl::imgButton_AngleNext_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_Pos(1027, 0);
}

void frmSet_PosTbl::imgButton_AnglePre_MouseDown(int Button)
{
    core::session().MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft)
        LoadImage_Pos(1036, 0);
}

void frmSet_PosTbl::imgButton_AnglePre_MouseUp(int Button)
{
    if (Button == kLeft)
        LoadImage_Pos(1026, 0);
}

// Both step buttons share angleButtonClick and differ only in direction, +1 here and -1 for the
// other. EnterAngle is handed over as the way to take the text box's value.
void frmSet_PosTbl::imgButton_AngleNext_Click()
{
    angleButtonClick({lblAngle, txtAngle}, +1, false, [this] { EnterAngle(); }, core::session().ConnectedCameraFile,
                     m_Result);
}

void frmSet_PosTbl::imgButton_AnglePre_Click()
{
    angleButtonClick({lblAngle, txtAngle}, -1, false, [this] { EnterAngle(); }, core::session().ConnectedCameraFile,
                     m_Result);
}

void frmSet_PosTbl::lblAngle_Click()
{
    openAngleBox({lblAngle, txtAngle});
}

// Returns the key to keep, or 0 to drop it; steeringInput stops the event on 0.
int frmSet_PosTbl::txtAngle_KeyPress(int KeyAscii)
{
    return angleBoxKey({lblAngle, txtAngle}, KeyAscii, [this] { EnterAngle(); });
}

// Runs for text set by code as well as for typing, since textChanged reports both.
void frmSet_PosTbl::txtAngle_Change()
{
    angleBoxChanged({lblAngle, txtAngle}, m_Result);
}

// The single place where the text box's value is taken; the two step buttons and the key procedure
// all call it through a callback.
void frmSet_PosTbl::EnterAngle()
{
    enterAngle({lblAngle, txtAngle}, core::session().ConnectedCameraFile, m_Result);
}

// ---- Zoom ----

void frmSet_PosTbl::placeZoomKnob()
{
    // zoomKnobTop works in twips, so the bar's top is converted before the call and the result
    // turned back into pixels. Only the height changes; the knob keeps its x.
    pictZoomPos->move(pictZoomPos->x(), core::twipsToPixelsY(zoomKnobTop(core::pixelsToTwipsY(pictZoomBack->y()))));
}

// The pressed picture is 1162 here and 1164 for zoom out; the release procedures put back 1161 and
// 1163.
void frmSet_PosTbl::imgZoomIn_MouseDown(int Button)
{
    pressZoomButton(zoomControls(*this), Button, 1162, kZoomTele);
}

void frmSet_PosTbl::imgZoomOut_MouseDown(int Button)
{
    pressZoomButton(zoomControls(*this), Button, 1164, kZoomWide);
}

void frmSet_PosTbl::imgZoomIn_MouseUp(int Button)
{
    releaseZoomButton(zoomControls(*this), Button, 1161);
}

void frmSet_PosTbl::imgZoomOut_MouseUp(int Button)
{
    releaseZoomButton(zoomControls(*this), Button, 1163);
}

// Zooming in lowers the value and zooming out raises it, matching the bar with 0 at the top.
void frmSet_PosTbl::imgZoomIn_Click()
{
    stepZoom(zoomControls(*this), -1);
}

void frmSet_PosTbl::imgZoomOut_Click()
{
    stepZoom(zoomControls(*this), +1);
}

void frmSet_PosTbl::tmrZoom_Timer()
{
    runZoomRamp(zoomControls(*this), this);
}

void frmSet_PosTbl::Timer1_Timer()
{
    // Stops itself at its first tick, so it runs once for each time it is enabled.
    Timer1.setEnabled(false);
}

void frmSet_PosTbl::VScrollZoom_Change()
{
    // A refusal asks for the password; giving up is not reported here.
    const auto sent = zoomSliderChanged(VScrollZoom, [this] { placeZoomKnob(); }, true);
    // An empty result means nothing was sent, so m_Result keeps its earlier status.
    if (!sent)
        return;
    m_Result = *sent;
    if (core::session().ZoomPos == 0)
        zoomReport(0);
}

void frmSet_PosTbl::imgZoomBack_MouseDown()
{
    core::session().ZoomDragging = true;
}

// Y is in twips from the top of imgZoomBack. With no button held only the dragging flag is
// cleared, and neither knob moves.
void frmSet_PosTbl::imgZoomBack_MouseMove(bool buttonHeld, int Y)
{
    core::SessionState& s = core::session();
    s.ZoomDragging = buttonHeld;
    if (!buttonHeld)
        return;
    const KnobDrag drag = draggedKnobTop(imgZoomBack, pictZoomPos, Y);
    pictZoomPos->move(pictZoomPos->x(), core::twipsToPixelsY(drag.top));
    // While dragging, the slider takes a value only where the knob was clamped; otherwise it waits
    // for imgZoomBack_MouseUp. The slider's change procedure is what passes the zoom on, so the
    // drag mostly just moves the picture.
    if (drag.clamped)
        VScrollZoom->setValue(zoomFromKnobOffset(drag.top - core::pixelsToTwipsY(pictZoomBack->y())));
    // Gives the main window's knob the same offset from its own bar, in pixels.
    if (frm_Main_ControlBig* main = mainWindow())
        main->pictZoomPos->move(main->pictZoomPos->x(),
                                pictZoomPos->y() - pictZoomBack->y() + main->pictZoomBack->y());
}

// Ends the drag by turning the knob's place into a slider value. The flag is cleared first,
// because setValue runs VScrollZoom_Change before it returns.
void frmSet_PosTbl::imgZoomBack_MouseUp()
{
    core::SessionState& s = core::session();
    s.ZoomDragging = false;
    // The distance of the knob below the bar's top, in twips: 0 when both tops are level.
    const int offset = core::pixelsToTwipsY(pictZoomPos->y()) - core::pixelsToTwipsY(pictZoomBack->y());
    VScrollZoom->setValue(zoomFromKnobOffset(offset));
    Timer1.setEnabled(true);
    if (frm_Main_ControlBig* main = mainWindow())
        main->Timer1.setEnabled(true);
}

void frmSet_PosTbl::pictZoomBack_MouseUp()
{
    core::session().ZoomDragging = false;
}

// ---- Mouse and key input of the picture controls ----

bool frmSet_PosTbl::eventFilter(QObject* watched, QEvent* event)
{
    // A true result stops the event here; otherwise the base class decides.
    return steeringInput(watched, event) || QWidget::eventFilter(watched, event);
}

// Turns raw events into the press, release and click procedures of the picture controls. It
// returns true when the event is used up and must not reach the control.
bool frmSet_PosTbl::steeringInput(QObject* watched, QEvent* event)
{
    if (watched == txtAngle && event->type() == QEvent::KeyPress) {
        // A negative code means the key has no character, and the text box handles it itself. A
        // result of 0 from the key procedure swallows the key; any other lets the box take it as
        // typed.
        const int ascii = core::keyAsciiOf(*static_cast<QKeyEvent*>(event));
        return ascii >= 0 && txtAngle_KeyPress(ascii) == 0;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::MouseButtonDblClick)
        return false;
    // The cast is valid only because the test above has let just mouse events through.
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Mouse events on a disabled control are swallowed, so a disabled picture does not react. An
    // object that is not a widget is passed on.
    if (!widget || !widget->isEnabled())
        return widget != nullptr;
    // Qt sends a double-click event in place of the second press. Counting it as a press keeps
    // every one of several quick clicks.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool release = type == QEvent::MouseButtonRelease;
    const bool inside = widget->rect().contains(mouse->position().toPoint());

    // A press runs the down procedure and then the move procedure, so the knob jumps to the
    // pointer at once. A release runs only the up procedure, which works from where the knob
    // stands.
    if (watched == imgZoomBack) {
        const int y = core::pixelsToTwipsY(static_cast<int>(mouse->position().y()));
        if (press)
            imgZoomBack_MouseDown();
        if (press || type == QEvent::MouseMove)
            imgZoomBack_MouseMove(mouse->buttons() != Qt::NoButton, y);
        if (release)
            imgZoomBack_MouseUp();
        return true;
    }
    // A click counts only if the button is released inside the label, so the operator can cancel
    // by moving off it.
    if (watched == lblAngle) {
        if (release && inside)
            lblAngle_Click();
        return release;
    }
    if (type == QEvent::MouseMove)
        return false;
    // Wraps the shared button routing and notes the pressed button in m_PressedButton before the
    // control's own press procedure runs.
    const auto route = [&](auto down, auto up, auto click) {
        return core::routeImageButton(widget, event,
                                      {[&](int b) {
                                           m_PressedButton = b;
                                           down(b);
                                       },
                                       up, click});
    };
    // The control is found by comparing pointers, and its place in the array becomes the index
    // passed to the procedures.
    for (std::size_t i = 0; i < imgButton_Cur.size(); ++i)
        if (watched == imgButton_Cur[i]) {
            const int n = static_cast<int>(i);
            return route([&](int b) { imgButton_Cur_MouseDown(n, b); }, [&](int b) { imgButton_Cur_MouseUp(n, b); },
                         [&] { imgButton_Cur_Click(n); });
        }
    for (std::size_t i = 0; i < imgButton_Pos.size(); ++i)
        if (watched == imgButton_Pos[i]) {
            const int n = static_cast<int>(i);
            return route([&](int b) { imgButton_Pos_MouseDown(n, b); }, [&](int b) { imgButton_Pos_MouseUp(n, b); },
                         [&] { imgButton_Pos_Click(n); });
        }
    if (watched == imgButton_AngleNext)
        return route([&](int b) { imgButton_AngleNext_MouseDown(b); }, [&](int b) { imgButton_AngleNext_MouseUp(b); },
                     [&] { imgButton_AngleNext_Click(); });
    if (watched == imgButton_AnglePre)
        return route([&](int b) { imgButton_AnglePre_MouseDown(b); }, [&](int b) { imgButton_AnglePre_MouseUp(b); },
                     [&] { imgButton_AnglePre_Click(); });
    if (watched == imgZoomIn)
        return route([&](int b) { imgZoomIn_MouseDown(b); }, [&](int b) { imgZoomIn_MouseUp(b); },
                     [&] { imgZoomIn_Click(); });
    if (watched == imgZoomOut)
        return route([&](int b) { imgZoomOut_MouseDown(b); }, [&](int b) { imgZoomOut_MouseUp(b); },
                     [&] { imgZoomOut_Click(); });
    // Every mouse event on the lower bar label is used up, but only a release does anything: it
    // clears the dragging flag.
    if (watched == pictZoomBack) {
        if (release)
            pictZoomBack_MouseUp();
        return true;
    }
    // Whatever is not matched, such as mouse events on the angle text box, goes on to the control
    // as usual.
    return false;
}

}  // namespace app::liveview
