#include "app/core/open_camera_file.h"

#include "app/core/camera_file.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"

#include <QLabel>

namespace app::core {

void OpenCameraFile(const QString& file, int /*quiet*/)
{
    SessionState& s = session();
    QString chosen = file;
    if (chosen.isEmpty() && !s.CommandLine.isEmpty())
        chosen = s.CommandLine;
    else if (chosen.isEmpty() && s.CamListIndex >= 0 && s.CamListIndex < kMaxCameraFiles)
        chosen = QString::fromStdString(
            (s.AppPath / s.CameraFiles[static_cast<std::size_t>(s.CamListIndex)].toStdString()).string());
    s.CameraFilePath = chosen;
    // Until the connect is built, the status line shows which camera was
    // chosen.
    if (auto* status = formControl<QLabel>(forms::loaded(QStringLiteral("frm_Main_ControlBig")), "lblCamStatus"))
        status->setText(camera_file::readValue(chosen.toStdString(), "CAMERA", "NAME"));
}

}  // namespace app::core
