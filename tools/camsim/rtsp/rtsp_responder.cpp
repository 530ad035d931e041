/*
 * Plays the camera's RTSP server on one thread, which accepts a connection, answers its requests
 * in order and ends the session when the connection ends. Each request goes from the receive
 * buffer through takeRequest() into the log and then to answer(), where scripted refusals come
 * before the normal reply. SETUP creates an RtpSender, PLAY and PAUSE start and stop it, and
 * TEARDOWN or a new SETUP retires it. Callers on other threads read the log and session state and
 * add script entries under Impl's mutex, while stream faults go straight to the current sender.
 */
#include "tools/camsim/rtsp/rtsp_responder.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "tools/camsim/rtsp/rtsp_request.h"
#include "tools/camsim/rtsp/tcp_connection.h"

namespace camsim {

namespace {

using namespace std::chrono_literals;

// The longest single wait for a connection or for data, and so roughly how long an idle server
// takes to notice a stop request.
constexpr auto kPoll = 20ms;
constexpr auto kSendTimeout = 2000ms;
// The Public header in answer() repeats this list as text, so the two have to change together.
constexpr std::array<std::string_view, 6> kMethods{"OPTIONS", "DESCRIBE", "SETUP", "PLAY", "PAUSE", "TEARDOWN"};

// A number without an entry still gets a phrase, so refuse() can be given any status.
const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 414: return "Request-URI Too Large";
    case 454: return "Session Not Found";
    case 455: return "Method Not Valid in This State";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "RTSP Version not supported";
    default: return "Error";
    }
}

// Each line in headers must bring its own CR LF, since the empty line is added right behind them.
// A body needs its length header from the caller.
std::string reply(int status, const std::optional<std::string>& cseq, const std::string& headers = {},
                  const std::string& body = {})
{
    std::string text = "RTSP/1.0 " + std::to_string(status) + " " + reason(status) + "\r\n";
    if (cseq)
        text += "CSeq: " + *cseq + "\r\n";
    text += headers;
    text += "\r\n";
    text += body;
    return text;
}

bool isDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "/<stream>", "/<stream>/" and "/<stream>/streamid=<n>" name the stream.
bool namesStream(std::string_view path, std::string_view stream)
{
    // The length check comes first because path[0] and the substr() calls rely on it.
    if (path.size() < stream.size() + 1 || path[0] != '/' || path.substr(1, stream.size()) != stream)
        return false;
    // With the stream "live", "/live/streamid=7" leaves "/streamid=7" and matches, while "/live2"
    // leaves "2" and does not. The number itself is not compared with anything.
    const std::string_view rest = path.substr(stream.size() + 1);
    constexpr std::string_view kStreamId = "/streamid=";
    return rest.empty() || rest == "/" ||
           (rest.substr(0, kStreamId.size()) == kStreamId && isDigits(rest.substr(kStreamId.size())));
}

std::string sessionIdOf(std::string_view value)
{
    // "1234;timeout=60" becomes "1234", so a client may send the parameters back or leave them
    // out.
    value = value.substr(0, value.find(';'));
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    return std::string(value);
}

// The exact body length, in bytes, of a DESCRIBE reply when long replies are on.
constexpr std::size_t kLongDescription = 100000;

// The reply with 200 extra header lines and one of 5000 characters after
// its status line.
std::string lengthened(std::string text)
{
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "X-Extra-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
    lines += "X-Long: " + std::string(5000, 'L') + "\r\n";
    // Inserting after the first CR LF keeps the status line first and puts the extra lines ahead
    // of CSeq. It relies on reply() having written that CR LF.
    return text.insert(text.find("\r\n") + 2, lines);
}

// An empty method matches every request. The status is not used when mute is set, and count is the
// number of uses left, or kEvery for an entry that stays.
struct ScriptEntry {
    std::string method;
    int status = 0;
    bool mute = false;
    int count = 1;
};

}  // namespace

struct RtspResponder::Impl {
    explicit Impl(Options o) : options(std::move(o)) {}

    void run(std::stop_token stop);
    void serve(TcpConnection& connection, std::stop_token stop);
    // The answer to a request; nothing for a mute one.
    std::optional<std::string> answer(const RtspRequest& request, const Endpoint& peer);
    std::optional<ScriptEntry> scripted(const std::string& method);
    void endSession();
    // The caller gets its own reference, so the sender outlives a session that ends on the server
    // thread in the meantime.
    std::shared_ptr<RtpSender> currentSender() const
    {
        std::lock_guard lock(mutex);
        return sender;
    }
    // The current session's sender, else the last one's (for its counts).
    std::shared_ptr<RtpSender> lastSender() const
    {
        std::lock_guard lock(mutex);
        return sender ? sender : ended;
    }

