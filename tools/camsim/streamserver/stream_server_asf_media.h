#pragma once
// The simulated stream server's media side with the real ASF stream: each
// PLAY makes a new stream (writeStream, so its times start at the preroll)
// and starts the RTP sender on it towards the client's RTP port; PAUSE
// holds the sender; TEARDOWN stops it. The packets go out at the stream's
// own rate: each data packet when its send time has come (the header at
// once), `speed` times real time.

#include "tools/camsim/streamserver/asf_stream_writer.h"
#include "tools/camsim/streamserver/rtp_sender.h"
#include "tools/camsim/streamserver/stream_server_media.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace camsim::streamserver {

struct AsfMediaOptions {
    asf::StreamOptions stream;
    double speed = 1.0;
    RtpSendSetup send;  // the client's address and port come from SETUP/PLAY
    // Faults of the first PLAY's stream only (added to send.plan's), so
    // that a client's reconnect gets a clean stream.
    std::vector<RtpFault> firstPlayFaults;
    // The first `silentPlays` PLAYs are answered, and nothing is sent.
    int silentPlays = 0;
    // The sender goes on this long after a PAUSE (a server's data still on
    // their way): 0 holds it at once.
    std::chrono::milliseconds pauseLag{0};
};

class StreamServerAsfMedia final : public StreamServerMedia {
public:
    explicit StreamServerAsfMedia(AsfMediaOptions options);
    ~StreamServerAsfMedia() override;

    void onPlay(const std::string& clientAddress, std::uint16_t clientRtpPort, std::uint32_t session) override;
    void onPause(std::uint32_t session) override;
    void onTeardown(std::uint32_t session) override;

    // Streams made so far (one per PLAY), the sender's counts, the last
    // error of making a stream.
    int streamsMade() const;
    const StreamRtpSender& sender() const { return sender_; }
    std::string lastError() const;

private:
    void stopSending();
    void stopPauseTimer();

    const AsfMediaOptions options_;
    mutable std::mutex mutex_;
    StreamRtpSender sender_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    int streams_ = 0;
    std::string error_;
    std::jthread pauseTimer_;  // holds the sender once the pause lag is over
};

}  // namespace camsim::streamserver
