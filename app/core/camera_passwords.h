#pragma once
// The accepted level-1 passwords of the cameras, kept by camera connection
// file: a camera's password is found through the file it was accepted for,
// never through a list position, so that a deleted or re-ordered camera
// list cannot hand one camera's password to another. The numbered table
// CameraPasswords follows for the current camera number.
//
// Passwords are never logged, shown or written to a file.

#include <QString>

#include <cstdint>

namespace app::core {

// The key of a camera connection file: its absolute, normalised path.
QString passwordFileKey(const QString& cameraFile);

// The stored password of the camera being connected or connected
// (ConnectedCameraFile, else CameraFilePath): eight blanks when none is
// known.
QString storedPassword();

// Keeps `password` (an eight-character field) as the accepted password of
// that camera, and in the numbered table entry of the current camera.
void storePassword(const QString& password);

// The text the camera control is given for a password field: the field
// without its padding blanks (the control pads its wire field itself).
std::string controlPasswordText(const QString& field);

// CheckPassword of Lumo1 with `level` and `password`; its status (the
// control's "another failure" when Lumo1 cannot be reached).
std::int16_t checkPasswordOnCamera(std::int16_t level, const QString& password);

}  // namespace app::core
