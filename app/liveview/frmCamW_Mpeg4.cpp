#include "app/liveview/frmCamW_Mpeg4.h"

#include "app/core/connection_display.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace app::liveview {

frmCamW_Mpeg4::frmCamW_Mpeg4()
    : Quimbrel1(new core::HostedControl(this, QStringLiteral("Quimbrel1"), core::kStreamingControlProgId,
                                        core::kStreamingControlLibrary))
{
    setObjectName(QStringLiteral("frmCamW_Mpeg4"));
    // The control's stored properties on this window: the QVGA picture, and
    // no stream-server view started by the control itself.
    Quimbrel1->put("AutoPlay", platform::automation::Variant(std::int32_t{0}));
    Quimbrel1->put("WindowSize", platform::automation::Variant(std::int32_t{2}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* picture = Quimbrel1->widget())
        layout->addWidget(picture);
    const core::SessionState& s = core::session();
    setWindowTitle(s.CameraName + s.CameraIDSuffix);
}

void frmCamW_Mpeg4::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (unloaded_)
        return;
    unloadByCode();
    core::session().Connected = false;
    core::RefreshConnectionUI();
    core::forms::unload(QStringLiteral("frmCamW_Mpeg4"));
}

void frmCamW_Mpeg4::unloadByCode()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Quimbrel1->call("StopStreaming", {});
}

}  // namespace app::liveview
