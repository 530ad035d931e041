/*
 * Serves one live stream over HTTP to several clients from a single thread that polls a wake
 * descriptor, the listener and the client sockets. Writers hand in a header, then packets; each
 * becomes one shared chunk queued per client under mutex_, and the eventfd wakes the thread, which
 * moves chunks to its own sending queue and writes them without blocking. A writer does not wait
 * for a slow client: one whose queue would pass clientQueueBytes is cut. Packets are ignored until
 * setHeader has been called, and endStream lets the queues drain before the connections are shut.
 */
#include "stream/cast/cast_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <string_view>

namespace stream::cast {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// How long a refused client may take to read its answer and hang up.
constexpr std::chrono::milliseconds kLinger{1000};
// A pause in accepting when the process is out of descriptors.
constexpr std::chrono::milliseconds kAcceptPause{100};
// Bounds the array sendQueued keeps on the stack; a longer queue takes several calls.
constexpr int kMaxVectors = 64;

std::shared_ptr<const Bytes> textChunk(std::string_view text)
{
    return std::make_shared<const Bytes>(text.begin(), text.end());
}

// Built on first use and shared by all connections. It carries no Content-Length, so the end of
// the connection marks the end of the stream.
const std::shared_ptr<const Bytes>& streamReply()
{
    static const auto reply = textChunk(
        "HTTP/1.0 200 OK\r\n"
        "Content-Type: video/x-ms-asf\r\n"
        "Cache-Control: no-cache\r\n"
        "Pragma: no-cache\r\n"
        "Connection: close\r\n"
        "\r\n");
    return reply;
}

std::shared_ptr<const Bytes> errorReply(std::string_view status)
{
    std::string text = "HTTP/1.0 ";
    text += status;
    text += "\r\nContent-Type: text/plain\r\nContent-Length: ";
    // The body is the status plus CR LF: "400 Bad Request" has 15 characters, so the length is 17.
    text += std::to_string(status.size() + 2);
    text += "\r\nConnection: close\r\n\r\n";
    text += status;
    text += "\r\n";
    return textChunk(text);
}

}  // namespace

// A connection goes from Head to Streaming or Answering; an ended stream also passes through
// Answering. A Closed one stays in the list until the end of the serve round, so that list indexes
// keep matching the poll entries.
struct CastServer::Connection {
    enum class Phase {
        Head,       // reading the request head
        Streaming,  // answered 200: header and packets
        Answering,  // sending a final answer (headers only, 400, 501, 503)
        Lingering,  // answer sent and write side shut: waiting for the peer to hang up
        Closed,
    };

    platform::net::TcpSocket socket;
    // Changed by the server thread only; read by clientCount() as well.
    std::atomic<Phase> phase{Phase::Head};
    // Checked only in Head and Lingering; set on accept and again when lingering starts.
    Clock::time_point deadline;
    RequestHeadReader head;
    bool peerShut = false;  // the peer will send nothing more

    // Server thread only: what is being written, and how far the first
    // chunk is written.
    std::deque<Chunk> sending;
    std::size_t sentOfFront = 0;

    // Shared with the writers, under the server's mutex.
    std::vector<Chunk> incoming;
    bool started = false;         // header queued: takes packets
    bool awaitingHeader = false;  // answered 200 before the header existed
    bool waitingForKey = false;   // takes packets from the next key-frame packet on
    bool cut = false;             // to be closed: queue full, or the header changed
    bool ending = false;          // the stream ended: close once the queue is sent
    // Bytes queued (incoming and sending) and not yet handed to the socket.
    std::atomic<std::size_t> outstanding{0};

    Connection(platform::net::TcpSocket s, std::size_t headLimit) : socket(std::move(s)), head(headLimit) {}
};

CastServer::CastServer(CastServerOptions options)
    : options_(options), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CastServer::~CastServer()
{
    // The thread polls and reads wakeFd_, so it must have ended before the descriptor is closed.
    close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

int CastServer::open(std::uint16_t port, int maxClients)
{
    // Opening again drops the running stream and its clients first, even if listening then fails.
    close();
    if (wakeFd_ < 0)
        return kCastRequestFailed;
    platform::net::TcpListener listener;
    if (!listener.listen({options_.address, port}, 16))
        return kCastRequestFailed;
    // Read back because asking for port 0 lets the system choose one.
    const auto local = listener.localEndpoint();
    if (!local)
        return kCastRequestFailed;
    listener_ = std::move(listener);
    port_ = local->port;
    maxClients_ = maxClients;
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        counts_ = {};
    }
    // Started last, because serve reads listener_ and maxClients_ without a lock.
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    return 0;
}

