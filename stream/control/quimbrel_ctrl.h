#pragma once
// CQuimbrelCtrl: the streaming control "Quimbrel" (ProgID
// QUIMBREL.QuimbrelCtrl.1).
//
// The direct camera road: a host sets RemoteIPAddress, CameraPort,
// RtspPort, RtpRecvPort, Timeout, Password, OwnerHandle and TimeStampStyle
// and calls StartStreaming; the control opens the camera's command channel,
// checks the camera (type 11), asks its capture size and MPEG-4 settings,
// configures the decoding graph, opens the RTSP session for "rtsp.mpg" and
// receives the stream on its camera data receiver's thread. Each GOV reaches
// the GUI thread as a message; the control checks it, writes the time
// stamp into the owner window's caption and pushes its planes into the
// graph. A keep-alive command goes to the camera every 20 seconds.
// The stream ends by StopStreaming, or with EndStreaming 1 (frame size
// changed), 2 (frame rate changed) or 3 (no data for ten times Timeout).
//
// Recording and playback (quimbrel_recording.cpp): every accepted GOV is
// appended to the open .m4r recording; the host walks recorded files and
// takes single GOVs out into temporary files. Snapshots
// (quimbrel_snapshots.cpp): the shown picture as a 24-bit bitmap file, the
// latest GOV as a raw MPEG-4 file, and a GOV file shown through the graph.
//
// The stream-server road (quimbrel_panel.cpp): in panel mode (WindowSize 0)
// the control draws its viewer panel; its eight buttons, the methods SetView
// to GetPacketLossRate, AutoPlay and the 100 ms panel timer run the viewer
// state machine (viewer_state_machine.h) over the decoding graph, whose
// source is the ASF stream loader. The session's notices and the
// reconnect requests reach the control as posted messages.
//
// Every event goes out both as a Qt signal and as the automation event of
// the same name.

#include "lumo/camera/camera_commands.h"
#include "lumo/camera/camera_rtsp_client.h"
#include "lumo/recordplay/record_play_methods.h"
#include "platform/automation/automation_object.h"
#include "platform/automation/property_bag.h"
#include "platform/window/message_target.h"
#include "stream/camera/camera_data_receiver.h"
#include "stream/control/debug_log.h"
#include "stream/control/host_addresses.h"
#include "stream/control/sample_state_dialog.h"
#include "stream/control/stream_settings.h"
#include "stream/control/viewer_state_machine.h"
#include "stream/graph/decoding_graph.h"

#include <QMetaMethod>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace stream::control {

// The keep-alive timer (a timer number of the message target).
inline constexpr unsigned kKeepAliveTimerId = 103;

// The recording engine's notices: the recording ended (code, more
// information), and its warning (ignored).
inline constexpr unsigned kMsgRecordingStopped = platform::kWmUser + 0x2BF;
inline constexpr unsigned kMsgRecordingWarning = platform::kWmUser + 0x2C0;

// The sample-state feed timer (a timer number of the message target).
inline constexpr unsigned kSampleStateTimerId = 102;

// The viewer panel's timer: automatic start, elapsed time, blinking and
// reconnects.
inline constexpr unsigned kPanelTimerId = 101;
inline constexpr unsigned kPanelTimerMs = 100;
inline constexpr unsigned kSampleStateTimerMs = 200;

// Messages of the stream-server road: the session's notices (wParam the
// notice), a reconnect request (wParam the reason), a button's command
// (wParam the button id).
inline constexpr unsigned kMsgSessionNotice = platform::kWmApp + 1;
inline constexpr unsigned kMsgReconnectRequest = platform::kWmApp + 10;
inline constexpr unsigned kMsgCommand = 0x0111;

class ViewerPanelWidget;

