#pragma once
// Ending a camera session: CloseCameraSession stops the picture of the live
// camera and resets the connection displays; AbortCameraSession unloads the
// live camera window after a camera command of a dialog failed. Two small
// helpers of the same family complete the set.

#include <QVariant>

#include <cstdint>

namespace app::core {

// Close modes.
enum CloseMode : int {
    kCloseOrdinary = 0,     // ordinary disconnects and a cancelled connect
    kCloseBeforeReopen = 1, // the mailbox before it reopens the camera: displays kept
    kCloseFailedConnect = 2,
    kCloseBeforeModeSwitch = 3,  // the mailbox before it switches the image mode: displays kept
};

// Does nothing unless a camera is connected. Modes 0 and 2 unload the
// camera's settings windows (camera_bound_forms.h). Withdraws the alarm
// registration (types 3 and up while registered), stops the picture
// (StopStreaming of Quimbrel1 in MPEG-4 mode, else StopDownloading of
// Lumo1), forgets the camera's address, refreshes the connection displays
// (modes 0 and 2), turns off the ten position lamps, hides the angle entry
// and ends the connection: not connected, no status text, mailbox boxes
// txtConfigWnd and txtEndWnd emptied, no current camera, no connected file.
// The camera windows stay loaded.
void CloseCameraSession(int mode);

// Unloads the camera's settings windows and the live camera window (its
// unload ends the session), lets pending messages run, unloads the wait
// notice and forgets the current camera and its file.
void AbortCameraSession();

// Handles the waiting window messages once; 0.
std::int32_t WaitWithDoEvents();

// 0 on every call.
QVariant CheckOnceFlag();

}  // namespace app::core
