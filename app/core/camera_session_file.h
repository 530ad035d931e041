#pragma once
// What a connect reads from the camera connection file into the session:
// the camera's name, recording folder, record-on-connect switch, connection
// kind, the alarm reactions and the external controller.

#include <QString>

#include <filesystem>

namespace app::core {

struct SessionState;

// Reads the keys of `file` into `s` (every value up to its first NUL) and
// gives back the camera's address ([CAMERA] IPAD).
QString readCameraFileIntoSession(const std::filesystem::path& file, SessionState& s);

}  // namespace app::core
