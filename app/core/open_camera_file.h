#pragma once
// Opening a camera connection file and connecting its camera: the one
// procedure that turns the choice of a camera into a live session.
//
// The camera is the one named on the command line, else the entry chosen in
// the camera list of the active main control window. The connect shows the
// connecting notice (Cancel ends it at any step, without a message), loads
// the JPEG camera window hidden, sets the camera control's address and
// time-out (LAN or dial-up), identifies the camera (asked again every
// 500 ms, at most 8 times), checks the camera's stored password and asks
// for one with the password dialog while the camera refuses it, reads the
// camera's state into the control windows, registers for alarms (types 3,
// 11, 13 and 20, when the file asks for it) and starts the picture:
// StartDownloading of Lumo1, or for a type-11 camera in MPEG-4 mode the
// streaming control's StartStreaming. A camera that does not answer, a
// picture that does not start or does not arrive ends with message 216
// (after 301 when the JPEG picture failed); an MPEG-4 stream refused with
// -503 with message 325 instead. Every wait of the connect is bounded and
// event-driven, so no connect, quiet or not, can be held up for ever.

#include <QString>

#include <chrono>

namespace app::core {

// `reopenName` is kept in ReopenFile when the connect succeeds. `quiet` 0:
// interactive, with the notice and its Cancel; 1 (reopen) or 2 (image-mode
// switch): no notice is shown.
void OpenCameraFile(const QString& reopenName, int quiet);

// How long the connect waits for the first JPEG picture at most.
std::chrono::milliseconds firstPictureBound();

}  // namespace app::core