    const Options options;
    TcpListenSocket listener;
    std::jthread thread;
    // The port of the last successful listen, kept over stop() so that a restart can ask for it
    // again.
    std::uint16_t lastPort = 0;

    // Guards the fields below it. The listener, the thread and lastPort are outside it: start()
    // and stop() change them only while the server thread is not running.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> log;
    std::vector<ScriptEntry> script;
    std::string error;
    // The session: made by SETUP, streaming after PLAY.
    std::shared_ptr<RtpSender> sender;
    std::shared_ptr<RtpSender> ended;  // the last session's, stopped
    // Stored by SETUP and needed at PLAY, which carries no port itself.
    std::uint16_t clientPort = 0;
    Endpoint destination;
    bool playing = false;
};

RtspResponder::RtspResponder(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

RtspResponder::~RtspResponder()
{
    stop();
}

bool RtspResponder::start()
{
    if (running())
        return true;
    const auto address = parseIPv4(impl_->options.bindAddress);
    std::string error;
    if (!address || !isLoopback(*address)) {
        error = "not a loopback address: " + impl_->options.bindAddress;
    } else {
        // With port 0 configured, the first start takes a free port, say 40000, and later starts
        // try 40000 again so that clients can come back to it. If it is taken by then, the second
        // listen() settles for another free port.
        const std::uint16_t port = impl_->options.port != 0 ? impl_->options.port : impl_->lastPort;
        impl_->listener = TcpListenSocket::listen(Endpoint{*address, port}, &error);
        if (!impl_->listener.valid() && port != impl_->options.port)
            impl_->listener = TcpListenSocket::listen(Endpoint{*address, impl_->options.port}, &error);
    }
    if (!impl_->listener.valid()) {
        std::lock_guard lock(impl_->mutex);
        impl_->error = error;
        return false;
    }
    impl_->lastPort = impl_->listener.local().port;
    // The thread uses the Impl by plain pointer. That holds because the destructor calls stop(),
    // which joins the thread before impl_ is destroyed.
    impl_->thread = std::jthread([impl = impl_.get()](std::stop_token stop) { impl->run(stop); });
    return true;
}

void RtspResponder::stop()
{
    // The join comes first, because the server thread could otherwise open a new session after
    // endSession() or still be using the listener while it closes. The log, the script and the
    // last sender's counts remain readable afterwards.
    if (impl_->thread.joinable()) {
        impl_->thread.request_stop();
        impl_->thread.join();
    }
    impl_->endSession();
    impl_->listener.close();
}

bool RtspResponder::running() const { return impl_->thread.joinable(); }
std::uint16_t RtspResponder::port() const { return impl_->listener.valid() ? impl_->listener.local().port : 0; }
std::string RtspResponder::address() const { return impl_->options.bindAddress; }

std::string RtspResponder::lastError() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

void RtspResponder::refuse(const std::string& method, int status, int count)
{
    // Entries are tried in the order they were added, so an earlier entry for the same method is
    // used up before this one takes effect.
    std::lock_guard lock(impl_->mutex);
    impl_->script.push_back(ScriptEntry{method, status, false, count});
}

void RtspResponder::stayMute(const std::string& method, int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->script.push_back(ScriptEntry{method, 0, true, count});
}

void RtspResponder::clearScript()
{
    std::lock_guard lock(impl_->mutex);
    impl_->script.clear();
}

std::vector<std::string> RtspResponder::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

bool RtspResponder::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    // Counts the requests logged since the last clearLog(). A request is logged before it is
    // answered, so its reply may still be on the way when this returns.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

void RtspResponder::clearLog()
{
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

bool RtspResponder::streaming() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->playing;
}

Endpoint RtspResponder::streamDestination() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->destination;
}

std::uint16_t RtspResponder::serverRtpPort() const
{
    // The stopped sender keeps its socket, so the port can still be read after the session has
    // ended.
    const auto sender = impl_->lastSender();
    return sender ? sender->localPort() : 0;
}

std::uint64_t RtspResponder::datagramsSent() const
{
    const auto sender = impl_->lastSender();
    return sender ? sender->datagramsSent() : 0;
}

bool RtspResponder::setStreamSilent(bool silent)
{
    // Faults belong to one sender. They need a session made by SETUP, and the sender of the next
    // SETUP starts without them.
    const auto sender = impl_->currentSender();
    if (sender)
        sender->setSilent(silent);
    return sender != nullptr;
}