void CastServer::close()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        // poll may be sleeping without a time-out, so the stop request alone would not end it.
        wake();
        thread_.join();
    }
    // counts_ is left alone here, so the totals stay readable until the next successful open.
    std::lock_guard lock(mutex_);
    for (auto& c : connections_)
        c->socket.close();
    connections_.clear();
    header_.reset();
    backlog_.clear();
    backlogBytes_ = 0;
    backlogValid_ = false;
    wakePending_ = false;
    running_ = false;
    listener_.close();
    port_ = 0;
}

bool CastServer::isOpen() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

void CastServer::wake()
{
    const std::uint64_t one = 1;
    // The counter cannot overflow in practice; a failed write still leaves
    // the descriptor readable.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// The backlog belongs to the previous header and is emptied. Clients already fed that header are
// cut, while those answered before one existed get this one now and then wait for a key-frame
// packet. Clients that are ending are left to drain.
void CastServer::setHeader(std::span<const std::uint8_t> header)
{
    auto chunk = std::make_shared<const Bytes>(header.begin(), header.end());
    std::lock_guard lock(mutex_);
    if (!running_)
        return;
    header_ = chunk;
    backlog_.clear();
    backlogBytes_ = 0;
    backlogValid_ = false;
    for (auto& c : connections_) {
        if (c->cut)
            continue;
        if (c->started) {
            c->cut = true;
            c->incoming.clear();
        } else if (c->awaitingHeader) {
            c->incoming.push_back(chunk);
            c->outstanding += chunk->size();
            c->awaitingHeader = false;
            c->started = true;
            c->waitingForKey = true;
        }
    }
    wakePending_ = true;
    wake();
}

// Keeps the run of packets since the latest key-frame opening, so that a newcomer can start at
// once. The caller holds mutex_. With a limit of 1000, 900 bytes kept and a packet of 150, the
// whole run is dropped and nothing is kept until the next key frame, since a run with a gap could
// not be played from its start.
void CastServer::keepInBacklog(const Chunk& packet, bool opensKeyFrame)
{
    if (opensKeyFrame) {
        backlog_.clear();
        backlogBytes_ = 0;
        backlogValid_ = true;
    }
    if (!backlogValid_)
        return;
    if (backlogBytes_ + packet->size() > options_.clientQueueBytes) {
        // A newcomer could not take it all: it waits for the next key frame.
        backlog_.clear();
        backlogBytes_ = 0;
        backlogValid_ = false;
        return;
    }
    backlog_.push_back(packet);
    backlogBytes_ += packet->size();
}

void CastServer::writePacket(std::span<const std::uint8_t> packet, bool opensKeyFrame)
{
    if (packet.empty())
        return;
    // One copy serves the backlog and all client queues; it is made before locking to keep the
    // lock short.
    auto chunk = std::make_shared<const Bytes>(packet.begin(), packet.end());
    std::lock_guard lock(mutex_);
    if (!running_ || !header_)
        return;
    keepInBacklog(chunk, opensKeyFrame);
    bool queued = false;
    for (auto& c : connections_) {
        if (!c->started || c->cut)
            continue;
        if (c->waitingForKey) {
            if (!opensKeyFrame)
                continue;
            c->waitingForKey = false;
        }
        // Reaching the limit exactly still fits: with 1000 allowed and 900 outstanding, 100 bytes
        // are queued but 101 cut the client. The server thread lowers the count without the mutex,
        // so a stale reading here errs on the high side.
        if (c->outstanding.load(std::memory_order_relaxed) + chunk->size() > options_.clientQueueBytes) {
            c->cut = true;
            c->incoming.clear();
        } else {
            c->incoming.push_back(chunk);
            c->outstanding.fetch_add(chunk->size(), std::memory_order_relaxed);
        }
        // Set for a client just cut as well, so that the thread wakes to close it.
        queued = true;
    }
    // The flag stays set until collect clears it under this mutex, so a burst of packets costs one
    // wake.
    if (queued && !wakePending_) {
        wakePending_ = true;
        wake();
    }
}

// Marks the clients instead of closing them, so that queued data still goes out; clearing started
// keeps later packets from them. The listener goes on, and a client arriving now waits for the
// next setHeader.
void CastServer::endStream()
{
    std::lock_guard lock(mutex_);
    if (!running_)
        return;
    header_.reset();
    backlog_.clear();
    backlogBytes_ = 0;
    backlogValid_ = false;
    for (auto& c : connections_) {
        if (c->started && !c->cut) {
            c->ending = true;
            c->started = false;
        } else if (c->awaitingHeader) {
            c->ending = true;
            c->awaitingHeader = false;
        }
    }
    wakePending_ = true;
    wake();
}

std::size_t CastServer::clientCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) {
        // A cut client no longer counts, so its place is free before its connection is closed.
        return c->phase == Connection::Phase::Streaming && !c->cut;
    }));
}

