#pragma once
// The steps both camera windows take when they close or give a stream up.
// The JPEG window and the MPEG-4 window stop their own picture first; the
// rest is the same for both: the alarm registration withdrawn, the session
// disconnected, the control windows' camera choice and texts reset, a
// running recording stopped through the active control window.

namespace app::core {
class FormTimer;
class HostedControl;
}  // namespace app::core

namespace app::liveview {

// The first closing step after the window stopped its picture: unloads the
// camera's settings windows, withdraws the alarm registration through `lumo` (the camera control, when there
// is one) for a registered camera of type 3 or more, ends the session's
// connection state and resets the camera choice of the control windows
// (`userClose`: the user closed the camera window), then clears the large
// window's position, angle and status texts and the mailbox's boxes.
void resetAfterPictureStopped(core::HostedControl* lumo, bool userClose);

// The second closing step: not connected; a running recording stopped
// through the active control window's stop (the large window's zoom
// controls go grey); a linked external controller asked to close and
// forgotten; the main status "not connected".
void releaseAfterClose();

// The record buttons back to idle after a recording ended: the recording
// stopped, the buttons usable, the connected status shown.
void recordingStoppedSteps();

// The live camera window of the session's image mode: the MPEG-4 window
// in MPEG-4 mode, else the JPEG window.
const char* liveWindowName();

// Gives the stream up: `timer` (the retry timer that ticked) stops before
// the message (326 for a type-11 camera, else 301), the session closes and
// the live camera window is unloaded (hidden now, deleted once control is
// back in the event loop; the caller touches nothing of it afterwards).
void giveUpStream(core::FormTimer& timer);

}  // namespace app::liveview
