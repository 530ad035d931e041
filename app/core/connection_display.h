#pragma once
// The connection displays of the two main control windows: their reset to
// the disconnected look and the angle-step label.

namespace app::core {

// Forgets the reconnect file, the camera-list choice, the chosen position,
// the camera name and ID suffix and the entered-password flag; puts the
// recording status to "not connected" and stops the record lamp; then
// empties the connection labels, camera list choice, camera menus and caption
// of whichever main control window is active and shown (the other window is
// left as it is).
void RefreshConnectionUI();

// Shows the angle step (session().PanTiltStep) followed directly by "deg."
// in the angle label of the active main control window.
void ShowPanTiltStep();

}  // namespace app::core
