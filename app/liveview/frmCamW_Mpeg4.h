#pragma once
// The MPEG-4 camera window: hosts the streaming control instance Quimbrel1
// that shows the MPEG-4 picture of a type-11 camera. Every camera command
// stays with Lumo1 on the JPEG camera window, which is loaded and hidden
// meanwhile. The window watches the stream: when it ends, a 500 ms retry
// timer acts on the end code (a changed picture size or compression opens
// the camera again, silence gives up, an unknown code waits for the give-up
// at the twentieth tick). Closing it takes the JPEG window's closing steps
// and unloads the JPEG window as well.
//
// The window is never destroyed inside its own handlers: unloading hides it
// and deletes it once control is back in the event loop, and its timer
// stops before any message or reopen.

#include "app/core/forms.h"
#include "app/core/form_timer.h"
#include "platform/automation/variant.h"

#include <QWidget>

#include <vector>

namespace app::core {
class HostedControl;
}

namespace app::liveview {

class frmCamW_Mpeg4 : public QWidget, public core::UnloadedByCode {
    Q_OBJECT

public:
    frmCamW_Mpeg4();

    core::HostedControl* Quimbrel1;
    core::FormTimer tmrCheck;  // design: disabled, 500 ms (stream retry)

    // The streaming control's end of stream (the retry timer also calls
    // it): the count starts again and the timer acts on `ErrorCode`.
    void Quimbrel1_EndStreaming(int ErrorCode);
    // The retry timer's tick (tests step it by hand).
    void tmrCheck_Timer();

    // The end code the retry acts on.
    int lastEndCode() const { return m_LastEndCode; }

    // Unloading by code (forms::unload): the closing steps.
    void unloadByCode() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    // `userClose`: the user closed the window.
    void Form_QueryUnload(bool userClose);
    void Form_Unload();
    void onControlEvent(const QString& name, const std::vector<platform::automation::Variant>& args);
    // Codes 1 and 2: the camera is opened again.
    void reopenCamera();

    int m_LastEndCode = 0;
    bool unloaded_ = false;
};

}  // namespace app::liveview
