#include "app/liveview/angle_entry.h"

#include "app/core/camera_file.h"
#include "app/core/image_button_input.h"
#include "app/core/session_state.h"
#include "app/liveview/steering.h"

#include <QLabel>
#include <QLineEdit>

namespace app::liveview {

int filterAngleKey(int keyAscii, const QLineEdit& box, const std::function<void()>& enterAngle)
{
    switch (core::angleEntryKey(keyAscii, core::session().Connected)) {
    case core::AngleKey::Pass:
        return keyAscii;
    case core::AngleKey::Enter:
        if (box.isVisible())
            enterAngle();
        return 0;
    case core::AngleKey::Drop:
        break;
    }
    return 0;
}

void writeAngleStep(const QString& cameraFile, int step)
{
    core::session().Result = core::camera_file::writeValue(cameraFile.toStdString(), core::camera_file::kStepSection,
                                                           "pantil", QString::number(boundedAngleStep(step)))
        ? 1
        : 0;
}

void takeAngleEntry(QLineEdit& box, QLabel& label)
{
    core::SessionState& s = core::session();
    const QString text = box.text();
    // The box takes at most four digits; nine read as a number always fit.
    const std::int64_t typed = text.isEmpty() ? 0 : text.left(9).toLongLong();
    const QString normal = QString::number(boundedAngleStep(typed));
    if (text != normal)
        box.setText(normal);
    s.PanTiltStep = static_cast<std::int16_t>(box.text().isEmpty() ? kMinAngleStep
                                                                   : boundedAngleStep(box.text().toLongLong()));
    writeAngleStep(s.CameraFilePath, s.PanTiltStep);
    label.setText(QString::number(s.PanTiltStep) + s.DegreeUnit);
    box.setVisible(false);
}

}  // namespace app::liveview