enum QuimbrelDispid : std::int32_t {
    kDispidServerIpAddress = 1,
    kDispidServerRtspPort = 2,
    kDispidClientRtspPort = 3,
    kDispidClientRtpPort = 4,
    kDispidWindowSize = 5,
    kDispidZoom = 6,
    kDispidSrcRectX = 7,
    kDispidSrcRectY = 8,
    kDispidSrcRectWidth = 9,
    kDispidSrcRectHeight = 10,
    kDispidDestRectX = 11,
    kDispidDestRectY = 12,
    kDispidDestRectWidth = 13,
    kDispidDestRectHeight = 14,
    kDispidAutoPlay = 15,
    kDispidFolderPath = 16,
    kDispidClientHttpPort = 17,
    kDispidMaxConnectCount = 18,
    kDispidSetMute = 19,
    kDispidSetTriggerCapture = 20,
    kDispidSetTriggerCast = 21,
    kDispidSetCast = 22,
    kDispidSetPauseCast = 23,
    kDispidSetView = 24,
    kDispidSetCapture = 25,
    kDispidGetButtonState = 26,
    kDispidGetPacketLossRate = 27,
    kDispidTimeout = 29,
    kDispidCameraPort = 30,
    kDispidRtspPort = 31,
    kDispidRtpRecvPort = 32,
    kDispidRemoteIPAddress = 33,
    kDispidPassword = 34,
    kDispidStartStreaming = 35,
    kDispidStopStreaming = 36,
    kDispidOwnerHandle = 37,
    kDispidTimeStampStyle = 38,
    kDispidStartRec = 39,
    kDispidStopRec = 40,
    kDispidDeleteRec = 41,
    kDispidInitPlayRec = 42,
    kDispidMakeFirstPlayInfo = 43,
    kDispidMakeNextPlayInfo = 44,
    kDispidMakeMpegTmpfile = 45,
    kDispidQuitPlayRec = 46,
    kDispidShowMpegFile = 47,
    kDispidSaveImage = 48,
    kDispidSaveMpegImage = 49,
    kDispidReadyState = -525,
    kDispidAboutBox = -552,
};

enum QuimbrelEventDispid : std::int32_t {
    kEventEndStreaming = 2,
    kEventChangeFrameSize = 3,
    kEventStopRec = 4,
    kEventReadyStateChange = -609,
};

// Results of StartStreaming and StopStreaming besides the RTSP client's
// negative codes.
enum StreamStatus : std::int16_t {
    kStreamOk = 0,
    kStreamChannelFailed = 1,
    kStreamRefused = 2,
    kStreamFailed = 5,
    kStreamCameraFailure = 6,
    kStreamNoAddress = 7,
    kStreamNotSupported = 8,
};

// Results of the snapshot methods besides those of the recording methods
// (lumo::recordplay::method_status).
enum SnapshotStatus : std::int16_t {
    kSnapshotOk = 0,
    kSnapshotFileError = 4,   // not created, not read, not written whole; or not a GOV
    kSnapshotFailed = 5,      // no GOV yet, out of memory, no usable picture
    kSnapshotNoName = 101,
    kSnapshotNoPicture = 200,
};

class CQuimbrelCtrl : public platform::automation::AutomationObject {
    Q_OBJECT

public:
    static constexpr std::uint32_t kPropertyVersion = 0x00010000;
    static constexpr std::int32_t kDefaultTimeout = 500;
    static constexpr std::int32_t kDefaultCameraPort = 4000;
    static constexpr std::int32_t kDefaultRtspPort = 554;
    static constexpr std::int32_t kDefaultRtpRecvPort = 6970;
    static constexpr std::chrono::milliseconds kKeepAliveInterval{20000};

    CQuimbrelCtrl();
    ~CQuimbrelCtrl() override;

    const platform::automation::DispatchTable& dispatchTable() const override;
    const platform::automation::EventTable& eventTable() const override;