bool RtspResponder::switchStreamFormat(const StreamFormat& format)
{
    const auto sender = impl_->currentSender();
    if (sender)
        sender->switchFormat(format);
    return sender != nullptr;
}

bool RtspResponder::sendShortDatagrams(int count)
{
    const auto sender = impl_->currentSender();
    if (sender)
        sender->sendShortDatagrams(count);
    return sender != nullptr;
}

bool RtspResponder::sendFromForeignAddress(int count)
{
    const auto sender = impl_->currentSender();
    if (sender)
        sender->sendFromForeignAddress(count);
    return sender != nullptr;
}

std::vector<Bytes> RtspResponder::sentGovs() const
{
    const auto sender = impl_->lastSender();
    return sender ? sender->sentGovs() : std::vector<Bytes>{};
}

bool RtspResponder::waitForDatagrams(std::uint64_t count, std::chrono::milliseconds timeout) const
{
    // The sender is chosen once, at the call, so a SETUP during the wait does not redirect it.
    // Without a sender this returns false at once.
    const auto sender = impl_->lastSender();
    return sender && sender->waitForDatagrams(count, timeout);
}

void RtspResponder::Impl::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::optional<TcpConnection> connection = listener.accept(kPoll);
        if (!connection)
            continue;
        // One connection is served to its end before the next is accepted, which is why a single
        // set of session fields is enough.
        serve(*connection, stop);
        endSession();
    }
}

void RtspResponder::Impl::serve(TcpConnection& connection, std::stop_token stop)
{
    const Endpoint peer = connection.peer();
    std::string buffer;
    std::array<std::uint8_t, 4096> chunk{};
    while (!stop.stop_requested()) {
        RtspRequest request;
        // Buffered bytes are tried before the socket is read, so several requests that arrive in
        // one chunk are all answered, in order.
        const RequestRead read = takeRequest(buffer, request);
        // No end of the request was found, so there is no point from which to read the next one;
        // the connection is given up after the reply.
        if (read == RequestRead::TooLong) {
            const std::string text = reply(400, std::nullopt);
            connection.sendAll(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), kSendTimeout);
            return;
        }
        if (read == RequestRead::Complete) {
            {
                std::lock_guard lock(mutex);
                log.push_back(request.text);
            }
            changed.notify_all();
            // Nothing comes back for a mute request, and the connection then stays open without a
            // reply.
            std::optional<std::string> text = answer(request, peer);
            if (text && options.longReplies)
                text = lengthened(std::move(*text));
            if (text &&
                !connection.sendAll(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()), kSendTimeout))
                return;
            continue;
        }
        std::size_t count = 0;
        const TcpConnection::Received got = connection.receive(chunk, kPoll, count);
        // A timeout only leads back to the check of the stop token; any result other than data or
        // a timeout ends the connection.
        if (got == TcpConnection::Received::Data)
            buffer.append(reinterpret_cast<const char*>(chunk.data()), count);
        else if (got != TcpConnection::Received::Timeout)
            return;
    }
}

std::optional<ScriptEntry> RtspResponder::Impl::scripted(const std::string& method)
{
    std::lock_guard lock(mutex);
    for (auto it = script.begin(); it != script.end(); ++it) {
        if (!it->method.empty() && it->method != method)
            continue;
        ScriptEntry entry = *it;
        // With a count of 2, the first match leaves 1 and the second reaches 0 and removes the
        // entry, so the third request is answered normally. The entry is copied beforehand because
        // erase() destroys it.
        if (it->count != kEvery && --it->count <= 0)
            script.erase(it);
        return entry;
    }
    return std::nullopt;
}

void RtspResponder::Impl::endSession()
{
    std::shared_ptr<RtpSender> ending;
    {
        std::lock_guard lock(mutex);
        // The sender is taken out under the lock but stopped outside it, since stop() joins a
        // thread and would hold up every caller waiting for the mutex.
        ending = std::move(sender);
        playing = false;
        destination = {};
    }
    if (!ending)
        return;
    ending->stop();
    std::lock_guard lock(mutex);
    ended = std::move(ending);
}

