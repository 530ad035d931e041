/*
 * Answers one RTSP client at a time on a loopback TCP port, logs what arrives and bends replies
 * according to a queue of faults. A single thread accepts, receives, splits the bytes into
 * messages and serves each request, telling the media hooks about SETUP, PLAY, PAUSE and TEARDOWN.
 * Other threads may meanwhile send requests of the server's own, wait for logged messages or drop
 * the connection. They share the connection state and logs under one mutex, while a second one
 * keeps writers apart. start() must succeed before a client can connect, and stop() joins the
 * thread before it closes the listening socket.
 */
#include "tools/camsim/streamserver/rtsp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace camsim::streamserver {

namespace {

constexpr std::size_t kOversizeReply = 16385;

std::string statusLine(int status)
{
    // A status without a case, as a Refuse fault may carry, still gives a well-formed line: 418
    // becomes "RTSP/1.0 418 Error".
    const char* reason = "OK";
    switch (status) {
    case 200: reason = "OK"; break;
    case 400: reason = "Bad Request"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 451: reason = "Parameter Not Understood"; break;
    case 454: reason = "Session Not Found"; break;
    case 461: reason = "Unsupported Transport"; break;
    case 500: reason = "Internal Server Error"; break;
    case 503: reason = "Service Unavailable"; break;
    default: reason = "Error"; break;
    }
    return "RTSP/1.0 " + std::to_string(status) + " " + reason + "\r\n";
}

// The RTP port of "Transport: rtp/avp;port=<n>".
std::uint16_t transportPort(const std::string& transport)
{
    // Finds the first "port=" anywhere in the value, so "client_port=5000-5001" gives 5000: the
    // digits end at the dash. No "port=" or no digit after it gives 0.
    const std::size_t at = transport.find("port=");
    if (at == std::string::npos)
        return 0;
    unsigned long value = 0;
    // Capping at each digit keeps the value from overflowing or wrapping in the cast: 99999 gives
    // 65535, not 34463.
    for (std::size_t i = at + 5; i < transport.size() && transport[i] >= '0' && transport[i] <= '9'; ++i)
        value = std::min(value * 10 + static_cast<unsigned long>(transport[i] - '0'), 65535ul);
    return static_cast<std::uint16_t>(value);
}

bool isLoopback(const std::string& address)
{
    in_addr a{};
    return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

// Where both locks are needed, sendMutex is taken before mutex; the reverse order could deadlock.
// The media hooks are called with neither held, so a hook may use methods that lock. `options` and
// `media` are set before the thread starts and are read without a lock.
struct RtspServer::Impl {
    Options options;
    StreamServerMedia* media = nullptr;
    // Stands in when no media was given, so that the callers of hooks() need no null test.
    StreamServerMedia noMedia;

    int listenFd = -1;
    std::uint16_t boundPort = 0;
    std::string error;
    std::atomic<bool> stopping{false};
    std::thread thread;

    mutable std::mutex mutex;  // everything below
    mutable std::condition_variable changed;
    int clientFd = -1;
    std::string clientAddress;
    std::size_t accepted = 0;
    std::vector<StepFault> faults;
    std::vector<WireMessage> requests;
    std::vector<WireMessage> answers;
    std::vector<std::string> connections;
    std::uint16_t serverCSeq = 0;
    std::uint16_t clientRtpPort = 0;
    // Set by PLAY and PAUSE and cleared by TEARDOWN; it decides whether a lost connection is
    // reported to the media as a teardown. SETUP alone does not set it.
    bool sessionActive = false;
    std::optional<int> respStatus;

    std::mutex sendMutex;  // one writer at a time on the connection

    StreamServerMedia& hooks() { return media != nullptr ? *media : noMedia; }

    bool sendBytes(const std::string& bytes)
    {
        // Held over the whole loop, so messages from two threads cannot mix and dropConnection()
        // cannot close the descriptor halfway through.
        std::lock_guard send(sendMutex);
        int fd = -1;
        {
            std::lock_guard lock(mutex);
            fd = clientFd;
        }
        if (fd < 0)
            return false;
        std::size_t at = 0;
        while (at < bytes.size()) {
            // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error return instead of a SIGPIPE that would end the
            // process.
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Picks the first fault in the order added whose method is empty or equal to `method`. With
    // PLAY faults A (count 1) and B (count 2), the first PLAY gets A and the next two get B. A
    // count of 0 is not used up and stays until clearFaults().
    std::optional<StepFault> takeFault(const std::string& method)
    {
        std::lock_guard lock(mutex);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (!it->method.empty() && it->method != method)
                continue;
            // Copied before the count changes, because erase() destroys the list entry.
            StepFault fault = *it;
            if (it->count > 0 && --it->count == 0)
                faults.erase(it);
            return fault;
        }
        return std::nullopt;
    }

    // Numbers the server's own requests from 1, apart from the client's CSeq. The count runs on
    // over new connections, and a number is used up even if the send then fails.
    std::string serverRequest(const std::string& method, const std::string& body)
    {
        std::uint16_t cseq = 0;
        {
            std::lock_guard lock(mutex);
            cseq = ++serverCSeq;
        }
        std::string text = method + " * RTSP/1.0\r\nCSeq: " + std::to_string(cseq) + "\r\n";
        if (!body.empty())
            text += "Content-Type: text/parameters\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }

    // Payload type 101 is the one the RTP sender puts in its datagrams. The port is 0 because the
    // client names the real one in SETUP.
    std::string sdp(const std::optional<StepFault>& fault) const
    {
        std::string text = "v=0\r\no=- 1 1 IN IP4 " + options.bindAddress + "\r\ns=stream\r\nc=IN IP4 " +
                           options.bindAddress + "\r\nt=0 0\r\n";
        if (!fault || fault->kind != StepFaultKind::NoMaxBitRate)
            text += "a=MaxBitRate:" + std::to_string(options.maxBitRate) + "\r\n";
        text += "a=MaxPktSize:" + std::to_string(options.maxPktSize) + "\r\n";
        if (fault && fault->kind == StepFaultKind::AudioMedia)
            text += "m=audio 0 RTP/AVP 0\r\n";
        else
            text += "m=video 0 RTP/AVP 101\r\n";
        return text;
    }

    // The reply to a client request, without faults of the whole reply.
    std::string reply(const WireMessage& request, const std::optional<StepFault>& fault, std::uint32_t cseq)
    {
        // `cseq` comes from serve() and may differ from the request's own number under a WrongCSeq
        // fault.
        const std::string head = statusLine(200) + "CSeq: " + std::to_string(cseq) + "\r\n";
        const std::string session = "Session: " + std::to_string(options.sessionId) + "\r\n";
        const std::string& m = request.method;
        if (m == "OPTIONS")
            return head + "Public: DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER, SET_PARAMETER\r\n\r\n";
        if (m == "DESCRIBE") {
            const std::string body = sdp(fault);
            const std::string type =
                fault && fault->kind == StepFaultKind::OtherContentType ? "text/plain" : "application/sdp";
            return head + "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                   body;
        }
        if (m == "SETUP") {
            const std::uint16_t port = transportPort(request.header("Transport").value_or(""));
            std::string client;
            {
                std::lock_guard lock(mutex);
                clientRtpPort = port;
                client = clientAddress;
            }
            // Hooks run before the reply is sent, here and for PLAY, PAUSE and TEARDOWN, so a
            // client may see their effects before it has the answer.
            hooks().onSetup(client, port, options.sessionId);
            return head + session + "Transport: rtp/avp;port=" + std::to_string(port) + "\r\n\r\n";
        }
        if (m == "GET_PARAMETER") {
            const std::string body =
                "RecTrigger: " + std::to_string(options.recTrigger) + "\r\nHostName:" + options.hostName + "\r\n";
            return head + session + "Content-Type: text/parameters\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\n\r\n" + body;
        }
        if (m == "SET_PARAMETER") {
            const std::size_t at = request.body.find("RespStatus");
            if (at != std::string::npos) {
                // Takes the first digit or minus sign after the name, and atoi stops at the first
                // character that is no digit: "RespStatus: -1" stores -1. Without a number the
                // earlier value stays.
                std::size_t value = request.body.find_first_of("-0123456789", at);
                if (value != std::string::npos) {
                    std::lock_guard lock(mutex);
                    respStatus = std::atoi(request.body.c_str() + value);
                }
            }
            return head + session + "\r\n";
        }
        if (m == "PLAY" || m == "PAUSE" || m == "TEARDOWN") {
            std::string client;
            std::uint16_t port = 0;
            {
                std::lock_guard lock(mutex);
                client = clientAddress;
                port = clientRtpPort;
                // PAUSE keeps the session active, so losing a paused client still reaches
                // onTeardown(). After TEARDOWN the later close does not report it again.
                sessionActive = m != "TEARDOWN";
            }
            if (m == "PLAY")
                hooks().onPlay(client, port, options.sessionId);
            else if (m == "PAUSE")
                hooks().onPause(options.sessionId);
            else
                hooks().onTeardown(options.sessionId);
            return head + session + "\r\n";
        }
        return statusLine(405) + "CSeq: " + std::to_string(cseq) + "\r\n\r\n";
    }

    // Serves one request; false when the connection is to close.
    bool serve(const WireMessage& request)
    {
        // A fault is used up by the request it matches, even if its kind has no effect there:
        // AudioMedia with an empty method can be spent on an OPTIONS.
        const std::optional<StepFault> fault = takeFault(request.method);
        std::uint32_t cseq = request.cseq.value_or(0);
        if (fault) {
            switch (fault->kind) {
            // Silence, Close and Refuse leave before reply(), so the session state does not change
            // and no hook runs. The kinds handled further down have already had the request
            // carried out.
            case StepFaultKind::Silence: return true;
            case StepFaultKind::Close: return false;
            case StepFaultKind::Refuse:
                sendBytes(statusLine(fault->status) + "CSeq: " + std::to_string(cseq) + "\r\n\r\n");
                return true;
            case StepFaultKind::WrongCSeq: cseq += 1000; break;
            default: break;
            }
        }
        std::string text = reply(request, fault, cseq);
        if (!fault)
            return sendBytes(text);
        switch (fault->kind) {
        case StepFaultKind::Oversize: {
            const std::string head = statusLine(200) + "CSeq: " + std::to_string(cseq) + "\r\nContent-Length: ";
            // Head, length digits, blank line and body come to 16385 bytes.
            std::size_t body = kOversizeReply - head.size() - 4 - 5;
            const std::string length = std::to_string(body);
            // With CSeq 5 the head is 42 bytes, so the body is 16385 - 42 - 5 - 4 = 16334 bytes,
            // the 4 being the blank line's two CRLFs. The text from reply() is not sent.
            body = kOversizeReply - head.size() - length.size() - 4;
            return sendBytes(head + std::to_string(body) + "\r\n\r\n" + std::string(body, 'x'));
        }
        case StepFaultKind::BadContentLength:
            // The bad head goes out first and the normal reply follows whole, with the same CSeq.
            return sendBytes(statusLine(200) + "CSeq: " + std::to_string(cseq) + "\r\nContent-Length: x\r\n\r\n" + text);
        case StepFaultKind::LongFirstLine:
            return sendBytes("RTSP/1.0 200 " + std::string(5000, 'L') + "\r\nCSeq: " + std::to_string(cseq) +
                             "\r\n\r\n" + text);
        case StepFaultKind::SplitReply: {
            const std::size_t half = text.size() / 2;
            if (!sendBytes(text.substr(0, half)))
                return false;
            // The pause makes it likely that the client receives the halves in separate reads. It
            // also holds up the server thread for that time.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sendBytes(text.substr(half));
        }
        // One send carries both messages, so the client may find a server request behind the reply
        // in a single read.
        case StepFaultKind::JoinedReply: return sendBytes(text + serverRequest("GET_PARAMETER", "HostName\r\n"));
        case StepFaultKind::BareLineFeeds: {
            // Only the head loses its carriage returns; the body keeps its bytes, so
            // Content-Length still fits.
            const std::size_t headEnd = text.find("\r\n\r\n") + 4;
            std::string head = text.substr(0, headEnd);
            for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at))
                head.erase(at, 1);
            return sendBytes(head + text.substr(headEnd));
        }
        case StepFaultKind::ManyHeaderLines: {
            std::string lines;
            for (int i = 0; i < 200; ++i)
                lines += "X-Extra-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
            // Goes in right behind the status line, so the client has to get past the extra lines
            // to reach CSeq.
            return sendBytes(text.insert(text.find("\r\n") + 2, lines));
        }
        case StepFaultKind::LongHeaderLine:
            return sendBytes(text.insert(text.find("\r\n") + 2, "X-Long: " + std::string(5000, 'L') + "\r\n"));
        // Kinds such as NoMaxBitRate, AudioMedia and WrongCSeq have already shaped the text in
        // reply().
        default: return sendBytes(text);
        }
    }

    // Runs on the server thread and, through closeConnection(), on a caller's thread. Clearing
    // clientFd and sessionActive under the lock makes a repeated call harmless and lets only one
    // caller report the teardown.
    void dropConnection()
    {
        bool wasActive = false;
        {
            std::lock_guard send(sendMutex);
            std::lock_guard lock(mutex);
            if (clientFd >= 0)
                ::close(clientFd);
            clientFd = -1;
            wasActive = sessionActive;
            sessionActive = false;
            changed.notify_all();
        }
        if (wasActive)
            hooks().onTeardown(options.sessionId);
    }

    void run()
    {
        std::string pending;
        while (!stopping.load()) {
            int fd = -1;
            {
                std::lock_guard lock(mutex);
                fd = clientFd;
            }
            pollfd p[2] = {{listenFd, POLLIN, 0}, {fd, POLLIN, 0}};
            // The 50 ms limit lets the loop notice stop() and a connection closed by another
            // thread. While a client is connected, further ones wait in the listen queue.
            const int rc = ::poll(p, fd >= 0 ? 2 : 1, 50);
            if (rc <= 0)
                continue;
            if (fd < 0 && (p[0].revents & POLLIN) != 0) {
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                const int client = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
                if (client >= 0) {
                    char text[INET_ADDRSTRLEN] = {};
                    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
                    std::lock_guard lock(mutex);
                    clientFd = client;
                    clientAddress = text;
                    ++accepted;
                    connections.emplace_back();
                    // Left-over bytes of an earlier connection must not become the start of this
                    // one's first message.
                    pending.clear();
                    changed.notify_all();
                }
                continue;
            }
            // Hang-up and error are let through as well, so that recv() reports them and the
            // connection is dropped.
            if (fd < 0 || (p[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                dropConnection();
                continue;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            {
                std::lock_guard lock(mutex);
                // The accept step added the entry that back() needs, and clearLog() empties that
                // entry without removing it.
                connections.back().append(buffer, static_cast<std::size_t>(n));
            }
            bool keep = true;
            // One read may bring several messages or part of one; what is left in `pending` waits
            // for the next read.
            while (keep) {
                std::optional<WireMessage> message = takeMessage(pending);
                if (!message)
                    break;
                {
                    std::lock_guard lock(mutex);
                    (message->isReply ? answers : requests).push_back(*message);
                    changed.notify_all();
                }
                if (!message->isReply)
                    keep = serve(*message);
            }
            if (!keep)
                dropConnection();
        }
        // On stop(), an active session still gets its onTeardown() before the join returns.
        dropConnection();
    }

    template <typename Pred>
    bool waitUntil(std::chrono::milliseconds timeout, Pred pred) const
    {
        // `pred` runs with the mutex held, so it must read the fields directly and not call
        // methods that lock. At the timeout the result is whatever `pred` then says.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, pred);
    }
};

RtspServer::RtspServer(Options options, StreamServerMedia* media) : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
    // Not owned: the media object has to outlive the server thread. Null selects noMedia.
    impl_->media = media;
}

RtspServer::~RtspServer()
{
    stop();
}

bool RtspServer::start()
{
    // Already running: the call changes nothing and reports success.
    if (impl_->thread.joinable())
        return true;
    if (!isLoopback(impl_->options.bindAddress)) {
        impl_->error = "not a loopback address: " + impl_->options.bindAddress;
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        impl_->error = std::strerror(errno);
        return false;
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(impl_->options.port);
    inet_pton(AF_INET, impl_->options.bindAddress.c_str(), &address.sin_addr);
    socklen_t length = sizeof address;
    // getsockname() fills in the port the system chose when the option is 0. As listen() has
    // succeeded by then, a client can connect as soon as start() returns.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Read before close(), which may change errno.
        impl_->error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    impl_->listenFd = fd;
    impl_->boundPort = ntohs(address.sin_port);
    impl_->stopping.store(false);
    impl_->thread = std::thread([this] { impl_->run(); });
    return true;
}

void RtspServer::stop()
{
    if (!impl_->thread.joinable())
        return;
    impl_->stopping.store(true);
    // The thread polls listenFd, so the join has to come before the close. A hook running on that
    // thread must not call stop(), as a thread cannot join itself.
    impl_->thread.join();
    ::close(impl_->listenFd);
    impl_->listenFd = -1;
}

std::uint16_t RtspServer::port() const
{
    // 0 until the first successful start(); the number stays readable after stop().
    return impl_->boundPort;
}

std::string RtspServer::lastError() const
{
    return impl_->error;
}

void RtspServer::addFault(StepFault fault)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(std::move(fault));
}

void RtspServer::clearFaults()
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

std::vector<WireMessage> RtspServer::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

bool RtspServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    // Counts the whole log since the last clearLog(), not just arrivals after this call.
    return impl_->waitUntil(timeout, [&] { return impl_->requests.size() >= count; });
}

std::vector<WireMessage> RtspServer::answers() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->answers;
}

bool RtspServer::waitForAnswers(std::size_t count, std::chrono::milliseconds timeout) const
{
    return impl_->waitUntil(timeout, [&] { return impl_->answers.size() >= count; });
}

std::vector<std::string> RtspServer::connectionBytes() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

void RtspServer::clearLog()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
    impl_->answers.clear();
    // The entries of earlier connections stay as they are, as do the connection count and the last
    // RespStatus.
    if (!impl_->connections.empty())
        impl_->connections.back().clear();
}

bool RtspServer::clientConnected() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->clientFd >= 0;
}