std::size_t CastServer::queuedBytes() const
{
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& c : connections_)
        total += c->outstanding.load(std::memory_order_relaxed);
    return total;
}

CastServerCounts CastServer::counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

// Takes what the writers queued since the last look, and closes the
// connections they cut.
void CastServer::collect()
{
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    for (auto& c : connections_) {
        if (c->phase != Connection::Phase::Streaming)
            continue;
        if (c->cut) {
            ++counts_.dropped;
            c->phase = Connection::Phase::Closed;
            continue;
        }
        // outstanding is not touched: these bytes were counted when queued and only change lists.
        for (auto& chunk : c->incoming)
            c->sending.push_back(std::move(chunk));
        c->incoming.clear();
        // Tested after the move above, so the last packets are in sending before the write side
        // can be shut.
        if (c->ending) {
            // Sent out like a final answer: then the write side is shut.
            ++counts_.ended;
            c->phase = Connection::Phase::Answering;
        }
    }
}

// Needs no lock on the server thread, the only one that changes a phase or, while it runs, the
// list.
std::size_t CastServer::pendingHeads() const
{
    return static_cast<std::size_t>(std::count_if(
        connections_.begin(), connections_.end(), [](const auto& c) { return c->phase == Connection::Phase::Head; }));
}

bool CastServer::acceptConnections()
{
    std::size_t pending = pendingHeads();
    while (pending < options_.pendingLimit) {
        auto socket = listener_.accept(std::chrono::milliseconds(0));
        // True means out of descriptors or memory. The waiting client would keep the listener
        // readable and make poll return at once, so serve pauses accepting.
        if (!socket)
            return errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
        if (options_.socketSendBuffer > 0) {
            const int size = options_.socketSendBuffer;
            ::setsockopt(socket->fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        }
        socket->setNoDelay(true);
        auto c = std::make_unique<Connection>(std::move(*socket), options_.headLimit);
        c->deadline = Clock::now() + options_.headTimeout;
        // Other threads walk connections_ under mutex_, so appending needs it.
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(c));
        ++pending;
    }
    return false;
}

void CastServer::answer(Connection& c, const Chunk& reply)
{
    c.phase = Connection::Phase::Answering;
    c.sending.push_back(reply);
    c.outstanding += reply->size();
}

void CastServer::startStreaming(Connection& c)
{
    // Copying header_ and backlog_ and setting started share one lock; a packet written in between
    // would otherwise be missed or sent twice.
    std::lock_guard lock(mutex_);
    ++counts_.served;
    c.phase = Connection::Phase::Streaming;
    c.sending.push_back(streamReply());
    std::size_t bytes = streamReply()->size();
    if (!header_) {
        c.awaitingHeader = true;
    } else {
        c.sending.push_back(header_);
        bytes += header_->size();
        c.started = true;
        // The reply counts too. With a limit of 5000, a 111-byte reply, a 700-byte header and 4000
        // bytes of backlog make 4811 and are queued; with 4300 the sum is 5111 and the client
        // waits for a key frame.
        if (backlogValid_ && bytes + backlogBytes_ <= options_.clientQueueBytes) {
            c.sending.insert(c.sending.end(), backlog_.begin(), backlog_.end());
            bytes += backlogBytes_;
        } else {
            c.waitingForKey = true;
        }
    }
    c.outstanding += bytes;
}

