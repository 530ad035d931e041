/*
 * Ties the angle step's entry box to the session, which supplies the connection state, the camera
 * file path and the Result that the steering functions work with.
 */
#include "app/liveview/angle_entry.h"

#include "app/core/image_button_input.h"
#include "app/core/session_state.h"
#include "app/liveview/steering_controls.h"

#include <QLabel>
#include <QLineEdit>

namespace app::liveview {

int filterAngleKey(int keyAscii, const QLineEdit& box, const std::function<void()>& enterAngle)
{
    switch (core::angleEntryKey(keyAscii, core::session().Connected)) {
    case core::AngleKey::Pass:
        return keyAscii;
    case core::AngleKey::Enter:
        // Enter in a hidden box takes no step, but the key is still dropped.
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
    // The third argument selects another overload, so this does not call itself.
    writeAngleStep(cameraFile, step, core::session().Result);
}

void takeAngleEntry(QLineEdit& box, QLabel& label)
{
    core::SessionState& s = core::session();
    enterAngle({&label, &box}, s.CameraFilePath, s.Result);
}

}  // namespace app::liveview