    // ---- Properties (every setter marks the control modified) ----
    std::string GetServerIpAddress() const;  // the default server address when empty
    void SetServerIpAddress(const std::string& value);
    std::string GetServerRtspPort() const;  // "8554" when empty
    void SetServerRtspPort(const std::string& value);
    std::string GetClientRtspPort() const { return clientRtspPort_; }
    void SetClientRtspPort(const std::string& value);
    std::string GetClientRtpPort() const { return clientRtpPort_; }
    void SetClientRtpPort(const std::string& value);
    std::int32_t GetWindowSize() const { return windowSize_; }
    void SetWindowSize(std::int32_t value);  // 0..3
    std::int32_t GetZoom() const { return zoom_; }
    void SetZoom(std::int32_t value);  // 0..5; applied to the video window
    std::int32_t GetAutoPlay() const { return autoPlay_; }
    void SetAutoPlay(std::int32_t value);  // 0..3
    std::string GetFolderPath() const { return folderPath_; }
    void SetFolderPath(const std::string& value);
    std::string GetClientHttpPort() const { return clientHttpPort_; }
    void SetClientHttpPort(const std::string& value);
    std::int32_t GetMaxConnectCount() const { return maxConnectCount_; }
    void SetMaxConnectCount(std::int32_t value);  // 0..10
    std::int32_t GetTimeout() const { return timeout_; }
    void SetTimeout(std::int32_t value);  // also the RTSP client's and the receiver's time-out
    std::int32_t GetCameraPort() const { return cameraPort_; }
    void SetCameraPort(std::int32_t value);
    std::int32_t GetRtspPort() const { return rtspPort_; }
    void SetRtspPort(std::int32_t value);
    std::int32_t GetRtpRecvPort() const { return rtpRecvPort_; }
    void SetRtpRecvPort(std::int32_t value);
    std::string GetRemoteIPAddress() const { return remoteIPAddress_; }
    void SetRemoteIPAddress(const std::string& value);
    void SetPassword(const std::string& value);  // write-only, never saved
    // A handle of registerOwnerWindow (owner_windows.h); 0 for none.
    std::int32_t GetOwnerHandle() const { return ownerHandle_; }
    void SetOwnerHandle(std::int32_t value);
    std::int32_t GetTimeStampStyle() const { return timeStampStyle_; }
    void SetTimeStampStyle(std::int32_t value);

    // The stock ready state: complete (4) once the constructor has made the
    // instance's command lock.
    std::int32_t GetReadyState() const { return readyState_; }
    // Shows the modal about dialog through the presenter, which names it
    // "AboutBox" to scripts.
    void AboutBox();

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    // Persistence: version 1.0, then the properties in DISPID-table order
    // (see the .cpp); Password is never saved.
    void DoPropExchange(platform::automation::PropertyExchange& exchange);
    // A fresh instance: the exchange's defaults (TimeStampStyle 0).
    void OnResetState();

    // ---- Settings, property pages, sample state and the debug log
    //      (quimbrel_dialogs.cpp) ----
    // The settings button: the "Property" dialog on a copy of the settings;
    // after OK (view not running) the changed values are kept and saved.
    // True after OK.
    bool OnSettings();
    // The properties verb: the four property pages as one tabbed dialog.
    Q_INVOKABLE bool OnProperties();
    // A double click on the panel: with Shift inside the view-state strip it
    // opens the sample-state window. True when it opened one.
    bool OnPanelDoubleClick(QPoint position, Qt::KeyboardModifiers modifiers);
    // Opens the sample-state window unless one is open.
    void OpenSampleStateDialog();
    SampleStateDialog* sampleStateDialog() const { return sampleState_; }
    // Timer 102's work: feeds the open sample-state window the graph's
    // statistics (when the graph has them) and the panel's counters.
    void OnSampleStateTimer(const SampleStateFeed& feed);
    // The "Log" box: the debug log and the LOGFILE_ENABLE copy follow it.
    void switchLogging(bool on);
    DebugLog& debugLog() { return debugLog_; }
    // Whether the view runs (the dialogs are read-only then) and the port of
    // a cast that exists (0 when none). Tests may force them to see the
    // dialogs as they are while a view runs.
    bool viewRunning() const;
    void setViewRunning(bool running) { forcedViewRunning_ = running; }
    std::uint32_t runningCastPort() const;
    void setRunningCastPort(std::uint32_t port) { forcedCastPort_ = port; }
    bool muted() const { return viewer_->muted(); }
    // Where the "Cast" dialog learns the computer's name and addresses.
    void setHostResolver(HostResolver resolver) { hostResolver_ = std::move(resolver); }

