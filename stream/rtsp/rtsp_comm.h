#pragma once
// CRtspComm: the RTSP client engine of the stream-server road. It holds the
// control connection to a stream server on its own WorkerThread (one tick
// every 10 ms) and serves five operations that other threads call; each
// operation hands a command to the engine's thread and blocks until the
// engine signals that command done:
//
//   Connect   the chain OPTIONS, DESCRIBE, SETUP, GET_PARAMETER; true in Ready
//   Play      PLAY; true in Playing
//   Pause     PAUSE (the caller waits at most 30 s); true in Ready
//   Close     TEARDOWN; true in Init
//   SendCaptureTriggerReturnCode  SET_PARAMETER "RespStatus"; true when accepted
//
// Every request arms a 20 s deadline; its expiry leaves the code of the
// command under way (104, 301, 404, 204, 500). The engine also answers the
// server's GET_PARAMETER and SET_PARAMETER requests and posts notices to
// the notify window: 1 capture start and 2 capture stop (the server's
// RecTrigger), 3 the control connection closed.
//
// The socket work is the engine thread's alone; it never blocks on the
// network (the TCP connect runs without blocking, bounded by 20 s). Waits of
// the callers without a limit end when the engine's thread stops.

#include "platform/window/message_target.h"
#include "stream/rtsp/deadline_timer.h"
#include "stream/rtsp/rtsp_comm_link.h"
#include "stream/rtsp/rtsp_parameters.h"
#include "stream/rtsp/rtsp_sdp.h"
#include "stream/rtsp/worker_thread.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace stream::rtsp {

class CRtspComm final : public WorkerThread {
public:
    enum SessionState : int { kInit = 0, kReady = 1, kPlaying = 2 };
    enum Command : int { kConnectCommand = 0, kPlayCommand, kPauseCommand, kCloseCommand, kSendParameterCommand, kCommandCount };
    enum RequestKind : std::uint16_t { kSetup = 0, kDescribe, kPlay, kPause, kOptions, kTeardown, kGetParameter, kSetParameter };

    // Result codes (socket errors are 10000 and above, socket_error_codes.h).
    static constexpr int kChainRefused = 101;
    static constexpr int kChainTimedOut = 104;
    static constexpr int kRtpSocketFailed = 106;
    static constexpr int kTeardownAccepted = 200;
    static constexpr int kTeardownRefused = 201;
    static constexpr int kTeardownTimedOut = 204;
    static constexpr int kPlayFailed = 301;
    static constexpr int kPauseDone = 400;
    static constexpr int kReceiverNotFinished = 401;
    static constexpr int kPauseTimedOut = 404;
    static constexpr int kSetParameterFailed = 500;

    static constexpr int kNoticeCaptureStart = 1;
    static constexpr int kNoticeCaptureStop = 2;
    static constexpr int kNoticeConnectionClosed = 3;

    static constexpr std::size_t kReceiveBufferSize = 16384;  // with the NUL that ends the text
    static constexpr std::size_t kSendQueueSize = 16384;
    static constexpr int kRequestDeadlineTenths = 200;
    static constexpr int kConnectDeadlineTenths = 200;
    static constexpr std::chrono::milliseconds kPauseWait{30000};
    static constexpr std::chrono::milliseconds kReceiverFinishedWait{15000};
    static constexpr int kRtpReceiveBuffer = 307200;
    static constexpr std::string_view kIniFileName = "RtspComm.ini";
    static constexpr std::string_view kDefaultRequestFile = "rtsp.asf";
    static constexpr std::size_t kMaxRequestFile = 260;

    explicit CRtspComm(const MonotonicClock& clock = MonotonicClock::steady());
    ~CRtspComm() override;

    // Any time; the notices go to the window (when it still exists).
    void SetNotify(platform::TargetId window, unsigned message);
    // Set before Start().
    void SetSharedSockets(SocketSlots* socketSlots) { slots_ = socketSlots; }
    void SetLinkSignals(RtspLinkSignals* link) { link_ = link; }
    // Where RtspComm.ini is read; the install folder when not set.
    void SetIniFolder(std::filesystem::path folder) { iniFolder_ = std::move(folder); }

