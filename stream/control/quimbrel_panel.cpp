// The viewer panel of the control and its stream-server road: the panel
// widget, the state machine's two sides (the decoding graph, and the control
// with its settings, messages and log), the panel timer, the session's
// notices, reconnect requests and button commands.

#include "stream/asf/asf_loader.h"
#include "stream/cast/pause_clip_resources.h"
#include "stream/control/quimbrel_ctrl.h"
#include "stream/control/viewer_endpoints.h"
#include "stream/control/viewer_messages.h"
#include "stream/control/viewer_panel_widget.h"

#include "platform/presenter/presenter.h"

#include <QApplication>
#include <QEvent>

#include <ctime>
#include <thread>

namespace stream::control {

// The decoding graph's stream-server road as the state machine sees it.
class CQuimbrelCtrl::GraphRoad final : public ViewerRoad {
public:
    explicit GraphRoad(CQuimbrelCtrl& control) : control_(control), graph_(control.graph_) {}

    bool sessionOpen() const override { return graph_.sessionOpen(); }

    int openSession(const ViewerEndpoints& endpoints) override
    {
        // The window id and message number route the session's notices back to the
        // kMsgSessionNotice handler that setUpViewer installs, which passes them to the state
        // machine. The client ports of the settings become the graph's local ports.
        graph::ServerEndpoints e;
        e.serverAddress = endpoints.serverAddress;
        e.notifyWindow = control_.target_.id();
        e.notifyMessage = kMsgSessionNotice;
        e.serverPort = endpoints.serverPort;
        e.localRtspPort = endpoints.clientRtspPort;
        e.localRtpPort = endpoints.clientRtpPort;
        return graph_.OpenRTPSock(e);
    }

    void addPauseClips(std::uint32_t loadPauseData) override
    {
        // A clip the build did not make is simply not there: skipped.
        for (const cast::PauseClipResource& clip : cast::pauseClipsForSets(loadPauseData))
            graph_.AddPauseClip(clip.entry.width, clip.entry.height, clip.entry.rateCode, clip.data);
    }

    void applyZoom() override { control_.applyZoom(); }
    int startSession() override { return graph_.StartRTP(); }
    int endSession() override { return graph_.EndRTP(); }
    void destroySession() override { graph_.Destroy(); }
    int capture(const std::optional<std::string>& path) override { return graph_.Capture(path); }
    int cast(int maxClients, int httpPort) override { return graph_.Cast(maxClients, httpPort); }
    int castPort() const override { return graph_.castPort(); }
    int pauseCast(bool on) override { return graph_.PauseCast(on); }
    // The graph answers with an int; only 1 counts as true, so any other value reads as false
    // here.
    bool mute(bool on) override { return graph_.mute(on) == 1; }
    bool audioMissing() const override { return graph_.audioMissing(); }
    bool sendTriggerReply(int code) override { return graph_.SendCaptureTriggerReply(code); }

    std::optional<int> lossRate() override
    {
        // No rate is reported unless a session is open and the server state is 3; the caller gets
        // an empty optional then, which differs from a measured rate of 0.
        if (!graph_.sessionOpen() || graph_.serverState() != 3)
            return std::nullopt;
        // GetLossRate needs somewhere to put the total; only the rate is used here, while OnTimer
        // passes both on.
        long totalLost = 0;
        return graph_.GetLossRate(totalLost);
    }

    int reconnectRequest() const override { return graph_.reconnectRequest(); }
    std::int64_t streamTimeMs() const override { return graph_.streamTimeMs(); }

    VideoFillTimes videoFillTimes() const override { return graph_.videoFillTimes(); }

    std::uint32_t lastErrorCode() const override { return static_cast<std::uint32_t>(graph_.lastError()); }
    std::string lastErrorText() const override { return graph_.lastErrorText(); }

private:
    CQuimbrelCtrl& control_;
    graph::DecodingGraph& graph_;
};

// The control as the state machine sees it.
class CQuimbrelCtrl::PanelHost final : public ViewerHost {
public:
    explicit PanelHost(CQuimbrelCtrl& control) : control_(control) {}

    ViewerSettings settings() const override
    {
        // Put together afresh on each call, so a property or setting changed in the meantime shows
        // up the next time the state machine asks.
        ViewerSettings s;
        s.endpoints = control_.effectiveEndpoints();
        s.loadPauseData = control_.settings_.loadPauseData;
        s.forceReconnectTimeMs = control_.settings_.forceReconnectTime;
        s.autoPlay = control_.autoPlay_;
        s.designMode = false;
        return s;
    }

    void show(const ViewerMessage& message) override
    {
        // A message without a text is dropped without a box.
        const std::optional<std::string> text = viewerMessageText(message);
        if (!text)
            return;
        platform::presenter::messageBox(control_.widget(), QString::fromStdString(*text), kCaption,
                                        platform::presenter::Buttons::Ok,
                                        platform::presenter::Icon::Exclamation);
    }

    bool confirmStopTrigger() override
    {
        // Only the Ok button confirms; any other answer leaves the trigger running.
        return platform::presenter::messageBox(control_.widget(), QString::fromUtf8(kStopTriggerQuestion), kCaption,
                                               platform::presenter::Buttons::OkCancel,
                                               platform::presenter::Icon::Exclamation) ==
               platform::presenter::Button::Ok;
    }

    // Qt keeps override cursors on a stack, so each beginWait needs its own endWait or the wait
    // cursor stays.
    void beginWait() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void endWait() override { QApplication::restoreOverrideCursor(); }
    // The line goes in as an argument, not as the format, so a percent sign in it is written as it
    // stands.
    void log(const std::string& line) override { control_.debugLog_.Write(0, "%s", line.c_str()); }
    ViewerClock::time_point now() const override { return control_.viewerClock_(); }