    // ---- The viewer panel and the stream-server road (quimbrel_panel.cpp) ----
    // See viewer_state_machine.h for what each does; the results are those
    // of the automation methods (DISPIDs 19 to 27).
    bool SetMute(bool bMute) { return viewer_->SetMute(bMute); }
    bool SetTriggerCapture(bool bON) { return viewer_->SetTriggerCapture(bON); }
    bool SetTriggerCast(bool bON) { return viewer_->SetTriggerCast(bON); }
    bool SetCast(bool bON) { return viewer_->SetCast(bON); }
    bool SetPauseCast(bool bON) { return viewer_->SetPauseCast(bON); }
    bool SetView(bool bON) { return viewer_->SetView(bON); }
    bool SetCapture(bool bON) { return viewer_->SetCapture(bON); }
    std::int32_t GetButtonState() const { return viewer_->GetButtonState(); }
    std::int32_t GetPacketLossRate() { return viewer_->GetPacketLossRate(); }

    // The control's window comes into being (its first show): the buttons'
    // first states, the panel and sample-state timers. Runs once.
    void OnCreate();
    bool created() const { return created_; }
    // The host closes the control's window (also on destruction): no more
    // questions, the view stops, the timers end.
    void OnClose();
    ViewerStateMachine& viewer() { return *viewer_; }
    ViewerPanelWidget* panel() const { return panel_; }
    // The session's effective addresses, ports and folders as they stand.
    ViewerEndpoints effectiveEndpoints() const;
    // The clock of the panel (tests set a fake one).
    void setViewerClock(std::function<ViewerClock::time_point()> clock) { viewerClock_ = std::move(clock); }

    // ---- The direct camera stream ----
    // 0 started; 5 no RTSP client or receiver, or a query failed; 7 no
    // address; 1 the channel did not open; 8 not a type-11 camera; 2 or 6 a
    // query refused; a negative code of the RTSP client.
    std::int16_t StartStreaming();
    // 5 no RTSP client, 7 no address, else stops everything: 0.
    std::int16_t StopStreaming();
    bool streaming() const { return streaming_; }

    // What StartStreaming chose and what the stream announced.
    std::int32_t graphModeIndex() const { return graphModeIndex_; }
    std::array<std::uint8_t, 3> streamConfiguration() const { return {rateByte_, widthByte_, heightByte_}; }
    const std::string& sessionText() const { return sessionText_; }
    // The latest GOV copy (1..3, 0 before one) and the copy of a number.
    int latestGov() const { return latestGov_; }
    const std::vector<std::uint8_t>& govCopy(int number) const { return govCopies_.at(number - 1); }

    // ---- Recording and playback of .m4r files ----
    // 0 started; 9 a recording runs; 101 no such folder; 4 not started. The
    // file is the folder's YYYYMMDDhhmmss.m4r of the local time, or the
    // first free "-1", "-2" ... name beside it.
    std::int16_t StartRec(const std::string& FolderName);
    // 0 stopped; 6 no recording runs.
    std::int16_t StopRec();
    // 0 deleted; 4 not removed (also while it is being recorded).
    std::int16_t DeleteRec(const std::string& FileName);
    // 0 and the first file's GOV count; 9 a play file is open; 4 nothing
    // readable.
    std::int16_t InitPlayRec(const std::string& FileName, std::int32_t& DataCount);
    // 0 one element added; 100 no play file; 4 no further GOV (the play file
    // is closed).
    std::int16_t MakeFirstPlayInfo();
    std::int16_t MakeNextPlayInfo();
    // GOV `Index` (1-based) into a new temporary file that the host deletes;
    // DateTime is the 17-digit time, all zeros for GOVs. 0; 100 bad index;
    // 5 not read; 4 not written.
    std::int16_t MakeMpegTmpfile(std::string& FileName, std::int32_t Index, std::string& DateTime);
    // Closes the play file and empties the play-info list: 0.
    std::int16_t QuitPlayRec();
    const std::vector<lumo::recordplay::PlayInfo>& playInfos() const { return recordPlay_->playInfos(); }
    lumo::recordplay::RecordPlayMethods& recordPlay() { return *recordPlay_; }