std::optional<std::string> RtspResponder::Impl::answer(const RtspRequest& request, const Endpoint& peer)
{
    const std::optional<std::string> cseq = request.header("CSeq");
    if (request.method.empty())
        return reply(400, cseq);
    if (request.version != "RTSP/1.0")
        return reply(505, cseq);
    if (!cseq)
        return reply(400, std::nullopt);
    // Malformed requests have been answered by now and use up no script entry. Unknown methods
    // have not, so they can be scripted too.
    if (const auto entry = scripted(request.method)) {
        if (entry->mute)
            return std::nullopt;
        return reply(entry->status, cseq);
    }
    const std::string& method = request.method;
    if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end())
        return reply(405, cseq);
    // Answered before the URI is looked at, so "OPTIONS *" works.
    if (method == "OPTIONS")
        return reply(200, cseq, "Public: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN\r\n");

    const std::optional<std::string> path = uriPath(request.uri);
    if (!path || !namesStream(*path, options.streamName))
        return reply(404, cseq);

    const std::string sessionHeader = "Session: " + options.sessionId + options.sessionParameters + "\r\n";
    if (method == "DESCRIBE") {
        std::string sdp = "v=0\r\n"
                                "o=- 0 0 IN IP4 " + options.bindAddress + "\r\n"
                                "s=" + options.streamName + "\r\n"
                                "c=IN IP4 0.0.0.0\r\n"
                                "t=0 0\r\n"
                                "m=video 0 RTP/AVP 98\r\n"
                                "a=rtpmap:98 MP4V-ES/90000\r\n"
                                "a=control:streamid=1\r\n";
        // Padding lines are added until the length is reached or passed, then resize() cuts to
        // exactly 100000 bytes, which may fall in the middle of the last line.
        for (int i = 0; options.longReplies && sdp.size() < kLongDescription; ++i)
            sdp += "a=x-pad:" + std::to_string(i) + "\r\n";
        if (options.longReplies)
            sdp.resize(kLongDescription);
        return reply(200, cseq,
                     "Content-Type: application/sdp\r\nContent-length: " + std::to_string(sdp.size()) + "\r\n", sdp);
    }
    if (method == "SETUP") {
        const std::optional<std::string> transport = request.header("Transport");
        const std::optional<std::uint16_t> port = transport ? clientRtpPort(*transport) : std::nullopt;
        if (!port)
            return reply(400, cseq);
        // A bad Transport header has already returned, leaving the current session untouched. From
        // here the old session is gone even if binding the new sender fails.
        endSession();
        RtpSenderOptions senderOptions;
        senderOptions.bindAddress = options.bindAddress;
        // A format source is asked at each SETUP, so the format can differ from one session to the
        // next.
        senderOptions.format = options.formatSource ? options.formatSource() : options.format;
        senderOptions.firstSequence = options.firstRtpSequence;
        auto made = std::make_shared<RtpSender>(senderOptions);
        // Bound now because the reply has to name the server port; nothing is sent until PLAY.
        if (!made->bind())
            return reply(500, cseq);
        const std::uint16_t serverPort = made->localPort();
        {
            std::lock_guard lock(mutex);
            sender = std::move(made);
            clientPort = *port;
        }
        // RTSP names ports in pairs, so 5000 is answered as "5000-5001". Only the first of each
        // pair carries data here.
        const std::string ports = std::to_string(*port) + "-" + std::to_string(*port + 1);
        const std::string serverPorts = std::to_string(serverPort) + "-" + std::to_string(serverPort + 1);
        return reply(200, cseq,
                     sessionHeader + "Transport: RTP/AVP;unicast;client_port=" + ports + ";server_port=" + serverPorts + "\r\n");
    }

    // The session id is fixed by the options, so a client can name it correctly without a session
    // being open; PLAY and PAUSE then get 455 below.
    const std::optional<std::string> session = request.header("Session");
    if (!session || sessionIdOf(*session) != options.sessionId)
        return reply(454, cseq);
    // Handled before the sender is looked up, so a repeated TEARDOWN also gets 200.
    if (method == "TEARDOWN") {
        endSession();
        return reply(200, cseq);
    }
    std::shared_ptr<RtpSender> current = currentSender();
    if (!current)
        return reply(455, cseq);
    if (method == "PAUSE") {
        // The sender keeps its socket and the client port stays stored, so PLAY can follow without
        // a new SETUP. The stream then begins again at frame 0 and the first sequence number.
        current->stop();
        std::lock_guard lock(mutex);
        playing = false;
        return reply(200, cseq, sessionHeader);
    }
    // PLAY
    std::uint16_t port = 0;
    {
        std::lock_guard lock(mutex);
        port = clientPort;
    }
    // The stream goes to the host at the other end of the RTSP connection, on the port from SETUP.
    const Endpoint to{peer.address, port};
    // start() ends a stream that is already running, so a second PLAY restarts it. It refuses a
    // peer that is not on loopback.
    if (!current->start(to))
        return reply(500, cseq);
    {
        std::lock_guard lock(mutex);
        playing = true;
        destination = to;
    }
    return reply(200, cseq, sessionHeader + "Range: npt=0.000-\r\n");
}

}  // namespace camsim
