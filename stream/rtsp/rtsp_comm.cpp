#include "stream/rtsp/rtsp_comm.h"

#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"
#include "stream/rtsp/rtsp_comm_events.h"
#include "stream/rtsp/rtsp_comm_socket.h"
#include "stream/rtsp/rtsp_comm_texts.h"
#include "stream/rtsp/socket_error_codes.h"

#include <QLoggingCategory>

#include <algorithm>

namespace stream::rtsp {

Q_LOGGING_CATEGORY(lcRtspEngine, "kd.stream.rtsp.engine")

namespace {

constexpr int kSocketWaitMs = 10;

}  // namespace

CRtspComm::CRtspComm(const MonotonicClock& clock) : deadline_(clock), connectDeadline_(clock) {}

CRtspComm::~CRtspComm()
{
    Stop();
    // A socket published in the shared slots may still be polled by the
    // link's UDP receiver thread: the link closes it once that thread is
    // gone. Only a socket nobody else has seen is closed here.
    const auto release = [this](std::atomic<int>& fd, int slot) {
        const int own = fd.exchange(-1);
        if (own >= 0 && !(slots_ != nullptr && (*slots_)[slot].load() == own))
            comm_socket::closeFd(own);
    };
    release(rtspFd_, kRtspSocketSlot);
    release(rtpFd_, kRtpSocketSlot);
}

void CRtspComm::SetNotify(platform::TargetId window, unsigned message)
{
    notifyMessage_.store(message);
    notifyWindow_.store(window);
}

// ---- operations (callers' threads) ----

bool CRtspComm::Connect(std::string_view serverAddress, std::uint16_t serverPort, std::uint16_t localRtspPort,
                        std::uint16_t localRtpPort, char* hostName, std::size_t hostNameSize)
{
    std::lock_guard operation(operationMutex_);
    serverAddress_ = std::string(serverAddress);
    serverPort_ = serverPort;
    localRtspPort_ = localRtspPort;
    localRtpPort_ = localRtpPort;
    {
        std::lock_guard lock(dataMutex_);
        values_.hostName.clear();
    }
    if (!runCommand(kConnectCommand, std::nullopt) || sessionState_.load() != kReady)
        return false;
    if (hostName != nullptr && hostNameSize > 0) {
        std::lock_guard lock(dataMutex_);
        const std::size_t n = std::min(values_.hostName.size(), hostNameSize - 1);
        std::copy_n(values_.hostName.data(), n, hostName);
        hostName[n] = '\0';
    }
    return true;
}

bool CRtspComm::Play()
{
    std::lock_guard operation(operationMutex_);
    return runCommand(kPlayCommand, std::nullopt) && sessionState_.load() == kPlaying;
}

bool CRtspComm::Pause()
{
    std::lock_guard operation(operationMutex_);
    runCommand(kPauseCommand, kPauseWait);
    return sessionState_.load() == kReady;
}

bool CRtspComm::Close()
{
    std::lock_guard operation(operationMutex_);
    return runCommand(kCloseCommand, std::nullopt) && sessionState_.load() == kInit;
}

bool CRtspComm::SendCaptureTriggerReturnCode(std::int32_t returnCode)
{
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard lock(dataMutex_);
        setParameterBody_ = setParameterRequestBody(returnCode);
    }
    if (!runCommand(kSendParameterCommand, std::nullopt))
        return false;
    std::lock_guard lock(dataMutex_);
    return setParameterBody_.empty();
}

bool CRtspComm::runCommand(Command command, std::optional<std::chrono::milliseconds> limit)
{
    const unsigned bit = 1u << command;
    std::unique_lock lock(signalMutex_);
    if (abandoned_ || !isRunning())
        return false;
    dones_ &= ~bit;  // a done left over from an earlier command is not this one's
    callerWaiting_ = true;
    commands_ |= bit;
    const auto ready = [&] { return (dones_ & bit) != 0 || abandoned_; };
    if (limit)
        signalCv_.wait_for(lock, *limit, ready);
    else
        signalCv_.wait(lock, ready);
    const bool done = (dones_ & bit) != 0;
    dones_ &= ~bit;
    return done;
}

void CRtspComm::finish(int command, bool evenWithoutCaller)
{
    std::lock_guard lock(signalMutex_);
    if (!callerWaiting_ && !evenWithoutCaller)
        return;
    dones_ |= 1u << command;
    signalCv_.notify_all();
}

void CRtspComm::OnThreadExit()
{
    std::lock_guard lock(signalMutex_);
    abandoned_ = true;
    signalCv_.notify_all();
}

std::string CRtspComm::RequestFile() const
{
    std::lock_guard lock(dataMutex_);
    return requestFile_;
}

std::string CRtspComm::StreamUrl() const
{
    std::lock_guard lock(dataMutex_);
    return streamUrl_;
}

StreamDescription CRtspComm::Description() const
{
    std::lock_guard lock(dataMutex_);
    return description_;
}