    // ---- Snapshots ----
    // The graph's last picture as a 24-bit bitmap file (overwritten when it
    // exists): 0; 101 no name; 200 no picture yet; 4 a file error; 5 other.
    std::int16_t SaveImage(const std::string& FileName);
    // The latest GOV, raw: 0; 5 none received yet; 4 a file error.
    std::int16_t SaveMpegImage(const std::string& FileName);
    // Shows a GOV file (at most 65536 bytes) through the graph, switching
    // the graph to the GOV's format: 0; 101 no name; 4 the file is empty,
    // unreadable, too long or not a GOV of the six formats; 5 out of
    // memory. Blocks while it paces the planes into the graph. NoTimeStamp
    // has no effect.
    std::int16_t ShowMpegFile(const std::string& FileName, std::int16_t NoTimeStamp);

    // Called with every GOV that passed the checks, before its planes go to
    // the graph (tests watch the stream through it).
    using GovObserver = std::function<void(std::span<const std::uint8_t> gov)>;
    void setGovObserver(GovObserver observer) { govObserver_ = std::move(observer); }

    // The interval of the keep-alive timer (tests shorten it).
    void setKeepAliveInterval(std::chrono::milliseconds interval) { keepAliveInterval_ = interval; }

    lumo::CameraCommands* channel() const { return channel_.get(); }
    lumo::CameraRtspClient* rtspClient() const { return rtspClient_.get(); }
    camera::CameraDataReceiver* dataReceiver() const { return receiver_.get(); }
    graph::DecodingGraph& decodingGraph() { return graph_; }
    const StreamSettings& settings() const { return settings_; }
    platform::MessageTarget& messageTarget() { return target_; }
    const std::string& instanceTag() const { return instanceTag_; }

signals:
    void EndStreaming(std::int16_t ErrorCode);
    // The bound-property change notice of a property's DISPID (not an
    // automation event).
    void propertyChanged(std::int32_t dispid);
    void ChangeFrameSize(std::int16_t Width, std::int16_t Height);
    void ReadyStateChange();
    // The recording engine ended a recording by itself: 0 low disk space,
    // 1 a write failed (MoreInfo: the system error). Shares its name with
    // the StopRec method: connect through
    // qOverload<std::int32_t, std::int32_t>(&CQuimbrelCtrl::StopRec).
    void StopRec(std::int32_t ErrorCode, std::int32_t MoreInfo);

private:
    template <class... Params, class... Args>
    void raiseEvent(void (CQuimbrelCtrl::*signal)(Params...), Args... args);
    void fireEventOf(const QMetaMethod& signal, std::vector<platform::automation::Variant> args);

