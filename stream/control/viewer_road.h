#pragma once
// What the viewer panel's state machine (viewer_state_machine.h) needs from
// the two sides it sits between:
// - ViewerRoad: the stream-server road of the decoding graph (session open,
//   start, end, capture, cast, mute, trigger replies and what the graph
//   reports), implemented by the control over its DecodingGraph and by
//   tests with a recording fake;
// - ViewerHost: the control around it (its settings as they stand, the
//   messages, the OK/Cancel question, the wait cursor, the debug log, the
//   clocks, posting a view command to itself, the settings dialog).
// Everything runs on the GUI thread.

#include "stream/graph/video_fill_times.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace stream::control {

using ViewerClock = std::chrono::steady_clock;

// The effective addresses, ports and folders of the stream-server road
// (viewer_endpoints.h computes them from the properties and the settings).
struct ViewerEndpoints {
    std::string serverAddress;  // empty: the road has no server
    int serverPort = 0;
    int clientRtspPort = 0;
    int clientRtpPort = 0;
    int castHttpPort = 0;
    int maxCastClients = 0;
    std::string captureFolder;
};

// The settings the machine reads each time it needs them.
struct ViewerSettings {
    ViewerEndpoints endpoints;
    std::uint32_t loadPauseData = 3;           // which pause clips a new session gets
    std::uint32_t forceReconnectTimeMs = 0;    // 0: never
    int autoPlay = 1;                          // 0 stop, 1 view, 2 capture, 3 cast
    bool designMode = false;
};

// When the video output's last fill started and ended (none yet: nullopt).
using VideoFillTimes = graph::VideoFillTimes;

class ViewerRoad {
public:
    virtual ~ViewerRoad() = default;

    virtual bool sessionOpen() const = 0;
    // Opens the session (the graph's OpenRTPSock): 0 or the failure code.
    virtual int openSession(const ViewerEndpoints& endpoints) = 0;
    // Hands the new session the pause clips of the "LoadPauseData" bits.
    virtual void addPauseClips(std::uint32_t loadPauseData) = 0;
    // Applies the control's zoom (or the default zoom) to the video window.
    virtual void applyZoom() = 0;
    virtual int startSession() = 0;  // StartRTP: 0 or the failure
    virtual int endSession() = 0;    // EndRTP: 0 or the failure
    virtual void destroySession() = 0;
    // Begins a capture into `path`, or finishes it (nullopt): 0 or failure.
    virtual int capture(const std::optional<std::string>& path) = 0;
    // Sets a cast up (maxClients > 0) or finishes it (0): 0 or failure.
    virtual int cast(int maxClients, int httpPort) = 0;
    // The port the running cast listens on (0: none).
    virtual int castPort() const = 0;
    virtual int pauseCast(bool on) = 0;
    // Mute: true when the volume was set.
    virtual bool mute(bool on) = 0;
    virtual bool audioMissing() const = 0;
    // Answers the server's capture trigger: true when it accepted it.
    virtual bool sendTriggerReply(int code) = 0;
    // The session's packet-loss rate (percent); nullopt when it reports none
    // (no session receiving).
    virtual std::optional<int> lossRate() = 0;
    // 0 none; 1 audio time-out, 2 video time-out, 3 audio sync error.
    virtual int reconnectRequest() const = 0;
    // Milliseconds of stream shown: the end of the last audio sample when
    // the session has audio, else of the last video sample; 0 when the
    // session does not run.
    virtual std::int64_t streamTimeMs() const = 0;
    virtual VideoFillTimes videoFillTimes() const = 0;
    // The graph's last failure, for message 300.
    virtual std::uint32_t lastErrorCode() const = 0;
    virtual std::string lastErrorText() const = 0;
};

// What the user is told. `code` messages are the numbered ones of the
// message table (viewer_messages.h); the others carry their own values.
enum class ViewerNotice {
    Code,                // a result code: `code` (201 also `path`)
    FolderNotCreated,    // the capture folder: `path`
    CaptureStopFailed,
    CastPortChanged,     // `requestedPort`, `usedPort`
    RegistryWriteFailed,
    SessionNotice,       // a session notice 3, 5, 6, 7 or 8: `code`
};

struct ViewerMessage {
    ViewerNotice kind = ViewerNotice::Code;
    int code = 0;
    std::string path;
    int requestedPort = 0;
    int usedPort = 0;
    // Code 300: the graph's last failure (ViewerRoad::lastErrorCode/Text).
    std::uint32_t errorCode = 0;
    std::string errorText;
};

// What the settings dialog did.
struct SettingsOutcome {
    bool accepted = false;
    bool endpointsChanged = false;  // a port or a use-specific flag changed
    bool saveFailed = false;
};

class ViewerHost {
public:
    virtual ~ViewerHost() = default;

    virtual ViewerSettings settings() const = 0;
    // Shows a message (exclamation icon); codes without a text show nothing.
    virtual void show(const ViewerMessage& message) = 0;
    // "Trigger action is being executed now. Do you really stop it ?": true
    // for OK.
    virtual bool confirmStopTrigger() = 0;
    virtual void beginWait() = 0;  // the wait cursor
    virtual void endWait() = 0;
    virtual void log(const std::string& line) = 0;
    virtual ViewerClock::time_point now() const = 0;
    virtual std::tm localTime() const = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
    // Posts the view button's command to the control itself.
    virtual void postViewCommand() = 0;
    virtual SettingsOutcome openSettings() = 0;
};

}  // namespace stream::control