ParameterValues CRtspComm::Parameters() const
{
    std::lock_guard lock(dataMutex_);
    return values_;
}

std::optional<std::int32_t> CRtspComm::SessionId() const
{
    std::lock_guard lock(dataMutex_);
    return sessionReceived_ ? std::optional<std::int32_t>(sessionId_) : std::nullopt;
}

// ---- the engine's thread ----

void CRtspComm::Tick()
{
    if (engineState_.load() == 0) {
        initialise();
        return;
    }
    pollSocket();
    serveCommands();
    pollLinkEvents();
    checkDeadline();
}

void CRtspComm::initialise()
{
    nextCSeq_.store(1);
    {
        std::lock_guard lock(dataMutex_);
        sessionId_ = -1;
    }
    receiveBuffer_.clear();
    sendQueue_.clear();
    closeSockets();
    engineState_.store(1);
}

void CRtspComm::serveCommands()
{
    int command = -1;
    {
        std::lock_guard lock(signalMutex_);
        for (int k = 0; k < kCommandCount; ++k) {
            if ((commands_ & (1u << k)) != 0) {
                commands_ &= ~(1u << k);
                command = k;
                break;
            }
        }
    }
    if (command < 0)
        return;
    lastCommand_ = command;
    const int state = sessionState_.load();
    switch (command) {
    case kConnectCommand:
        // A connect while connected would leave the open connection behind
        // and send nothing: it ends at once and changes nothing.
        if (state != kInit || connecting_) {
            finish(kConnectCommand);
            return;
        }
        startConnect();
        return;
    case kPlayCommand:
        // PLAY goes out only from Ready or Playing; otherwise nothing would
        // ever end the caller's wait.
        if (state == kInit) {
            finish(kPlayCommand);
            return;
        }
        if (link_ != nullptr)
            link_->signalReceiveStart();
        commandEvent(kPlayEvent);
        return;
    case kPauseCommand:
        if (state != kPlaying) {
            finish(kPauseCommand);
            return;
        }
        commandEvent(kPauseEvent);
        return;
    case kCloseCommand: commandEvent(kTeardownEvent); return;
    case kSendParameterCommand: commandEvent(kSetParameterEvent); return;
    default: return;
    }
}

void CRtspComm::startConnect()
{
    {
        std::lock_guard lock(dataMutex_);
        if (requestFile_.empty()) {
            const std::filesystem::path folder = iniFolder_.empty() ? platform::paths::installFolder() : iniFolder_;
            requestFile_ = platform::profile::readString(folder / std::string(kIniFileName), "RtspComm", "ReqFile",
                                                         kDefaultRequestFile, kMaxRequestFile);
        }
    }
    baseUrl_ = baseUrl(serverAddress_, serverPort_);
    // Sockets left from an earlier, failed chain are closed before new ones
    // take the slots.
    closeSockets();
    if (const int error = comm_socket::resolve(serverAddress_, serverPort_, serverEndpoint_); error != 0) {
        connectFailed(error);
        return;
    }
    connectRetried_ = localRtspPort_ == 0;
    bool done = false;
    int error = 0;
    int fd = comm_socket::startConnect(serverEndpoint_, localRtspPort_, done, error);
    if (fd < 0 && !connectRetried_) {
        connectRetried_ = true;
        fd = comm_socket::startConnect(serverEndpoint_, 0, done, error);
    }
    if (fd < 0) {
        connectFailed(error);
        return;
    }
    rtspFd_.store(fd);
    if (done) {
        connected();
        return;
    }
    connecting_ = true;
    connectDeadline_.Arm(kConnectDeadlineTenths);
}

void CRtspComm::continueConnect()
{
    int error = 0;
    const int outcome = comm_socket::checkConnect(rtspFd_.load(), kSocketWaitMs, error);
    if (outcome == 1) {
        connecting_ = false;
        connectDeadline_.Disarm();
        connected();
        return;
    }
    if (outcome < 0 && !connectRetried_) {
        // Once more without the local port.
        connectRetried_ = true;
        comm_socket::closeFd(rtspFd_.exchange(-1));
        bool done = false;
        const int fd = comm_socket::startConnect(serverEndpoint_, 0, done, error);
        if (fd >= 0) {
            rtspFd_.store(fd);
            if (done) {
                connecting_ = false;
                connectDeadline_.Disarm();
                connected();
            }
            return;
        }
    }
    if (outcome < 0) {
        connectFailed(error);
        return;
    }
    if (connectDeadline_.Expired())
        connectFailed(kSockTimedOut);
}

void CRtspComm::connectFailed(int code)
{
    closeSockets();
    resultCode_.store(code);
    finish(kConnectCommand);
}