    void makeInstanceTag();
    void setUpDebugLog();
    void markModified() { modified_ = true; }
    void notifyChanged(std::int32_t dispid);
    void applyZoom();
    void stopEverything();
    // The viewer panel (quimbrel_panel.cpp).
    void setUpViewer();
    void OnPanelTimer();
    void updatePanel();
    SettingsOutcome runSettingsDialog();
    bool eventFilter(QObject* watched, QEvent* event) override;
    class GraphRoad;
    class PanelHost;
    platform::LParam OnFrameData(platform::WParam w, platform::LParam l);
    platform::LParam OnNoData(platform::WParam w, platform::LParam l);
    void OnTimer(unsigned timerId);
    void writeCaption();
    // Checks a GOV and hands its planes to the graph.
    void handleGov(int number, std::vector<std::uint8_t> gov);
    // Appends the latest GOV to the open recording.
    void recordLatestGov();
    platform::LParam OnRecordingStopped(platform::WParam w, platform::LParam l);
    // Pushes a GOV's planes into the graph, pacing by the queue's fill.
    void pushPacedPlanes(std::span<const std::uint8_t> gov);
    static void addRecordingMethods(platform::automation::DispatchTable& table);

    // Persistent properties.
    std::string serverIpAddress_;
    std::string serverRtspPort_;
    std::string clientRtspPort_ = "default";
    std::string clientRtpPort_ = "default";
    std::string clientHttpPort_ = "default";
    std::int32_t maxConnectCount_ = 0;
    std::int32_t zoom_ = 0;
    std::string folderPath_ = "default";
    std::int32_t autoPlay_ = 1;
    std::int32_t windowSize_ = 0;
    std::int32_t timeout_ = kDefaultTimeout;
    std::int32_t cameraPort_ = kDefaultCameraPort;
    std::string remoteIPAddress_;
    std::int32_t rtspPort_ = kDefaultRtspPort;
    std::int32_t rtpRecvPort_ = kDefaultRtpRecvPort;
    std::int32_t ownerHandle_ = 0;
    std::int32_t timeStampStyle_ = 2;
    bool modified_ = false;
    std::int32_t readyState_ = 0;

    std::string instanceTag_;
    std::filesystem::path tempFilePath_;
    StreamSettings settings_;
    // Declared before the graph, which writes into it until it is gone.
    DebugLog debugLog_;
    QPointer<SampleStateDialog> sampleState_;
    bool forcedViewRunning_ = false;
    std::uint32_t forcedCastPort_ = 0;
    HostResolver hostResolver_ = resolveThisHost;

    std::unique_ptr<lumo::CameraCommands> channel_;
    std::unique_ptr<lumo::CameraRtspClient> rtspClient_;
    std::unique_ptr<camera::CameraDataReceiver> receiver_;
    graph::DecodingGraph graph_;

    bool streaming_ = false;
    std::string sessionText_;
    std::uint8_t rateByte_ = 0;
    std::uint8_t widthByte_ = 0;
    std::uint8_t heightByte_ = 0;
    std::int32_t graphModeIndex_ = 1;
    std::array<std::vector<std::uint8_t>, 3> govCopies_;
    int latestGov_ = 0;
    std::chrono::milliseconds keepAliveInterval_ = kKeepAliveInterval;
    GovObserver govObserver_;
    std::unique_ptr<lumo::recordplay::RecordPlayMethods> recordPlay_;

    // The viewer panel: the control's widget, and the state machine with
    // its two sides.
    ViewerPanelWidget* panel_ = nullptr;
    std::unique_ptr<ViewerRoad> viewerRoad_;
    std::unique_ptr<ViewerHost> viewerHost_;
    std::unique_ptr<ViewerStateMachine> viewer_;
    std::function<ViewerClock::time_point()> viewerClock_ = [] { return ViewerClock::now(); };
    bool created_ = false;
    bool closed_ = false;

    platform::MessageTarget target_;
};

template <class... Params, class... Args>
void CQuimbrelCtrl::raiseEvent(void (CQuimbrelCtrl::*signal)(Params...), Args... args)
{
    static_assert(sizeof...(Params) == sizeof...(Args), "an event takes all of its arguments");
    emit (this->*signal)(static_cast<std::remove_cvref_t<Params>>(args)...);
    fireEventOf(QMetaMethod::fromSignal(signal),
                {platform::automation::Variant(static_cast<std::remove_cvref_t<Params>>(args))...});
}

}  // namespace stream::control
