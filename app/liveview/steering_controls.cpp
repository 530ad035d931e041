/*
 * Carries out the operator's changes of angle step, pan/tilt and zoom, with the core session
 * holding the current values. An angle change goes to the label, the camera file and the session;
 * a pad move is computed, sent and recorded by three separate calls; a zoom change sets ZoomPos
 * before the position is sent. pressZoomButton sets the direction that runZoomRamp needs, and
 * releaseZoomButton ends the ramp by clearing it.
 */
#include "app/liveview/steering_controls.h"

#include "app/core/camera_file.h"
#include "app/core/connect_wait.h"
#include "app/core/form_timer.h"
#include "app/core/hosted_control.h"
#include "app/core/password_check.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/text_helpers.h"
#include "app/core/twips.h"
#include "app/liveview/angle_entry.h"
#include "app/workforms/frmHide_MsgBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include <algorithm>
#include <chrono>

namespace app::liveview {

namespace {

using namespace std::chrono_literals;
using platform::automation::Variant;

constexpr int kLeft = 1;

// The number at the start of a caption: leading blanks skipped, read up to
// the first character that is not part of a number.
std::int64_t leadingNumber(const QString& text)
{
    return roundHalfEven(core::settings::leadingNumber(text));
}

// Set while a ramp runs: a ramp timer does not start a second one from
// inside it.
bool g_rampRunning = false;

void enableOperatorTimers(const ZoomControls& c)
{
    // Null entries are skipped, so a window can leave a timer out.
    for (core::FormTimer* timer : c.operatorTimers)
        if (timer)
            timer->setEnabled(true);
}

}  // namespace

// ---- Angle step ----

void writeAngleStep(const QString& cameraFile, int step, std::int16_t& result)
{
    // The step is bounded here as well, so the file receives 1 to 300 whatever the caller passes;
    // result is 1 when the write succeeded and 0 when it failed.
    result = core::camera_file::writeValue(cameraFile.toStdString(), core::camera_file::kStepSection, "pantil",
                                           QString::number(boundedAngleStep(step)))
        ? 1
        : 0;
}

namespace {

// A step button's change of the label by `delta` (+1 or -1) within 1 to
// 300: the label shows the new step after one blank, the file and the
// session's step take it. Nothing changes at the bound.
void stepAngle(const AngleStepControls& c, int delta, const QString& cameraFile, std::int16_t& result)
{
    core::SessionState& s = core::session();
    // The label, not the session, is the starting value: a label showing 45 with delta +1 becomes
    // 46 in all three places.
    const std::int64_t step = leadingNumber(c.lblAngle->text());
    if (delta > 0 ? step >= kMaxAngleStep : step <= kMinAngleStep)
        return;
    c.lblAngle->setText(QStringLiteral(" %1").arg(step + delta) + s.DegreeUnit);
    const int written = boundedAngleStep(leadingNumber(c.lblAngle->text()));
    writeAngleStep(cameraFile, written, result);
    s.PanTiltStep = static_cast<std::int16_t>(written);
}

}  // namespace

void angleButtonClick(const AngleStepControls& c, int delta, bool connectionFirst, const std::function<void()>& enter,
                      const QString& cameraFile, std::int16_t& result)
{
    const core::SessionState& s = core::session();
    // With connectionFirst an unconnected click does nothing at all; without it the click still
    // runs enter() on an open box before the connection test below stops it.
    if (s.MouseButton != 1 || (connectionFirst && !s.Connected))
        return;
    // Must come before stepAngle, which reads the label: a value that enter() puts there is then
    // the one being stepped.
    if (c.txtAngle->isVisible())
        enter();
    if (!s.Connected)
        return;
    stepAngle(c, delta, cameraFile, result);
}

void openAngleBox(const AngleStepControls& c)
{
    if (!core::session().Connected)
        return;
    c.txtAngle->move(c.lblAngle->pos());
    // Filling the box is not typing. With signals on, the change would reach angleBoxChanged and
    // write the step to the session and the file.
    const QSignalBlocker quiet(c.txtAngle);
    if (!c.lblAngle->text().isEmpty()) {
        c.txtAngle->setText(QString::number(leadingNumber(c.lblAngle->text())));
        c.txtAngle->setSelection(0, 2);
    } else {
        c.txtAngle->clear();
    }
    c.txtAngle->setVisible(true);
    c.txtAngle->raise();
}

int angleBoxKey(const AngleStepControls& c, int KeyAscii, const std::function<void()>& enter)
{
    return filterAngleKey(KeyAscii, *c.txtAngle, enter);
}

void angleBoxChanged(const AngleStepControls& c, std::int16_t& result)
{
    core::SessionState& s = core::session();
    const QString text = c.txtAngle->text();
    // The nested run caused by clear() sees an empty box and changes nothing.
    if (!core::IsAllDigits(text)) {
        c.txtAngle->clear();  // runs this procedure again
        return;
    }
    // An emptied box keeps the last step, so clearing it to type a new number does not store 1.
    if (text.isEmpty())
        return;
    // While typing the step follows the box, but neither the step nor the
    // file ever holds a value outside 1 to 300.
    const int step = boundedAngleStep(text.left(9).toLongLong());
    s.PanTiltStep = static_cast<std::int16_t>(step);
    writeAngleStep(s.CameraFilePath, step, result);
}

void enterAngle(const AngleStepControls& c, const QString& cameraFile, std::int16_t& result)
{
    core::SessionState& s = core::session();
    const QString text = c.txtAngle->text();
    // Nine digits always convert. A longer text could overflow to 0 and end up as 1, whereas its
    // first nine digits still give 300.
    const std::int64_t typed = text.isEmpty() ? 0 : text.left(9).toLongLong();
    const QString normal = QString::number(boundedAngleStep(typed));
    // Typed "007" is rewritten as "7" and an empty box as "1"; an already normal text is left
    // alone and sends no change signal.
    if (c.txtAngle->text() != normal)
        c.txtAngle->setText(normal);
    s.PanTiltStep = static_cast<std::int16_t>(
        c.txtAngle->text().isEmpty() ? 1 : boundedAngleStep(c.txtAngle->text().toLongLong()));
    writeAngleStep(cameraFile, s.PanTiltStep, result);
    c.lblAngle->setText(QString::number(s.PanTiltStep) + s.DegreeUnit);
    c.txtAngle->setVisible(false);
}

// ---- Pan/tilt pad ----

PanTilt padTargetNow(int index)
{
    // Only computes. The session's position stays as it is until notePadMove records the target,
    // so a caller can look at the result of sendPadMove in between.
    const core::SessionState& s = core::session();
    return padTarget({s.PanPos, s.TiltPos}, index, s.UpsideDown, s.PanTiltStep,
                     {s.PanMin, s.PanMax, s.TiltMin, s.TiltMax});
}

std::int16_t sendPadMove(PanTilt target)
{
    return core::CallLumo1("MoveMotorPos", {Variant(std::int16_t(target.pan)), Variant(std::int16_t(target.tilt)),
                                            Variant(std::int16_t(0))});
}

void notePadMove(PanTilt target, const std::function<void(int index)>& lampOff)
{
    // Presets count from 1 and lamps from 0: with preset 3 selected, lampOff gets 2.
    // SelectedPreset itself is not changed here.
    core::SessionState& s = core::session();
    s.PanPos = static_cast<std::int16_t>(target.pan);
    s.TiltPos = static_cast<std::int16_t>(target.tilt);
    // The camera has left the stored position: its lamp goes off.
    if (s.SelectedPreset != 0)
        lampOff(s.SelectedPreset - 1);
}

// ---- Zoom ----

std::int16_t setZoomOnCamera(std::int16_t position)
{
    return core::CallLumo1("SetZoomPosition", {Variant(position), Variant(std::int16_t(0))});
}

void zoomReport(int position)
{
    workforms::postToMailbox("txtParamCtrl", QStringLiteral("ZOOM %1").arg(position));
}

std::optional<std::int16_t> zoomSliderChanged(QSlider* slider, const std::function<void()>& placeKnob,
                                              bool clearReported)
{
    // The result is nullopt when nothing was sent, otherwise the answer of the send.
    core::SessionState& s = core::session();
    if (!s.Connected)
        return std::nullopt;
    if (s.ZoomReported) {
        // A camera report moved the slider: the knob follows, nothing is sent.
        placeKnob();
        // While the flag stays set, the next slider change is treated as a camera report too.
        if (clearReported)
            s.ZoomReported = false;
        return std::nullopt;
    }
    slider->update();
    // For these camera types ZoomPos and the knob keep their old values.
    if (s.CameraType < 2)
        return std::nullopt;
    s.ZoomPos = static_cast<std::int16_t>(slider->value());
    placeKnob();
    // Copied so that the lambda sends this value even if ZoomPos changes before it runs.
    const std::int16_t position = s.ZoomPos;
    s.PasswordEntered = false;
    return core::SendWithPasswordCheck([position] { return setZoomOnCamera(position); });
}

int zoomKnobTop(int barTopTwips)
{
    // ZoomBarUnit is the number of twips per zoom position: bar top 600, unit 20 and position 50
    // put the knob at 1600.
    const core::SessionState& s = core::session();
    return barTopTwips + s.ZoomBarUnit * s.ZoomPos;
}

int zoomFromKnobOffset(int offsetTwips)
{
    const core::SessionState& s = core::session();
    // The inverse of zoomKnobTop, measured from the bar's top: offset 1000 with unit 20 gives 50.
    // The test on the unit avoids a division by zero.
    return s.ZoomBarUnit > 0 ? std::clamp(roundHalfEven(double(offsetTwips) / s.ZoomBarUnit), 0, 100) : 0;
}

KnobDrag draggedKnobTop(const QWidget* dragArea, const QWidget* knob, int Y)
{
    // An area of 3000 twips and a knob of 300 leave a travel of 2700, so a Y of 2900 is held at
    // 2700 and flagged as limited. The max keeps the clamp's bounds in order when the knob is
    // taller than the area.
    const int travel = std::max(0, core::pixelsToTwipsY(dragArea->height()) - core::pixelsToTwipsY(knob->height()));
    const int within = std::clamp(Y, 0, travel);
    return {core::pixelsToTwipsY(dragArea->y()) + within, within != Y};
}

void pressZoomButton(const ZoomControls& c, int Button, int pressedPicture, int direction)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    // Recorded for other buttons too, because stepZoom reads it later to tell whether the click
    // was a left one.
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button != kLeft)
        return;
    c.loadImage(pressedPicture);
    // Set before the timer starts, since runZoomRamp returns at once when it finds no direction.
    s.ZoomButtonHeld = static_cast<std::int16_t>(direction);
    c.tmrZoom->setEnabled(true);
}