std::size_t RtspServer::connectionsAccepted() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

bool RtspServer::waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const
{
    return impl_->waitUntil(timeout, [&] { return impl_->accepted >= count; });
}

void RtspServer::closeConnection()
{
    // The listening socket stays open, so the client can connect again.
    impl_->dropConnection();
}

bool RtspServer::sendRecTrigger(int value)
{
    // Value 1 gives the body "RecTrigger: 1" with its CRLF, 15 bytes. True means the bytes were
    // handed to the socket; the client's answer shows up later in answers().
    return sendSetParameter("RecTrigger: " + std::to_string(value) + "\r\n");
}

bool RtspServer::sendGetParameter(const std::string& body)
{
    return impl_->sendBytes(impl_->serverRequest("GET_PARAMETER", body));
}

bool RtspServer::sendSetParameter(const std::string& body)
{
    return impl_->sendBytes(impl_->serverRequest("SET_PARAMETER", body));
}

bool RtspServer::sendOptions()
{
    return impl_->sendBytes(impl_->serverRequest("OPTIONS", ""));
}

bool RtspServer::sendRaw(const std::string& bytes)
{
    // Sent as given, with no CSeq added and no number used up.
    return impl_->sendBytes(bytes);
}

std::optional<int> RtspServer::lastRespStatus() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->respStatus;
}

}  // namespace camsim::streamserver
