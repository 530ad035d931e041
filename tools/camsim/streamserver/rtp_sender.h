#pragma once

// The simulated stream server's RTP sender: from PLAY to PAUSE or TEARDOWN
// it sends the stream bytes in order as RTP datagrams (version 2, payload
// type 101, no contributing sources, at most 2048 bytes with the 12-byte
// header) from the server's address to the client's address and the port
// the client named in SETUP, numbered from a chosen first sequence number.
// It can end the stream with an end-of-stream datagram: the extension bit
// set, an extension of one 32-bit word whose bit 0 is set, no payload.
//
// The RTSP side calls start() on PLAY, pause() on PAUSE (resume() on the
// next PLAY continues where the stream stood) and stop() on TEARDOWN.
//
// Faults, for the receiving side's tests, follow a plan given to start():
// each acts at the datagram with the given index (counted over the stream's
// datagrams from 0). Its own wire code: it shares nothing with the client.

#include "tools/camsim/streamserver/rtp_sender_source.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace camsim::streamserver {

inline constexpr std::size_t kStreamRtpHeaderLength = 12;
inline constexpr std::size_t kStreamRtpMaxDatagram = 2048;
inline constexpr std::uint8_t kStreamRtpPayloadType = 101;
// The other sender of the foreign-address fault.
inline constexpr std::uint32_t kForeignSenderAddress = 0x7F000002;  // 127.0.0.2

enum class RtpFaultKind {
    Drop,              // `count` datagrams from `at` are made (numbers and bytes used up) but not sent
    Late,              // datagram `at` goes out after the `count` datagrams that follow it
    WrongPayloadType,  // before datagram `at`: one of payload type 96
    WithCsrc,          // before datagram `at`: one that lists a contributing source
    Oversize,          // before datagram `at`: one of 2049 bytes
    Undersize,         // before datagram `at`: one of 8 bytes
    ExtensionPastEnd,  // before datagram `at`: an extension longer than the datagram
    Silence,           // nothing for `duration` before datagram `at`
    Burst,             // `count` datagrams from `at` without any pause between them
    Foreign,           // before datagram `at`: `count` datagrams of payload type 96 from 127.0.0.2
    Junk,              // before datagram `at`: 200 bytes that are no RTP datagram
};

struct RtpFault {
    std::uint64_t at = 0;
    RtpFaultKind kind = RtpFaultKind::Drop;
    int count = 1;
    std::chrono::milliseconds duration{0};
};

struct RtpFaultPlan {
    std::vector<RtpFault> faults;
    bool nothingAfterPlay = false;  // start() sends nothing at all
};

struct RtpSendSetup {
    std::uint32_t serverAddress = 0x7F000001;  // host byte order; must lie in 127.0.0.0/8
    std::uint16_t serverPort = 0;               // 0: any free port
    std::uint32_t clientAddress = 0x7F000001;
    std::uint16_t clientPort = 0;
    std::uint16_t firstSequence = 1;
    std::uint32_t ssrc = 0x53494D31;
    std::size_t payloadLimit = 1400;  // bytes asked of the source per datagram (at most 2036)
    std::chrono::microseconds interval{500};  // between datagrams
    bool endOfStreamWhenDry = true;           // the end-of-stream datagram after the last bytes
    RtpFaultPlan plan;
};

class StreamRtpSender {
public:
    StreamRtpSender() = default;
    ~StreamRtpSender();
    StreamRtpSender(const StreamRtpSender&) = delete;
    StreamRtpSender& operator=(const StreamRtpSender&) = delete;

    // Starts sending `source` as `setup` says; a stream under way is stopped
    // first. False when an address is not on loopback, the client port is
    // 0, or the socket cannot be made.
    bool start(const RtpSendSetup& setup, std::unique_ptr<RtpByteSource> source);
    // Holds the stream where it stands; resume() goes on from there.
    void pause();
    void resume();
    // Ends the stream and its thread.
    void stop();
    // Sends the end-of-stream datagram now (with the next number); false
    // when not started or the send failed.
    bool sendEndOfStream();

    bool running() const;
    bool paused() const;
    // The port the datagrams leave from (0 before start()).
    std::uint16_t localPort() const;

    // Datagrams of the stream sent from the server's address (faulty ones,
    // foreign ones and the end-of-stream datagram not counted), and their
    // payload bytes.
    std::uint64_t datagramsSent() const;
    std::uint64_t payloadBytesSent() const;
    std::uint16_t nextSequence() const;
    // True once the source has run dry (and the end-of-stream datagram,
    // when asked for, went out).
    bool finished() const;
    bool waitForDatagrams(std::uint64_t count, std::chrono::milliseconds timeout) const;
    bool waitFinished(std::chrono::milliseconds timeout) const;

private:
    struct Datagram {
        std::vector<std::uint8_t> bytes;
        std::size_t payload = 0;
    };

    void run(std::stop_token stop);
    // Waits while paused and for `until`; false when stopped meanwhile.
    bool waitTurn(std::stop_token stop, std::chrono::steady_clock::time_point until);
    Datagram makeDatagram(std::uint16_t sequence, std::span<const std::uint8_t> payload, std::uint8_t type) const;
    bool sendFrom(int fd, const std::vector<std::uint8_t>& bytes) const;
    void injectFault(const RtpFault& fault);

    RtpSendSetup setup_;
    std::unique_ptr<RtpByteSource> source_;
    int fd_ = -1;
    int foreignFd_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    bool paused_ = false;
    bool finished_ = false;
    std::uint16_t sequence_ = 0;
    std::uint64_t sent_ = 0;
    std::uint64_t payloadBytes_ = 0;
    std::jthread thread_;
};

}  // namespace camsim::streamserver