void CRtspComm::connected()
{
    const int rtp = comm_socket::openUdp(localRtpPort_, kRtpReceiveBuffer);
    if (rtp < 0) {
        closeSockets();
        resultCode_.store(kRtpSocketFailed);
        finish(kConnectCommand);
        return;
    }
    rtpFd_.store(rtp);
    if (slots_ != nullptr)
        (*slots_)[kRtspSocketSlot].store(rtspFd_.load());
    commandEvent(kConnectEvent);
}

void CRtspComm::pollSocket()
{
    if (connecting_) {
        continueConnect();
        return;
    }
    const int fd = rtspFd_.load();
    if (fd < 0)
        return;
    const comm_socket::Readiness r = comm_socket::wait(fd, !sendQueue_.empty(), kSocketWaitMs);
    if (r.readable || r.failed) {
        receive();
        if (rtspFd_.load() < 0)
            return;
    }
    // Messages left by an earlier tick are looked at again too.
    if (!receiveBuffer_.empty())
        processMessages();
    if (r.writable && rtspFd_.load() >= 0)
        flush();
}

void CRtspComm::receive()
{
    const std::size_t free = kReceiveBufferSize - 1 - receiveBuffer_.size();
    ssize_t n = 0;
    if (free > 0) {
        const std::size_t had = receiveBuffer_.size();
        receiveBuffer_.resize(had + free);
        n = comm_socket::receiveSome(rtspFd_.load(), receiveBuffer_.data() + had, free);
        receiveBuffer_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n == -2)
            return;  // nothing after all
    }
    if (n <= 0) {
        // Closed, failed, or a message too large for the buffer.
        connectionLost();
    }
}

void CRtspComm::flush()
{
    while (!sendQueue_.empty()) {
        const ssize_t n = comm_socket::sendSome(rtspFd_.load(), sendQueue_);
        if (n <= 0)
            return;  // kept for the next tick
        sendQueue_.erase(0, static_cast<std::size_t>(n));
    }
}

void CRtspComm::connectionLost()
{
    if (sessionState_.load() == kPlaying && link_ != nullptr) {
        link_->signalReceiverStop();
        if (!link_->waitReceiverFinished(kReceiverFinishedWait, stopToken()))
            resultCode_.store(kReceiverNotFinished);
    }
    closeSockets();
    post(kNoticeConnectionClosed);
    sessionState_.store(kInit);
}

void CRtspComm::closeSockets()
{
    if (slots_ != nullptr) {
        (*slots_)[kRtspSocketSlot].store(-1);
        (*slots_)[kRtpSocketSlot].store(-1);
    }
    comm_socket::closeFd(rtspFd_.exchange(-1));
    comm_socket::closeFd(rtpFd_.exchange(-1));
    connecting_ = false;
    connectDeadline_.Disarm();
    // Nothing queued for a closed connection may go out on the next one.
    receiveBuffer_.clear();
    sendQueue_.clear();
}

void CRtspComm::pollLinkEvents()
{
    if (link_ == nullptr)
        return;
    // A PAUSE that a caller waits for settles the end of the data itself
    // when its reply comes (it waits for the receiver then); taking the
    // end here would leave Playing first, and that reply would no longer
    // end the caller's wait.
    bool pauseAwaited = false;
    bool pauseQueued = false;
    {
        std::lock_guard lock(signalMutex_);
        pauseAwaited = lastCommand_ == kPauseCommand && callerWaiting_;
        pauseQueued = (commands_ & (1u << kPauseCommand)) != 0;
    }
    if (!pauseAwaited && link_->takeDataEnded() && sessionState_.load() == kPlaying) {
        link_->waitReceiverFinished(kReceiverFinishedWait, stopToken());
        resultCode_.store(kReceiverNotFinished);
        sessionState_.store(kReady);
    }
    // The data stopped: the engine pauses the server itself, unless a
    // caller's PAUSE is out or about to go (it ends the playing and the
    // caller's wait): a second PAUSE would take over the caller's wait,
    // which then ran to its full limit.
    if (link_->takeDataTimeout() && sessionState_.load() == kPlaying && !pauseAwaited && !pauseQueued) {
        commandEvent(kPauseEvent);
        {
            std::lock_guard lock(signalMutex_);
            callerWaiting_ = false;
        }
        lastCommand_ = kPauseCommand;
        sessionState_.store(kReady);
    }
}

void CRtspComm::checkDeadline()
{
    if (!deadline_.IsArmed() || !deadline_.Expired())
        return;
    switch (lastCommand_) {
    case kConnectCommand: resultCode_.store(kChainTimedOut); break;
    case kPlayCommand: resultCode_.store(kPlayFailed); break;
    case kPauseCommand: resultCode_.store(kPauseTimedOut); break;
    case kCloseCommand:
        closeSockets();
        resultCode_.store(kTeardownTimedOut);
        break;
    case kSendParameterCommand: resultCode_.store(kSetParameterFailed); break;
    default: return;
    }
    finish(lastCommand_);
}

}  // namespace stream::rtsp