// Called without mutex_ held, since clientCount, startStreaming and the counter updates take it
// themselves.
void CastServer::answerRequest(Connection& c)
{
    const RequestLine request = c.head.request();
    if (!request.valid) {
        static const auto badRequest = errorReply("400 Bad Request");
        answer(c, badRequest);
    } else if (request.method == RequestMethod::Other) {
        static const auto notImplemented = errorReply("501 Not Implemented");
        answer(c, notImplemented);
    } else if (request.method == RequestMethod::Head) {
        // Same headers as a streaming reply but no body; no counter changes.
        answer(c, streamReply());
        return;
    } else {
        // Counting and admitting lock separately, but only this thread admits clients, so the
        // limit cannot be passed in between.
        if (static_cast<long long>(clientCount()) < maxClients_) {
            startStreaming(c);
            return;
        }
        static const auto busy = errorReply("503 Service Unavailable");
        answer(c, busy);
        std::lock_guard lock(mutex_);
        ++counts_.refused;
        return;
    }
    std::lock_guard lock(mutex_);
    ++counts_.rejected;
}

void CastServer::readFrom(Connection& c, std::vector<std::uint8_t>& scratch)
{
    const ssize_t n = ::recv(c.socket.fd(), scratch.data(), scratch.size(), MSG_DONTWAIT);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            closeConnection(c);
        return;
    }
    if (n == 0) {
        // Stops serve from polling for input, which would report the end of data again and again
        // while an answer is still going out.
        c.peerShut = true;
        // A streaming client that hangs up is gone; an answered one is done.
        if (c.phase != Connection::Phase::Answering)
            closeConnection(c);
        return;
    }
    // Later input is still received and thrown away; left in the socket it would keep POLLIN set.
    if (c.phase != Connection::Phase::Head)
        return;  // anything after the head is not read
    const HeadState state = c.head.feed(std::span(scratch.data(), static_cast<std::size_t>(n)));
    if (state == HeadState::Complete) {
        answerRequest(c);
    } else if (state == HeadState::TooLarge) {
        static const auto tooLarge = errorReply("400 Bad Request");
        answer(c, tooLarge);
        std::lock_guard lock(mutex_);
        ++counts_.rejected;
    }
}

