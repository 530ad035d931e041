#pragma once
// Opening a camera connection file and connecting its camera. For now this
// is the hand-over point from the camera lists: it records which file was
// chosen and connects nothing yet.

#include <QString>

namespace app::core {

// `file` is the camera connection file's path; empty takes the command-line
// file or, without one, entry CamListIndex of the camera tables. `quiet`
// 1 shows no messages. Sets CameraFilePath to the chosen file.
void OpenCameraFile(const QString& file, int quiet);

}  // namespace app::core
