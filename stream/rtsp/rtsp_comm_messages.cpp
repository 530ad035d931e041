/*
 * Carries the RTSP dialogue in both directions over two byte buffers. Command events append a
 * request to sendQueue_ and record its kind; processMessages cuts messages off receiveBuffer_ and
 * passes them to handleReply, which picks its row by that recorded kind, or to
 * handleServerRequest, which queues an answer. In Init an accepted reply queues the next request,
 * so connecting runs OPTIONS, DESCRIBE, SETUP, GET_PARAMETER and ends in Ready. Only the newest
 * request can be matched to a reply. dataMutex_ covers the URL, session, description and parameter
 * data.
 */
#include "stream/rtsp/rtsp_comm.h"

#include "stream/rtsp/rtsp_comm_events.h"
#include "stream/rtsp/rtsp_comm_socket.h"
#include "stream/rtsp/rtsp_comm_texts.h"
#include "stream/rtsp/rtsp_framing.h"

#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <ctime>
#include <iterator>

// The engine's state machine: the requests its command events send, the
// replies and the server's requests taken off the receive buffer.

namespace stream::rtsp {

namespace {

struct MethodEvent {
    std::string_view method;
    int event;
};
// The server's requests, looked up case-sensitively; events 4, 6 and 7 are
// served, the others fall to the default row.
constexpr MethodEvent kServerMethods[] = {
    {"PLAY", CRtspComm::kPlay},           {"PAUSE", CRtspComm::kPause},
    {"DESCRIBE", CRtspComm::kDescribe},   {"SETUP", CRtspComm::kSetup},
    {"OPTIONS", CRtspComm::kOptions},     {"TEARDOWN", CRtspComm::kTeardown},
    {"GET_PARAMETER", CRtspComm::kGetParameter}, {"SET_PARAMETER", CRtspComm::kSetParameter},
};

}  // namespace

// One message taken out of the receive buffer.
struct CRtspComm::Message {
    std::string headers;
    std::string body;
};

// ---- requests ----

bool CRtspComm::commandEvent(int event)
{
    // False means the event has no row in the current state and nothing was queued. The CSeq is
    // only read here; queueRequest uses it up, so a refused event leaves no gap in the numbering.
    const int state = sessionState_.load();
    const std::uint16_t cseq = nextCSeq_.load();
    std::string streamUrl;
    {
        std::lock_guard lock(dataMutex_);
        // A DESCRIBE outside Playing is the point where the stream URL is renewed. PLAY and the
        // parameter requests reuse it, so a changed requestFile_ reaches them only after the next
        // DESCRIBE.
        if (event == kDescribeEvent && state != kPlaying)
            streamUrl_ = baseUrl_ + requestFile_;
        streamUrl = streamUrl_;
    }
    switch (event) {
    case kConnectEvent:
        if (state != kInit)
            return false;
        queueRequest(kOptions, optionsRequest(serverAddress_, cseq));
        return true;
    case kDescribeEvent:
        // While playing, the event sends OPTIONS instead; outside Init the reply to that only
        // disarms the deadline and leaves the state alone.
        if (state == kPlaying)
            queueRequest(kOptions, optionsRequest(RequestFile(), cseq));
        else
            queueRequest(kDescribe, describeRequest(streamUrl, cseq));
        return true;
    case kPlayEvent: {
        if (state == kInit)
            return false;
        const auto session = SessionId();
        queueRequest(kPlay, playRequest(streamUrl, cseq, session));
        return true;
    }
    case kPauseEvent:
        if (state != kPlaying)
            return false;
        queueRequest(kPause, pauseRequest(cseq));
        return true;
    // TEARDOWN has no state check. It goes out in Init too, where its reply takes a separate path
    // in handleReply.
    case kTeardownEvent: queueRequest(kTeardown, teardownRequest(cseq)); return true;
    case kGetParameterEvent: {
        std::string body;
        {
            // The body is copied under the lock, so that Content-Length and text come from the
            // same bytes even if the member changes meanwhile.
            std::lock_guard lock(dataMutex_);
            body = getParameterBody_;
        }
        queueRequest(kGetParameter, parameterRequest("GET_PARAMETER", streamUrl, cseq, body));
        return true;
    }
    case kSetParameterEvent: {
        std::string body;
        {
            std::lock_guard lock(dataMutex_);
            body = setParameterBody_;
        }
        queueRequest(kSetParameter, parameterRequest("SET_PARAMETER", streamUrl, cseq, body));
        return true;
    }
    default: return false;
    }
}

void CRtspComm::queueRequest(RequestKind kind, const std::string& text)
{
    // The text already carries the current nextCSeq_, so the increment has to follow it; from then
    // on nextCSeq_ - 1 is the number whose reply is awaited. Queueing another request before that
    // reply arrives replaces both the kind and the number, and the earlier reply is then dropped.
    queueText(text);
    lastRequest_ = kind;
    nextCSeq_.store(static_cast<std::uint16_t>(nextCSeq_.load() + 1));
    deadline_.Arm(kRequestDeadlineTenths);
}

void CRtspComm::queueText(const std::string& text)
{
    // A text goes in whole or not at all, since a cut one would garble the messages behind it. One
    // that fills the queue to exactly kSendQueueSize still fits.
    if (sendQueue_.size() + text.size() > kSendQueueSize) {
        qCWarning(lcRtspEngine) << "send queue full; text dropped";
        return;
    }
    sendQueue_ += text;
}

// ---- received messages ----

void CRtspComm::processMessages()
{
    // The descriptor is checked on each turn because handling a message can close the sockets, as
    // an accepted TEARDOWN reply does.
    while (rtspFd_.load() >= 0) {
        const Frame frame = frameMessage(receiveBuffer_);
        if (frame.status == FrameStatus::NeedMore) {
            // Only the CR LF pairs before the message go; its incomplete bytes stay and are framed
            // again, from their start, once more have arrived.
            receiveBuffer_.erase(0, frame.skipped);
            return;
        }
        if (frame.status == FrameStatus::BadHeaderBlock) {
            qCWarning(lcRtspEngine) << "header block dropped (first line too long or Content-Length not a number)";
            receiveBuffer_.erase(0, frame.skipped + frame.size);
            continue;
        }
        // The frame's views point into receiveBuffer_, so the texts must be copied before the
        // erase below moves the bytes.
        Message message{std::string(frame.headers), std::string(frame.body)};
        const std::string firstLine(frame.firstLine);
        receiveBuffer_.erase(0, frame.skipped + frame.size);

        const auto cseq = messageCSeq(message.headers);
        // The reply test has to come first: requestLine would also take "RTSP/1.0 200 OK", with
        // "RTSP/1.0" as method, "200" as URI and "OK" as version.
        if (const auto status = replyStatus(firstLine)) {
            // With nextCSeq_ at 8, only a reply numbered 7 passes. The cast covers the wrap: at 0
            // the subtraction gives -1 as an int, which becomes 65535, the number last sent.
            if (!cseq || *cseq != static_cast<std::uint16_t>(nextCSeq_.load() - 1))
                return;  // not the reply to the last request: dropped; the rest waits a tick
            handleReply(*status, message);
            continue;
        }
        const auto request = requestLine(firstLine);
        if (!request || !cseq)
            return;
        // Both kinds of answer echo this number, so it is set before the method lookup, which may
        // already answer 400.
        serverCSeq_ = static_cast<std::uint16_t>(*cseq);
        const auto known = std::find_if(std::begin(kServerMethods), std::end(kServerMethods),
                                        [&](const MethodEvent& m) { return m.method == request->method; });
        // An unknown method gets a 400, while a known one that is not served, such as SETUP, gets
        // no answer at all.
        if (known == std::end(kServerMethods)) {
            answerStatus(400);
            return;
        }
        handleServerRequest(known->event, message);
    }
}

void CRtspComm::handleReply(std::uint32_t status, const Message& message)
{
    // The kind is taken into a local first, because a row that queues the next request overwrites
    // lastRequest_. A 200 reply to SETUP, for example, selects the row kReplyEventBase + kSetup
    // and counts as accepted; a 404 selects the same row as refused.
    const int event = kReplyEventBase + lastRequest_;
    const int state = sessionState_.load();
    const bool accepted = status < kAcceptedBelow;
    // The rows of the state table disarm the deadline; its default cells (a
    // PLAY reply in Init, a PAUSE reply outside Playing) leave it running.
    const bool defaultCell = (event == kReplyEventBase + kPlay && state == kInit) ||
                             (event == kReplyEventBase + kPause && state != kPlaying);
    // This comes before the switch, since a row that queues a follow-up request arms the deadline
    // anew and that one has to stay.
    if (!defaultCell)
        deadline_.Disarm();
    switch (event) {
    case kReplyEventBase + kOptions:
        if (state != kInit)
            return;
        if (accepted) {
            commandEvent(kDescribeEvent);
        } else {
            resultCode_.store(kChainRefused);
            finish(kConnectCommand);
        }
        return;
    case kReplyEventBase + kDescribe: {
        bool playable = false;
        // Three things must hold: an accepted status, an SDP content type and a description that
        // parseSdp accepts. A 200 with another content type is therefore handled like a refusal.
        if (accepted && isSdpContentType(message.headers)) {
            const SdpResult sdp = parseSdp(message.body);
            if (!sdp.alert.empty())
                qCWarning(lcRtspEngine).noquote() << QString::fromUtf8(sdp.alert.data(), static_cast<qsizetype>(sdp.alert.size()));
            playable = sdp.accepted;
            if (playable) {
                std::lock_guard lock(dataMutex_);
                description_ = sdp.description;
            }
        }
        if (playable) {
            // The port is read back from the socket because openUdp may have bound another one
            // than it was asked for; SETUP has to name the real one.
            const int port = comm_socket::localPort(rtpFd_.load());
            if (port < 0) {
                // Without the RTP port there is no SETUP to send.
                resultCode_.store(kRtpSocketFailed);
                finish(kConnectCommand);
                return;
            }
            // The slot is filled before SETUP is queued, so the receiver can find the socket
            // before the server learns the port.
            if (slots_ != nullptr)
                (*slots_)[kRtpSocketSlot].store(rtpFd_.load());
            queueRequest(kSetup, setupRequest(StreamUrl(), nextCSeq_.load(), port));
        } else if (state == kInit) {
            resultCode_.store(kChainRefused);
            finish(kConnectCommand);
        } else {
            sessionState_.store(kInit);
        }
        return;
    }
    case kReplyEventBase + kSetup:
        // The session id is stored before the follow-up below, because a PLAY request carries it.
        if (accepted)
            readSessionId(message);
        // In Init, SETUP belongs to the connect chain and GET_PARAMETER follows, the state staying
        // Init until that reply. In the other states SETUP leads straight to PLAY.
        if (state == kInit) {
            if (accepted) {
                {
                    // The inner scope releases dataMutex_ before commandEvent, which locks it
                    // itself.
                    std::lock_guard lock(dataMutex_);
                    getParameterBody_ = getParameterRequestBody();
                }
                commandEvent(kGetParameterEvent);
            } else {
                resultCode_.store(kChainRefused);
                finish(kConnectCommand);
            }
        } else if (accepted) {
            commandEvent(kPlayEvent);
        } else {
            sessionState_.store(kInit);
        }
        return;
    case kReplyEventBase + kGetParameter:
        if (accepted) {
            std::lock_guard lock(dataMutex_);
            readParameterReply(message.body, values_);
        }
        // In Init this reply ends the connect chain: accepted gives Ready, refused leaves Init
        // with kChainRefused, and the command finishes either way. Later replies only refresh
        // values_.
        if (state == kInit) {
            if (accepted)
                sessionState_.store(kReady);
            else
                resultCode_.store(kChainRefused);
            finish(kConnectCommand);
        }
        return;
    case kReplyEventBase + kPlay:
        if (state == kInit)
            return;
        if (accepted) {
            bool known = false;
            {
                std::lock_guard lock(dataMutex_);
                known = sessionReceived_;
            }
            // An id received with SETUP is kept; the PLAY reply is searched only when there was
            // none.
            if (!known)
                readSessionId(message);
            sessionState_.store(kPlaying);
            finish(kPlayCommand);
        } else if (state == kReady) {
            resultCode_.store(kPlayFailed);
            finish(kPlayCommand);
        } else {
            sessionState_.store(kReady);
        }
        return;
    case kReplyEventBase + kPause: {
        if (state != kPlaying || !accepted)
            return;
        bool waiting = false;
        {
            // The flag is copied so that signalMutex_ is not held during the wait below.
            std::lock_guard lock(signalMutex_);
            waiting = callerWaiting_;
        }
        int code = kPauseDone;
        if (waiting && link_ != nullptr) {
            // The stop signal must precede the wait. The wait holds up message handling for at
            // most kReceiverFinishedWait, less if a stop is requested; the state becomes Ready in
            // either case and only the result code tells the two apart.
            link_->signalReceiverStop();
            if (!link_->waitReceiverFinished(kReceiverFinishedWait, stopToken()))
                code = kReceiverNotFinished;
        }
        resultCode_.store(code);
        sessionState_.store(kReady);
        finish(kPauseCommand);
        return;
    }
    case kReplyEventBase + kTeardown:
        if (accepted)
            closeSockets();
        if (state == kInit) {
            finish(kCloseCommand, true);
            return;
        }
        resultCode_.store(accepted ? kTeardownAccepted : kTeardownRefused);
        sessionState_.store(kInit);
        finish(kCloseCommand);
        return;
    case kReplyEventBase + kSetParameter:
        // The body is cleared only once the server has accepted it; after a refusal it stays for
        // another attempt.
        if (accepted) {
            std::lock_guard lock(dataMutex_);
            setParameterBody_.clear();
        } else {
            resultCode_.store(kSetParameterFailed);
        }
        finish(kSendParameterCommand);
        return;
    default: return;
    }
}

void CRtspComm::readSessionId(const Message& message)
{
    // "Session: 1234;timeout=60" yields the value "1234;timeout=60" and the number 1234, as
    // reading stops at the first non-digit. Without a leading digit sessionReceived_ turns false
    // and the old sessionId_ stays. Numbers above 2147483647 turn negative in the cast: 4294967295
    // becomes -1.
    const auto value = headerValue(message.headers, "Session", true);
    const auto number = value ? leadingNumber(*value) : std::nullopt;
    std::lock_guard lock(dataMutex_);
    sessionReceived_ = number.has_value();
    if (number)
        sessionId_ = static_cast<std::int32_t>(*number);
}

void CRtspComm::handleServerRequest(int event, const Message& message)
{
    std::int32_t session = 0;
    // Stays empty when okAnswer finds the text too long; the end of the function then answers 500.
    std::optional<std::string> answer;
    switch (event) {
    case kOptions: return;  // no answer
    case kGetParameter: {
        std::lock_guard lock(dataMutex_);
        session = sessionId_;
        answer = okAnswer(serverCSeq_, session, collectGetParameter(message.body, values_));
        break;
    }
    case kSetParameter: {
        std::optional<SetParameterResult> set;
        std::int32_t trigger = 0;
        {
            std::lock_guard lock(dataMutex_);
            session = sessionId_;
            set = applySetParameter(message.body, values_);
            // The trigger is read under the same lock as the change, so the notice below matches
            // the values just applied.
            trigger = values_.integer(kRecTrigger);
        }
        if (!set) {
            answerStatus(451);
            return;
        }
        answer = okAnswer(serverCSeq_, session, set->answerBody);
        // A notice goes out only if this request set the trigger: 1 starts the capture, any other
        // value stops it.
        if (set->recTriggerSet)
            post(trigger == 1 ? kNoticeCaptureStart : kNoticeCaptureStop);
        break;
    }
    default: return;  // the default row: dropped
    }
    if (answer)
        queueText(*answer);
    else
        answerStatus(500);
}

void CRtspComm::answerStatus(int status)
{
    queueText(statusAnswer(status, serverCSeq_, std::time(nullptr)));
}

void CRtspComm::post(int notice) const
{
    // Window 0 means nobody is registered, and the notice is dropped.
    const platform::TargetId window = notifyWindow_.load();
    if (window != 0)
        platform::MessageTarget::post(window, notifyMessage_.load(), static_cast<platform::WParam>(notice), 0);
}

}  // namespace stream::rtsp