    // hostName (may be null) receives at most hostNameSize - 1 characters of
    // the server's HostName and a NUL, when the connect succeeds.
    bool Connect(std::string_view serverAddress, std::uint16_t serverPort, std::uint16_t localRtspPort,
                 std::uint16_t localRtpPort, char* hostName, std::size_t hostNameSize);
    bool Play();
    bool Pause();
    bool Close();
    bool SendCaptureTriggerReturnCode(std::int32_t returnCode);

    int GetSessionState() const { return sessionState_.load(); }
    int GetResultCode() const { return resultCode_.load(); }

    // What the engine keeps, for the link and for diagnostics.
    std::uint16_t NextCSeq() const { return nextCSeq_.load(); }
    // Sets the CSeq of the next request (the first tick starts it at 1);
    // only between operations.
    void SetNextCSeq(std::uint16_t cseq) { nextCSeq_.store(cseq); }
    // True once the first tick has run.
    bool Initialised() const { return engineState_.load() == 1; }
    std::string RequestFile() const;
    std::string StreamUrl() const;
    StreamDescription Description() const;
    ParameterValues Parameters() const;
    std::optional<std::int32_t> SessionId() const;
    int RtpSocket() const { return rtpFd_.load(); }
    int RtspSocket() const { return rtspFd_.load(); }

protected:
    void Tick() override;
    void OnThreadExit() override;

private:
    struct Message;

    bool runCommand(Command command, std::optional<std::chrono::milliseconds> limit);
    void finish(int command, bool evenWithoutCaller = false);

    void initialise();
    void serveCommands();
    void startConnect();
    void continueConnect();
    void connectFailed(int code);
    void connected();
    void pollSocket();
    void receive();
    void flush();
    void connectionLost();
    void closeSockets();
    void pollLinkEvents();
    void checkDeadline();

    bool commandEvent(int event);
    void queueRequest(RequestKind kind, const std::string& text);
    void queueText(const std::string& text);

    void processMessages();
    void handleReply(std::uint32_t status, const Message& message);
    void handleServerRequest(int event, const Message& message);
    void answerStatus(int status);
    void readSessionId(const Message& message);
    void post(int notice) const;

    std::atomic<platform::TargetId> notifyWindow_{0};
    std::atomic<unsigned> notifyMessage_{0};
    SocketSlots* slots_ = nullptr;
    RtspLinkSignals* link_ = nullptr;
    std::filesystem::path iniFolder_;

    // Command and done events, and the caller-waiting flag.
    std::mutex signalMutex_;
    std::condition_variable signalCv_;
    unsigned commands_ = 0;
    unsigned dones_ = 0;
    bool callerWaiting_ = false;
    bool abandoned_ = false;
    std::mutex operationMutex_;  // one operation at a time

    // Connect arguments (written by Connect before its command).
    std::string serverAddress_;
    std::uint16_t serverPort_ = 0;
    std::uint16_t localRtspPort_ = 0;
    std::uint16_t localRtpPort_ = 0;

    std::atomic<int> engineState_{0};
    std::atomic<int> sessionState_{kInit};
    std::atomic<int> resultCode_{0};
    std::atomic<std::uint16_t> nextCSeq_{1};
    std::uint16_t serverCSeq_ = 0;
    RequestKind lastRequest_ = kOptions;
    int lastCommand_ = kConnectCommand;

    std::string receiveBuffer_;
    std::string sendQueue_;
    std::string baseUrl_;
    std::atomic<int> rtspFd_{-1};
    std::atomic<int> rtpFd_{-1};
    bool connecting_ = false;
    bool connectRetried_ = false;
    sockaddr_in serverEndpoint_{};
    DeadlineTimer deadline_;
    DeadlineTimer connectDeadline_;

    // Shared with callers' accessors.
    mutable std::mutex dataMutex_;
    std::string requestFile_;
    std::string streamUrl_;
    std::int32_t sessionId_ = -1;
    bool sessionReceived_ = false;
    StreamDescription description_;
    ParameterValues values_;
    std::string getParameterBody_;
    std::string setParameterBody_;
};

}  // namespace stream::rtsp
