#pragma once
// The pan/tilt pad, the angle step and the zoom buttons, bar and slider as
// the windows that carry them share them: the main control window and the
// position-table editor hand their own controls in and say where they
// differ (which file the step goes to, whether a refused command asks for a
// password, which sliders and timers a zoom action touches).

#include "app/liveview/steering.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

namespace app::core {
class FormTimer;
}

namespace app::liveview {

// ---- Angle step ----

// The step's label and the entry box placed over it.
struct AngleStepControls {
    QLabel* lblAngle = nullptr;
    QLineEdit* txtAngle = nullptr;
};

// Writes the step into the camera file given (key "pantil" of section
// "step"), always within 1 to 300; the write's status into `result`.
void writeAngleStep(const QString& cameraFile, int step, std::int16_t& result);

// A step button's click, after a left press: a visible entry box is
// confirmed first (`enter`), then, while connected, the step changes by
// `delta`. With `connectionFirst` nothing at all happens unconnected.
void angleButtonClick(const AngleStepControls& c, int delta, bool connectionFirst, const std::function<void()>& enter,
                      const QString& cameraFile, std::int16_t& result);

// The label clicked while connected: the entry box opens over it with the
// step's number.
void openAngleBox(const AngleStepControls& c);

// A key typed into the box: the key, or 0 when it is discarded. Enter while
// connected runs `enter` (when the box is visible) and is discarded.
int angleBoxKey(const AngleStepControls& c, int KeyAscii, const std::function<void()>& enter);

// Each change of the box's text: non-digits empty it; a number becomes the
// step and goes to the camera file being used.
void angleBoxChanged(const AngleStepControls& c, std::int16_t& result);

// Confirms the box: the step is normalised to 1..300, written to
// `cameraFile`, shown in the label, and the box is hidden.
void enterAngle(const AngleStepControls& c, const QString& cameraFile, std::int16_t& result);

// ---- Pan/tilt pad ----

// One pad step from the session's current position, clamped to the type's
// limits.
PanTilt padTargetNow(int index);
// Sends the camera to `target` (degrees, speed 0): the control's status.
std::int16_t sendPadMove(PanTilt target);
// A pad move went out: the target is the current position, and the lamp of
// a chosen stored position goes off through `lampOff`(index).
void notePadMove(PanTilt target, const std::function<void(int index)>& lampOff);

// ---- Zoom ----

// One window's zoom controls and how its zoom actions reach the others.
struct ZoomControls {
    // Sets the picture `number` on the tele or wide button.
    std::function<void(int number)> loadImage;
    core::FormTimer* tmrZoom = nullptr;
    // The slider a button click sets (the main window's in either window).
    QSlider* clickSlider = nullptr;
    // The slider the ramp and the bar's drag set (the window's own).
    QSlider* ownSlider = nullptr;
    // The "operator zoomed" timers every zoom action enables.
    std::vector<core::FormTimer*> operatorTimers;
    // Puts the knob (or knobs) at the place of the zoom position.
    std::function<void()> placeKnobs;
    // The tele ramp waits a millisecond per pass.
    bool teleRampWaits = true;
};

inline constexpr int kZoomTele = 1;
inline constexpr int kZoomWide = 2;

void pressZoomButton(const ZoomControls& c, int Button, int pressedPicture, int direction);
void releaseZoomButton(const ZoomControls& c, int Button, int releasedPicture);
// A button click: one step towards its end of the range (0 tele, 100 wide).
void stepZoom(const ZoomControls& c, int step);
// The ramp of a held button; `owner` is the window, gone when it was closed
// during the ramp.
void runZoomRamp(const ZoomControls& c, QWidget* owner);
// The zoom slider's change, while connected: when a camera report moved
// it, only the knob follows (and, with `clearReported`, the report is
// over); otherwise, for camera types 2 and up, its value becomes the zoom
// position and goes to the camera, a refusal asking for the password. The
// status of the send; nullopt when nothing was sent.
std::optional<std::int16_t> zoomSliderChanged(QSlider* slider, const std::function<void()>& placeKnob,
                                              bool clearReported);
// Sends the zoom position to the camera (speed 0): the control's status.
std::int16_t setZoomOnCamera(std::int16_t position);
// Writes a "ZOOM" report of `position` to the mailbox.
void zoomReport(int position);
// The knob's top in twips for the zoom position, on a bar whose background
// starts at `barTopTwips`.
int zoomKnobTop(int barTopTwips);
// The knob's top (twips) dragged to `Y` (twips inside the drag area),
// kept within the area; `clamped` when Y lay beyond either end.
struct KnobDrag {
    int top = 0;
    bool clamped = false;
};
KnobDrag draggedKnobTop(const QWidget* dragArea, const QWidget* knob, int Y);
// The zoom position of a knob `offsetTwips` below the bar's top, 0..100.
int zoomFromKnobOffset(int offsetTwips);

}  // namespace app::liveview
