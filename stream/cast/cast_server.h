#pragma once
// The HTTP server that passes a received stream on to viewers (the cast).
//
// A listener on one port and a thread of its own, independent of the GUI
// thread. To a GET on any path a client gets "HTTP/1.0 200 OK" with
// "Content-Type: video/x-ms-asf" and no length, then the stream's header
// bytes and the stream's packets as the caller writes them. A client that
// comes late starts at a packet that opens a video key frame: the packets
// since the latest such packet are kept and handed to every newcomer first.
// At most the maximum number of clients is served; one more is answered 503
// and closed.
//
// writePacket runs on the streaming threads (under the session's lock) and
// never waits on a socket: it puts a shared reference to the packet into
// every client's queue and wakes the server thread, which writes to the
// sockets without blocking. Each client's queue is bounded; a client whose
// queue runs full (it reads too slowly, or not at all) is dropped, and the
// others go on. The wake-up is this object's own, so two servers never wake
// each other.
//
// Request heads are read with a size bound and a time bound; a head that
// breaks either is answered 400 and the connection is closed.

#include "platform/net/endpoint.h"
#include "platform/net/tcp_listener.h"

#include "stream/cast/request_head.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace stream::cast {

// The loader's result for a cast that could not be requested (its port is
// taken, or the listener cannot be made).
inline constexpr int kCastRequestFailed = 233;

struct CastServerOptions {
    // Where to listen: every address, as viewers come from the network.
    std::uint32_t address = platform::net::kAny;
    // A few seconds of stream per client (about four at 2 Mbit/s); the
    // packets kept for newcomers are bounded by it as well.
    std::size_t clientQueueBytes = 1024 * 1024;
    // Bounds of a request head: its time from the connection on, its size.
    std::chrono::milliseconds headTimeout{10000};
    std::size_t headLimit = kRequestHeadLimit;
    // Connections still sending their head; more wait in the listen queue.
    std::size_t pendingLimit = 16;
    // SO_SNDBUF of client sockets; 0 keeps the system's.
    int socketSendBuffer = 0;
};

struct CastServerCounts {
    std::uint64_t served = 0;    // GETs answered 200 and streamed to
    std::uint64_t refused = 0;   // GETs answered 503: the maximum was reached
    std::uint64_t dropped = 0;   // clients cut off because their queue ran full
    std::uint64_t rejected = 0;  // bad, oversized or late heads and other methods
    std::uint64_t departed = 0;  // streaming clients that hung up
    std::uint64_t ended = 0;     // streaming clients closed because the stream ended
};

class CastServer {
public:
    explicit CastServer(CastServerOptions options = {});
    ~CastServer();
    CastServer(const CastServer&) = delete;
    CastServer& operator=(const CastServer&) = delete;

    // Listens on `port` (0: a free port the system picks) and starts
    // serving at most maxClients clients at once. 0 on success; else
    // kCastRequestFailed, with nothing left open, so that a later open (on
    // another port, or port 0) starts afresh. An open server is closed
    // first.
    int open(std::uint16_t port, int maxClients);
    // Stops the thread and closes the listener and every client; forgets
    // the header and the kept packets.
    void close();
    bool isOpen() const;
    // The port actually listened on; 0 when closed.
    std::uint16_t port() const { return port_; }

    // The stream's header, sent to every client before the packets. Clients
    // that connected before it wait for it; clients already streaming a
    // former header are closed (their stream would change midway).
    void setHeader(std::span<const std::uint8_t> header);
    // One whole packet for every client. opensKeyFrame: the packet begins a
    // video key frame, where a newcomer may start.
    void writePacket(std::span<const std::uint8_t> packet, bool opensKeyFrame);
    // The stream has ended: every client gets what is queued for it and is
    // then closed; the header and the kept packets are forgotten, and the
    // server goes on listening (newcomers wait for the next header).
    void endStream();

    std::size_t clientCount() const;  // clients being streamed to
    std::size_t queuedBytes() const;  // written and not yet handed to the sockets
    CastServerCounts counts() const;

private:
    struct Connection;
    using Chunk = std::shared_ptr<const std::vector<std::uint8_t>>;

    void serve(std::stop_token stop);
    void wake();
    void collect();
    std::size_t pendingHeads() const;
    bool acceptConnections();  // true: out of descriptors or memory, pause
    void readFrom(Connection& c, std::vector<std::uint8_t>& scratch);
    void answerRequest(Connection& c);
    void answer(Connection& c, const Chunk& reply);
    void startStreaming(Connection& c);
    void sendQueued(Connection& c);
    void closeConnection(Connection& c);
    void keepInBacklog(const Chunk& packet, bool opensKeyFrame);

    const CastServerOptions options_;
    const int wakeFd_;
    platform::net::TcpListener listener_;
    std::uint16_t port_ = 0;
    int maxClients_ = 0;
    std::jthread thread_;

    mutable std::mutex mutex_;
    // Under mutex_: the list itself (only the server thread changes it),
    // each connection's shared part, and what follows.
    std::vector<std::unique_ptr<Connection>> connections_;
    Chunk header_;
    std::vector<Chunk> backlog_;  // from the latest key-frame packet on
    std::size_t backlogBytes_ = 0;
    bool backlogValid_ = false;  // false: no key frame seen yet, or the backlog outgrew a queue
    bool wakePending_ = false;
    bool running_ = false;
    CastServerCounts counts_;
};

}  // namespace stream::cast
