// The control's settings dialogs, property pages, sample-state window and
// debug log.

#include "lumo/camera/ticks.h"
#include "stream/control/property_dialog.h"
#include "stream/control/property_pages.h"
#include "stream/control/quimbrel_ctrl.h"
#include "stream/control/settings_copy.h"
#include "stream/control/viewer_endpoints.h"

#include <filesystem>

namespace stream::control {

// The path is set even when logging is off, because switchLogging later only flips the enabled
// flag and writes the start line; it relies on the path chosen here.
void CQuimbrelCtrl::setUpDebugLog()
{
    debugLog_.SetThreshold(kGraphLogThreshold);
    debugLog_.SetPath((std::filesystem::path(settings_.captureFolder) / kLogFileName).string());
    debugLog_.SetEnabled(settings_.logFileEnable != 0);
    if (!debugLog_.enabled())
        return;
    // The log's folder is made only when there is a log to write; folders
    // made here are private to the user.
    makeCaptureFolder(settings_.captureFolder);
    debugLog_.Write(0, "%s", kLogStartLine);
}

void CQuimbrelCtrl::switchLogging(bool on)
{
    settings_.logFileEnable = on ? 1 : 0;
    debugLog_.SetEnabled(on);
    if (on)
        debugLog_.Write(0, "%s", kLogStartLine);
}

// The forced flag can only add a running view: setViewRunning(false) does not hide one that the
// state machine reports.
bool CQuimbrelCtrl::viewRunning() const
{
    return forcedViewRunning_ || viewer_->viewRunning();
}

// A forced port of 0 means no override, so the state machine's port is returned.
std::uint32_t CQuimbrelCtrl::runningCastPort() const
{
    return forcedCastPort_ != 0 ? forcedCastPort_ : static_cast<std::uint32_t>(viewer_->castPortInUse());
}

bool CQuimbrelCtrl::OnSettings()
{
    return runSettingsDialog().accepted;
}

SettingsOutcome CQuimbrelCtrl::runSettingsDialog()
{
    SettingsOutcome outcome;
    StreamSettingsCopy copy = copyOfSettings(settings_, runningCastPort(), muted());
    // Read once before the dialog opens, so the same answer decides both how the dialog behaves
    // and whether its copy is taken back.
    const bool readOnly = viewRunning();
    PropertyDialog dialog(copy, readOnly, [this] { AboutBox(); }, hostResolver_, widget());
    if (!dialog.run())
        return outcome;
    outcome.accepted = true;
    // OK in a read-only dialog still counts as accepted, so OnSettings returns true although
    // nothing is copied or saved.
    if (readOnly)
        return outcome;
    // The old values must be kept before takeBackSettings overwrites settings_, since every
    // comparison below needs them.
    const StreamSettings before = settings_;
    takeBackSettings(copy, settings_);
    outcome.endpointsChanged = before.clientRtspPort != settings_.clientRtspPort ||
                               before.clientRtpPort != settings_.clientRtpPort ||
                               before.castHttpPort != settings_.castHttpPort ||
                               before.maxCastClient != settings_.maxCastClient ||
                               before.useSpecificRtspPort != settings_.useSpecificRtspPort ||
                               before.useSpecificRtpPort != settings_.useSpecificRtpPort ||
                               before.defaultServerAddress != settings_.defaultServerAddress ||
                               before.defaultServerRtspPort != settings_.defaultServerRtspPort;
    // A failed save is only reported in the outcome: the new values stay in settings_, and the log
    // path and zoom below still follow them.
    outcome.saveFailed = !settings_.save();
    if (settings_.captureFolder != before.captureFolder)
        debugLog_.SetPath((std::filesystem::path(settings_.captureFolder) / kLogFileName).string());
    // The default zoom counts only while the Zoom property is 0; with Zoom 2, a changed default is
    // stored but the video window is left alone.
    if (settings_.defaultZoom != before.defaultZoom && zoom_ == 0)
        applyZoom();
    return outcome;
}

bool CQuimbrelCtrl::OnProperties()
{
    return showPropertyPages(*this, widget());
}

bool CQuimbrelCtrl::OnPanelDoubleClick(QPoint position, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ShiftModifier) || !panel::kViewStateStrip.contains(position) || sampleState_)
        return false;
    OpenSampleStateDialog();
    return true;
}

void CQuimbrelCtrl::OpenSampleStateDialog()
{
    if (sampleState_)
        return;
    SampleStateDialog::Hooks hooks;
    hooks.logSwitched = [this](bool on) { switchLogging(on); };
    // A QPointer clears itself only when its object is destroyed; clearing it in this hook lets
    // OpenSampleStateDialog make a new window without waiting for that.
    hooks.closed = [this] { sampleState_ = nullptr; };
    sampleState_ = new SampleStateDialog(debugLog_.enabled(), std::move(hooks), widget());
    sampleState_->show();
}

void CQuimbrelCtrl::OnSampleStateTimer(const SampleStateFeed& feed)
{
    if (!sampleState_)
        return;
    graph::GraphStatistics statistics;
    // Without graph statistics the whole tick is skipped, panel counters included.
    if (!graph_.statistics(statistics))
        return;
    sampleState_->feed(statistics, feed, lumo::tickCount());
}

}  // namespace stream::control