    std::tm localTime() const override
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        return local;
    }

    // Blocks the calling thread for the whole duration.
    void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    // Takes the way round through target_ instead of calling press directly: the command comes
    // back to the kMsgCommand handler, which ignores it once the control is closed.
    void postViewCommand() override { control_.target_.post(kMsgCommand, kButtonView); }
    SettingsOutcome openSettings() override { return control_.runSettingsDialog(); }

private:
    static inline const QString kCaption = QStringLiteral("Quimbrel");
    CQuimbrelCtrl& control_;
};

ViewerEndpoints CQuimbrelCtrl::effectiveEndpoints() const
{
    ViewerProperties p;
    p.serverIpAddress = serverIpAddress_;
    p.serverRtspPort = serverRtspPort_;
    p.clientRtspPort = clientRtspPort_;
    p.clientRtpPort = clientRtpPort_;
    p.clientHttpPort = clientHttpPort_;
    p.folderPath = folderPath_;
    p.maxConnectCount = maxConnectCount_;
    // The qualifier is needed: inside this member function the plain name would find the member
    // itself and hide the free function that merges the properties with the settings.
    return control::effectiveEndpoints(p, settings_);
}

void CQuimbrelCtrl::setUpViewer()
{
    graph_.setServerSource(std::make_unique<asf::CAsfLoader>(debugLog_.sink()));
    viewerRoad_ = std::make_unique<GraphRoad>(*this);
    viewerHost_ = std::make_unique<PanelHost>(*this);
    // The road and the host are dereferenced here, so both must exist first; the handlers and
    // connections below use viewer_ and so come after it.
    viewer_ = std::make_unique<ViewerStateMachine>(*viewerRoad_, *viewerHost_);

    target_.setHandler(kMsgSessionNotice, [this](platform::WParam w, platform::LParam) -> platform::LParam {
        viewer_->onSessionNotice(static_cast<int>(w));
        updatePanel();
        return 0;
    });
    target_.setHandler(kMsgReconnectRequest, [this](platform::WParam w, platform::LParam) -> platform::LParam {
        viewer_->reconnect(static_cast<int>(w));
        updatePanel();
        return 0;
    });
    target_.setHandler(kMsgCommand, [this](platform::WParam w, platform::LParam) -> platform::LParam {
        // A posted command can still arrive after OnClose; it must not press a button of a closed
        // viewer.
        if (!closed_) {
            viewer_->press(static_cast<int>(w));
            updatePanel();
        }
        return 0;
    });

    // Clicks on the panel reach press directly, without a message. As in the handlers above,
    // updatePanel follows so that the buttons and display show the new state.
    QObject::connect(panel_, &ViewerPanelWidget::buttonCommand, this, [this](int id) {
        viewer_->press(id);
        updatePanel();
    });
    QObject::connect(panel_, &ViewerPanelWidget::panelDoubleClicked, this,
                     [this](QPoint at, Qt::KeyboardModifiers modifiers) { OnPanelDoubleClick(at, modifiers); });
    QObject::connect(panel_, &ViewerPanelWidget::painted, this, [this] {
        // Paints that come before OnCreate has finished are not passed on, because the state
        // machine has not been started yet.
        if (created_)
            viewer_->painted();
    });
    panel_->installEventFilter(this);
}

bool CQuimbrelCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The first show of the panel starts the viewer; later shows find created_ set. The filter
    // returns false in every case, so the panel still handles its own events.
    if (watched == panel_ && event->type() == QEvent::Show && !created_)
        OnCreate();
    return false;
}

void CQuimbrelCtrl::OnCreate()
{
    // Runs once at most, and not at all if the control was closed before its panel was first
    // shown.
    if (created_ || closed_)
        return;
    debugLog_.Write(0, "%s", "OnCreate");
    panel_->setWindowSize(windowSize_);
    viewer_->created();
    target_.setTimer(kPanelTimerId, kPanelTimerMs);
    target_.setTimer(kSampleStateTimerId, kSampleStateTimerMs);
    // Set only after the state machine and both timers have been started, since the paint
    // connection and the event filter take this flag as the sign that start-up is done.
    created_ = true;
    panel_->setCreated(true);
    updatePanel();
}

void CQuimbrelCtrl::OnClose()
{
    if (closed_)
        return;
    // Set before the teardown, so that a second call returns at once and commands arriving from
    // here on are dropped.
    closed_ = true;
    debugLog_.Write(0, "%s", "### OnClose");
    // Deleting a null pointer does nothing, so no check is needed when there is no such object.
    delete sampleState_.data();
    target_.killTimer(kPanelTimerId);
    target_.killTimer(kSampleStateTimerId);
    // Follows the stopping of the timers, so no new panel tick is scheduled for a closed state
    // machine. The updatePanel after it shows the closed state.
    viewer_->close();
    updatePanel();
}

void CQuimbrelCtrl::OnPanelTimer()
{
    viewer_->tick();
    updatePanel();
}

void CQuimbrelCtrl::updatePanel()
{
    // The panel can be missing, and there is nothing to refresh then.
    if (!panel_)
        return;
    // Relies on the button ids being consecutive from kFirstPanelButton: with a count of 3, the
    // first id and the two after it would be refreshed.
    for (int id = kFirstPanelButton; id < kFirstPanelButton + kPanelButtonCount; ++id)
        panel_->setButtonState(id, viewer_->buttonState(id));
    panel_->setDisplay(viewer_->display());
}

}  // namespace stream::control
