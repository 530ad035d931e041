#pragma once
// Windows that read and write the settings of one camera (the picture
// dialogs, the frame-rate and frame-size dialogs, the position-table editor)
// belong to the camera they were opened for. They go when that camera's
// session ends or another camera is connected, unloaded as by code, so that
// nothing they hold (the values their Cancel writes back) ever reaches
// another camera. A reconnect of the same camera (the mailbox's reopen and
// image-mode switch) keeps them.

#include <QString>

namespace app::core {

class CameraBoundForm {
public:
    // The camera connection file of the session the form was opened in.
    const QString& boundCameraFile() const { return boundFile_; }

protected:
    // Binds the form to the camera connected now.
    CameraBoundForm();
    ~CameraBoundForm() = default;

private:
    QString boundFile_;
};

// The session has ended: unloads every loaded camera-bound form.
void unloadCameraBoundForms();

// Unloads the camera-bound forms whose camera is not the connected one
// (every one of them while no camera is connected).
void unloadFormsOfOtherCameras();

}  // namespace app::core
