#pragma once

// The simulated camera's RTP sender: one whole GOV (gov_encoder.h) per
// datagram behind a 12-byte RTP header that begins 80 E2 (version 2, marker
// bit set, payload type 98), with a sequence number that goes up by one per
// datagram and a 90 kHz time stamp of the GOV's first picture. GOVs leave
// at the stream's own pace: one when its last picture has been filmed.
//
// bind() takes the socket (its port is the server port SETUP names),
// start() sends to a destination on a thread of its own, stop() ends that
// thread. A GOV too long for one datagram is not sent (and counted).
//
// Faults, for the receiving side's tests, take effect from the next GOV:
// silence (GOVs are made on time but not sent), a switch to another format
// mid-stream, datagrams cut short after 20 bytes of their GOV, and
// datagrams sent from another loopback address (127.0.0.2).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/camsim/rtsp/gov_encoder.h"
#include "tools/camsim/rtsp/stream_format.h"
#include "tools/camsim/udp_socket.h"

namespace camsim {

inline constexpr std::size_t kRtpHeaderLength = 12;
inline constexpr std::uint8_t kRtpPayloadType = 98;
// The longest UDP payload over IPv4.
inline constexpr std::size_t kMaxDatagram = 65507;

struct RtpSenderOptions {
    std::string bindAddress = "127.0.0.1";  // must lie in 127.0.0.0/8
    StreamFormat format;
    std::uint16_t firstSequence = 1;
    std::uint32_t ssrc = 0x4B444D35;
    // How many of the first GOVs sent are kept for sentGovs().
    std::size_t keptGovs = 64;
};

class RtpSender {
public:
    explicit RtpSender(RtpSenderOptions options = {});
    ~RtpSender();
    RtpSender(const RtpSender&) = delete;
    RtpSender& operator=(const RtpSender&) = delete;

    // Binds the socket to the bind address on a free port; false (see
    // lastError()) when the address is not a loopback address or binding
    // fails. Binding again keeps the socket.
    bool bind();
    std::uint16_t localPort() const;

    // Sends the stream to `to` (a loopback address) until stop(); a running
    // stream is stopped first. The stream starts again at frame 0. False
    // when not bound, the destination is not on loopback, or the encoder
    // cannot be opened.
    bool start(Endpoint to);
    void stop();
    bool running() const;

    // Faults (see above). Counts are numbers of datagrams.
    void setSilent(bool silent);
    void switchFormat(const StreamFormat& format);
    void sendShortDatagrams(int count);
    void sendFromForeignAddress(int count);

    // Whole GOVs sent from the bound socket (faulty datagrams not counted).
    std::uint64_t datagramsSent() const;
    std::uint64_t oversizeGovs() const;
    // The first keptGovs GOVs sent since start(), in order, without their
    // RTP header.
    std::vector<Bytes> sentGovs() const;
    bool waitForDatagrams(std::uint64_t count, std::chrono::milliseconds timeout) const;
    std::string lastError() const;

private:
    void run(std::stop_token stop, Endpoint to);

    const RtpSenderOptions options_;
    UdpSocket socket_;

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::uint64_t sent_ = 0;
    std::uint64_t oversize_ = 0;
    std::vector<Bytes> kept_;
    bool silent_ = false;
    std::optional<StreamFormat> switchTo_;
    int shortDatagrams_ = 0;
    int foreignDatagrams_ = 0;
    std::string error_;
    std::jthread thread_;
};

}  // namespace camsim
