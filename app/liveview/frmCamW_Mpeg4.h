#pragma once
// The MPEG-4 camera window: hosts the streaming control instance Quimbrel1
// that shows the MPEG-4 picture of a type-11 camera. Every camera command
// stays with Lumo1 on the JPEG camera window. This is the part the connect
// needs; the stream watch and retry come with the rest of the live view.

#include <QWidget>

namespace app::core {
class HostedControl;
}

namespace app::liveview {

class frmCamW_Mpeg4 : public QWidget {
    Q_OBJECT

public:
    frmCamW_Mpeg4();

    core::HostedControl* Quimbrel1;

    // Unloading by code (forms::unload): stops the stream.
    Q_INVOKABLE void unloadByCode();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool unloaded_ = false;
};

}  // namespace app::liveview
