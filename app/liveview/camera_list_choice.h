#pragma once
// The choice of a camera in the camera list of either control window: a
// choice that follows a key press is undone (the arrow keys never change
// the camera); the motion-standby question comes before another camera is
// opened; the connect opens the chosen camera unless one is already being
// opened.

class QComboBox;

namespace app::liveview {

// The large window's list also passes over the change that deleting a
// camera file makes, tells the browser the chosen camera and goes on when
// it is hidden; the compact window's list does none of these.
enum class CameraList { Large, Compact };

void chooseCamera(QComboBox& list, CameraList which);

}  // namespace app::liveview