void CastServer::sendQueued(Connection& c)
{
    while (!c.sending.empty()) {
        iovec vectors[kMaxVectors];
        int count = 0;
        // Only the first chunk can be partly written, so the offset applies to it alone.
        std::size_t offset = c.sentOfFront;
        for (auto it = c.sending.begin(); it != c.sending.end() && count < kMaxVectors; ++it, ++count) {
            vectors[count].iov_base = const_cast<std::uint8_t*>((*it)->data() + offset);
            vectors[count].iov_len = (*it)->size() - offset;
            offset = 0;
        }
        msghdr message{};
        message.msg_iov = vectors;
        message.msg_iovlen = static_cast<std::size_t>(count);
        const ssize_t n = ::sendmsg(c.socket.fd(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            // A full socket keeps its queue, and serve then asks for POLLOUT.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                closeConnection(c);
            return;
        }
        auto sent = static_cast<std::size_t>(n);
        c.outstanding.fetch_sub(sent, std::memory_order_relaxed);
        // Example: 100 of a 300-byte chunk are out, a 500-byte chunk follows, and 450 bytes go.
        // The first uses 200 and is popped; the other 250 become sentOfFront of the second.
        while (sent > 0) {
            const std::size_t left = c.sending.front()->size() - c.sentOfFront;
            if (sent < left) {
                c.sentOfFront += sent;
                break;
            }
            sent -= left;
            c.sending.pop_front();
            c.sentOfFront = 0;
        }
        // Chunks beyond the array were not offered yet, so it tries again even after a short
        // write; a full socket then ends the loop.
        if (count == kMaxVectors && static_cast<std::size_t>(n) > 0)
            continue;  // there may be more to write at once
        if (!c.sending.empty())
            return;  // the socket took less than offered: wait for room
    }
    if (c.phase == Connection::Phase::Answering) {
        // Shutting only the write side lets the peer read the whole answer and see its end.
        // Closing at once with input unread could reset the connection and lose the answer.
        c.socket.shutdownWrite();
        if (c.peerShut) {
            closeConnection(c);
        } else {
            c.phase = Connection::Phase::Lingering;
            c.deadline = Clock::now() + kLinger;
        }
    }
}

// Only marks the connection, because callers still use the reference; serve removes it at the end
// of the round. The lock guards cut, which writers set.
void CastServer::closeConnection(Connection& c)
{
    if (c.phase == Connection::Phase::Streaming) {
        std::lock_guard lock(mutex_);
        if (!c.cut)
            ++counts_.departed;
    }
    c.phase = Connection::Phase::Closed;
}

// Each round builds the poll list afresh: entry 0 is the wake descriptor, entry 1 the listener,
// and entry i + 2 connection i.
void CastServer::serve(std::stop_token stop)
{
    std::vector<pollfd> fds;
    std::vector<std::uint8_t> scratch(4096);
    Clock::time_point acceptPausedUntil{};
    while (!stop.stop_requested()) {
        const auto now = Clock::now();
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        const bool accepting = now >= acceptPausedUntil && pendingHeads() < options_.pendingLimit;
        // poll ignores a negative descriptor, which keeps entry 1 in place while accepting is off.
        // Polling the listener then would wake the loop for clients it will not take.
        fds.push_back({accepting ? listener_.fd() : -1, POLLIN, 0});
        auto nextDeadline = Clock::time_point::max();
        for (const auto& c : connections_) {
            short events = c->peerShut ? 0 : POLLIN;
            if (!c->sending.empty())
                events |= POLLOUT;
            fds.push_back({c->socket.fd(), events, 0});
            if (c->phase == Connection::Phase::Head || c->phase == Connection::Phase::Lingering)
                nextDeadline = std::min(nextDeadline, c->deadline);
        }
        if (now < acceptPausedUntil)
            nextDeadline = std::min(nextDeadline, acceptPausedUntil);
        int timeout = -1;
        if (nextDeadline != Clock::time_point::max()) {
            // Rounded up, so 0.4 ms waits 1 ms; rounding down to 0 would spin until the deadline.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextDeadline - now).count();
            timeout = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (stop.stop_requested())
            break;

        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &value, sizeof value);
        }
        // Must come after the read above. A writer that finds wakePending_ cleared writes a new
        // wake; reading after collect could swallow it and leave its packets waiting.
        collect();
        if ((fds[1].revents & POLLIN) && acceptConnections())
            acceptPausedUntil = Clock::now() + kAcceptPause;

        const auto after = Clock::now();
        // Connections accepted above were appended behind the polled ones, so the indexes still
        // match. Each step tests phase again because the one before may have closed the
        // connection.
        for (std::size_t i = 0; i < fds.size() - 2 && i < connections_.size(); ++i) {
            Connection& c = *connections_[i];
            const short revents = fds[i + 2].revents;
            if (c.phase != Connection::Phase::Closed && (revents & POLLIN))
                readFrom(c, scratch);
            if (c.phase != Connection::Phase::Closed && (revents & (POLLERR | POLLNVAL)))
                closeConnection(c);
            // With input still pending, readFrom goes first and meets the end of the data itself.
            if (c.phase != Connection::Phase::Closed && (revents & POLLHUP) && !(revents & POLLIN))
                closeConnection(c);
            // Answers queued just now go out at once.
            // (An ended stream with nothing left to send is shut here too.)
            if (c.phase != Connection::Phase::Closed &&
                (!c.sending.empty() || c.phase == Connection::Phase::Answering) &&
                ((revents & POLLOUT) || c.phase == Connection::Phase::Answering))
                sendQueued(c);
            // A head completed in this round has already left Head, so it is not timed out here.
            if ((c.phase == Connection::Phase::Head || c.phase == Connection::Phase::Lingering) &&
                after >= c.deadline) {
                if (c.phase == Connection::Phase::Head) {
                    std::lock_guard lock(mutex_);
                    ++counts_.rejected;
                }
                c.phase = Connection::Phase::Closed;
            }
        }
        // Connections accepted in this round have no poll entry yet; their
        // deadlines lie ahead. Streaming ones that got their first bytes are
        // written in the next round (POLLOUT).
        std::lock_guard lock(mutex_);
        // Removed only now, after the indexed loop, and under the lock because other threads walk
        // the list.
        std::erase_if(connections_, [](const auto& c) { return c->phase == Connection::Phase::Closed; });
    }
}

}  // namespace stream::cast
