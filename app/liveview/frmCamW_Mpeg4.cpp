#include "app/liveview/frmCamW_Mpeg4.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/open_camera_file.h"
#include "app/core/session_state.h"
#include "app/liveview/camera_window_closing.h"
#include "app/liveview/steering.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

namespace app::liveview {

namespace {

const QString kWindowName = QStringLiteral("frmCamW_Mpeg4");
const QString kJpegWindow = QStringLiteral("frmCamW_P8");
// The end code taken for a stream that went silent.
constexpr int kNoData = 3;

}  // namespace

frmCamW_Mpeg4::frmCamW_Mpeg4()
    : Quimbrel1(new core::HostedControl(this, QStringLiteral("Quimbrel1"), core::kStreamingControlProgId,
                                        core::kStreamingControlLibrary)),
      tmrCheck(this, QStringLiteral("tmrCheck"), false, 500)
{
    setObjectName(kWindowName);
    // The control's stored properties on this window: the QVGA picture, and
    // no stream-server view started by the control itself.
    Quimbrel1->put("AutoPlay", platform::automation::Variant(std::int32_t{0}));
    Quimbrel1->put("WindowSize", platform::automation::Variant(std::int32_t{2}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* picture = Quimbrel1->widget())
        layout->addWidget(picture);
    tmrCheck.setHandler([this] { tmrCheck_Timer(); });
    if (Quimbrel1->control())
        connect(Quimbrel1->control(), &platform::automation::AutomationObject::eventFired, this,
                [this](std::int32_t, const QString& name, const std::vector<platform::automation::Variant>& args) {
                    onControlEvent(name, args);
                });
    Form_Load();
}

void frmCamW_Mpeg4::Form_Load()
{
    const core::SessionState& s = core::session();
    setWindowTitle(s.CameraName + s.CameraIDSuffix);
    // The top left of the desktop's work area, as the JPEG window.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    tmrCheck.setEnabled(false);
}

void frmCamW_Mpeg4::onControlEvent(const QString& name, const std::vector<platform::automation::Variant>& args)
{
    // The picture size the stream reports changes nothing here.
    if (name == QLatin1String("EndStreaming"))
        Quimbrel1_EndStreaming(core::eventArgument(args, 0));
}

void frmCamW_Mpeg4::Quimbrel1_EndStreaming(int ErrorCode)
{
    // The end of a stream that closing the session stopped has nothing to
    // retry: the control reports it after the session has ended.
    if (!core::session().Connected)
        return;
    core::session().RetryCount = 0;
    m_LastEndCode = ErrorCode;
    tmrCheck.setEnabled(true);
}

void frmCamW_Mpeg4::tmrCheck_Timer()
{
    core::SessionState& s = core::session();
    if (s.RetryCount < std::numeric_limits<std::int32_t>::max())
        ++s.RetryCount;
    if (s.RetryCount >= kRetryGiveUpTick) {
        giveUpStream(tmrCheck);
        return;
    }
    switch (mpegEndActionFor(m_LastEndCode)) {
    case MpegEndAction::AsSilence:
        // The count starts again with the code of silence: the next tick
        // gives up.
        tmrCheck.setEnabled(false);
        Quimbrel1_EndStreaming(kNoData);
        break;
    case MpegEndAction::Reopen:
        reopenCamera();
        break;
    case MpegEndAction::GiveUp:
        giveUpStream(tmrCheck);
        break;
    case MpegEndAction::Wait:
        break;
    }
}

void frmCamW_Mpeg4::reopenCamera()
{
    // The timer stops first and the window hides; the connect unloads it
    // (hidden now, deleted once control is back in the event loop) and
    // opens the camera chosen in the active control window's list again.
    // Nothing of this window is touched afterwards.
    tmrCheck.setEnabled(false);
    hide();
    core::OpenCameraFile(QString(), 0);
}

void frmCamW_Mpeg4::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (unloaded_)
        return;
    Form_QueryUnload(true);
    Form_Unload();
    core::forms::unload(kWindowName);
}

void frmCamW_Mpeg4::unloadByCode()
{
    if (unloaded_)
        return;
    Form_QueryUnload(false);
    Form_Unload();
}

void frmCamW_Mpeg4::Form_QueryUnload(bool userClose)
{
    tmrCheck.setEnabled(false);
    if (core::session().MpegMode == 1)
        Quimbrel1->call("StopStreaming", {});
    resetAfterPictureStopped(core::loadedControl(kJpegWindow, QStringLiteral("Lumo1")), userClose);
}

void frmCamW_Mpeg4::Form_Unload()
{
    unloaded_ = true;
    tmrCheck.setEnabled(false);
    releaseAfterClose();
    // The JPEG window goes with this one, running its own closing steps.
    core::forms::unload(kJpegWindow);
}

}  // namespace app::liveview
