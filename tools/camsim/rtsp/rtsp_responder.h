#pragma once

// The simulated camera's RTSP server for its stream "rtsp.mpg", on a
// loopback address, on a thread of its own; one connection at a time.
// Tests start it in-process on a free port.
//
// It answers as the camera does: "RTSP/1.0 <status> <reason>", the
// request's CSeq, and
//  - DESCRIBE: the SDP text with Content-Type and "Content-length";
//  - SETUP (of the stream, "<stream>/streamid=<n>" or "<stream>/"): binds
//    its RTP sender and answers Session and Transport with the client's
//    ports and its own server ports;
//  - PLAY: starts the RTP sender (rtp_sender.h) towards the connection's
//    peer address and the first client port of the SETUP;
//  - TEARDOWN: stops it; so does the end of the connection;
//  - OPTIONS: the methods it knows.
// Refusals: 400 without a request line or CSeq, or SETUP without a client
// port; 404 for another stream; 405 for another method; 454 for PLAY or
// TEARDOWN without the session's id; 455 for PLAY before SETUP; 505 for a
// version other than RTSP/1.0; 400 for a request longer than 8 KiB (the
// connection is then closed).
//
// Every request is logged as received. Scripted faults (refuse, stayMute)
// count requests of one method or of any.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/camsim/rtsp/rtp_sender.h"
#include "tools/camsim/rtsp/stream_format.h"

namespace camsim {

struct RtspResponderOptions {
    std::string bindAddress = "127.0.0.1";  // must lie in 127.0.0.0/8
    std::uint16_t port = 0;                 // 0: any free port
    std::string streamName = "rtsp.mpg";
    std::string sessionId = "12345678";
    // Parameters after the id in the Session header (";timeout=60").
    std::string sessionParameters;
    StreamFormat format;
    // When set, asked at every SETUP for the format (streamFormatOf() of a
    // simulator's camera state, for example).
    std::function<StreamFormat()> formatSource;
    std::uint16_t firstRtpSequence = 1;
    // Every reply carries 200 extra header lines and one of 5000 characters
    // between its status line and its CSeq, and the DESCRIBE description is
    // padded with attribute lines to 100,000 bytes.
    bool longReplies = false;
};

// Scripted answers: for `count` requests (kEvery: all) of `method` (empty:
// any method).
inline constexpr int kEvery = -1;

class RtspResponder {
public:
    using Options = RtspResponderOptions;

    explicit RtspResponder(Options options = {});
    ~RtspResponder();  // stops the stream and the thread
    RtspResponder(const RtspResponder&) = delete;
    RtspResponder& operator=(const RtspResponder&) = delete;

    // Listens and starts the thread; false (see lastError()) when the
    // address is not a loopback address or listening fails.
    bool start();
    void stop();
    bool running() const;
    std::uint16_t port() const;
    std::string address() const;
    std::string lastError() const;

    // Answers the next `count` requests of `method` with `status` alone
    // (status line and CSeq).
    void refuse(const std::string& method, int status, int count = 1);
    // Reads the next `count` requests of `method` and answers nothing.
    void stayMute(const std::string& method, int count = 1);
    void clearScript();

    // Every request since start() or clearLog(), as received.
    std::vector<std::string> requests() const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearLog();

    // The stream of the current session; the counts and GOVs stay those of
    // the last session once it has ended, until the next SETUP.
    bool streaming() const;
    Endpoint streamDestination() const;
    std::uint16_t serverRtpPort() const;
    std::uint64_t datagramsSent() const;
    std::vector<Bytes> sentGovs() const;
    bool waitForDatagrams(std::uint64_t count, std::chrono::milliseconds timeout) const;

    // Faults of the current session's stream (rtp_sender.h); false when no
    // stream runs.
    bool setStreamSilent(bool silent);
    bool switchStreamFormat(const StreamFormat& format);
    bool sendShortDatagrams(int count);
    bool sendFromForeignAddress(int count);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace camsim