void releaseZoomButton(const ZoomControls& c, int Button, int releasedPicture)
{
    if (Button == kLeft)
        c.loadImage(releasedPicture);
    // Done for any button and without a connection test, so a ramp also ends when the connection
    // was lost meanwhile.
    core::session().ZoomButtonHeld = 0;
    c.tmrZoom->setEnabled(false);
}

void stepZoom(const ZoomControls& c, int step)
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || !s.Connected)
        return;
    s.ZoomPos = static_cast<std::int16_t>(s.ZoomPos + step);
    const int end = step < 0 ? 0 : 100;
    // From 95 a step of 10 gives 105, which is set back to 100 and reported. Landing exactly on
    // 100 sends no report.
    if (step < 0 ? s.ZoomPos < end : s.ZoomPos > end) {
        s.ZoomPos = static_cast<std::int16_t>(end);
        zoomReport(end);
    }
    if (c.clickSlider)
        c.clickSlider->setValue(s.ZoomPos);
    setZoomOnCamera(s.ZoomPos);
    enableOperatorTimers(c);
}

void runZoomRamp(const ZoomControls& c, QWidget* owner)
{
    // The ramp handles events while it runs, so its own timer can call this function again from
    // inside.
    if (g_rampRunning)
        return;
    core::SessionState& s = core::session();
    // A step of 0 would never bring the loops nearer to their end.
    const int step = std::max<int>(1, s.ZoomStep);
    // Handling events can destroy the owner. Once this pointer is null, the ramp returns without
    // touching the controls again.
    QPointer<QWidget> self(owner);
    g_rampRunning = true;
    // The destructor clears the flag on every return path; a flag left set would block later
    // ramps.
    struct RampEnd {
        ~RampEnd() { g_rampRunning = false; }
    } rampEnd;
    // Each slider change sends the position, so the ramp runs as fast as
    // the camera answers; the release reaches the program only through the
    // events handled between the passes.
    const auto pass = [&](int position) {
        // One pass of the ramp; false means that the owner is gone and the caller must return at
        // once.
        s.ZoomPos = static_cast<std::int16_t>(position);
        c.placeKnobs();
        c.ownSlider->setValue(s.ZoomPos);
        enableOperatorTimers(c);
        core::processEvents();
        return self != nullptr;
    };
    // Tele runs down to 0. The button is tested only after a pass, so a short press still moves
    // one step: 7 with step 5 goes to 2, then to 0.
    if (s.ZoomButtonHeld == kZoomTele) {
        for (;;) {
            core::processEvents();
            if (c.teleRampWaits)
                core::waitUntil([] { return false; }, 1ms);
            if (!self)
                return;
            if (s.ZoomPos <= 0)
                break;
            if (!pass(std::max(0, s.ZoomPos - step)))
                return;
            if (s.ZoomButtonHeld == 0) {
                c.tmrZoom->setEnabled(false);
                // Otherwise the next slider change would be taken for a camera report and not be
                // sent.
                s.ZoomReported = false;
                return;
            }
        }
        s.ZoomPos = 0;
        if (!pass(0))
            return;
        zoomReport(0);
        c.tmrZoom->setEnabled(false);
        return;
    }
    if (s.ZoomButtonHeld != kZoomWide)
        return;
    // Wide runs up to 100: 93 with step 5 goes to 98 and 100, and the next round repeats 100 and
    // stops the timer. A release ends the loop after the pass in progress.
    while (s.ZoomButtonHeld == kZoomWide) {
        core::processEvents();
        if (!self)
            return;
        if (s.ZoomPos >= 100) {
            s.ZoomPos = 100;
            if (!pass(100))
                return;
            c.tmrZoom->setEnabled(false);
            return;
        }
        if (!pass(std::min(100, s.ZoomPos + step)))
            return;
    }
    c.tmrZoom->setEnabled(false);
    s.ZoomReported = false;
}

}  // namespace app::liveview
