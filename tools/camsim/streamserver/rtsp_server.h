#pragma once
// The simulated stream server's RTSP side: one control connection at a time
// on a loopback address, on a thread of its own, speaking the stream-server
// dialect. Tests start it in-process on a free port; streamsim runs it.
//
// It answers:
//  - OPTIONS: 200 with the methods it knows;
//  - DESCRIBE: 200, Content-Type application/sdp and a description of one
//    stream "m=video 0 RTP/AVP 101" with MaxBitRate and MaxPktSize;
//  - SETUP: 200 with a decimal Session (the RTP port comes from the
//    Transport's "port=");
//  - GET_PARAMETER: 200 with "RecTrigger: <value>" and "HostName:<name>";
//  - PLAY, PAUSE, TEARDOWN: 200, and the media hooks (stream_server_media.h);
//  - SET_PARAMETER: 200 (the RespStatus it carries is kept).
// On command it sends its own SET_PARAMETER (RecTrigger), GET_PARAMETER and
// OPTIONS and records the client's answers.
//
// Every message the client sends is logged with its exact bytes; so is the
// whole byte stream of each connection.
//
// Faults, per method (or any, with an empty method), for `count` requests:
// refuse with a status, a wrong CSeq, silence, another content type, an
// audio media line, no MaxBitRate, closing the connection, a reply of 16385
// bytes, a header block with a bad Content-Length (or a first line of 5000
// characters) before the real reply, the reply split in two writes, the
// reply joined with a server request in one write, a head of bare LF lines,
// 200 extra header lines, a header line of 5000 characters.

#include "tools/camsim/streamserver/rtsp_server_wire.h"
#include "tools/camsim/streamserver/stream_server_media.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace camsim::streamserver {

enum class StepFaultKind {
    Refuse,            // answer `status` alone
    WrongCSeq,         // the reply carries CSeq + 1000
    Silence,           // no answer
    OtherContentType,  // DESCRIBE: text/plain
    AudioMedia,        // DESCRIBE: m=audio 0 RTP/AVP 0
    NoMaxBitRate,      // DESCRIBE: without MaxBitRate
    Close,             // close the connection instead of answering
    Oversize,          // a reply of 16385 bytes
    BadContentLength,  // a header block with "Content-Length: x" before the reply
    LongFirstLine,     // a header block with a 5000-character first line before the reply
    SplitReply,        // the reply in two writes, 100 ms apart
    JoinedReply,       // the reply and a server GET_PARAMETER in one write
    BareLineFeeds,     // the reply's head with LF alone ending its lines
    ManyHeaderLines,   // 200 extra header lines after the status line
    LongHeaderLine,    // a header line of 5000 characters after the status line
};

struct StepFault {
    std::string method;  // empty: any
    StepFaultKind kind = StepFaultKind::Refuse;
    int status = 0;      // Refuse
    int count = 1;       // -1: every request
};

struct RtspServerOptions {
    std::string bindAddress = "127.0.0.1";  // must lie in 127.0.0.0/8
    std::uint16_t port = 0;                 // 0: a free port
    std::uint32_t sessionId = 20240611;
    std::string hostName = "cam-01";
    int recTrigger = 0;
    int maxBitRate = 512000;
    int maxPktSize = 1450;
};

class RtspServer {
public:
    using Options = RtspServerOptions;

    explicit RtspServer(Options options = {}, StreamServerMedia* media = nullptr);
    ~RtspServer();
    RtspServer(const RtspServer&) = delete;
    RtspServer& operator=(const RtspServer&) = delete;

    // Listens and starts the thread; false (lastError()) when the address is
    // not a loopback address or listening fails.
    bool start();
    void stop();
    std::uint16_t port() const;
    std::string lastError() const;

    void addFault(StepFault fault);
    void clearFaults();

    // The client's requests, in order, since start() or clearLog().
    std::vector<WireMessage> requests() const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // The client's replies to the server's own requests.
    std::vector<WireMessage> answers() const;
    bool waitForAnswers(std::size_t count, std::chrono::milliseconds timeout) const;
    // Every byte received on each connection, one entry per connection.
    std::vector<std::string> connectionBytes() const;
    void clearLog();

    bool clientConnected() const;
    std::size_t connectionsAccepted() const;
    bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
    // Closes the current control connection.
    void closeConnection();

    // The server's own requests; false without a connection.
    bool sendRecTrigger(int value);
    bool sendGetParameter(const std::string& body);
    bool sendSetParameter(const std::string& body);
    bool sendOptions();
    // Any bytes, as they are.
    bool sendRaw(const std::string& bytes);

    // The last RespStatus the client sent.
    std::optional<int> lastRespStatus() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace camsim::streamserver
