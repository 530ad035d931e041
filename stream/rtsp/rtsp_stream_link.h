#pragma once
// The stream link of the stream-server road: it owns the RTSP client engine,
// the UDP receiver, the RTP receiver, the packet ring between them, the two
// socket slots and the eight link events that tie the three threads
// together. The stream session calls its operations on the control's window
// thread; each leaves a three-digit result code (LastError).
//
// One reception: StartReceive opens the stream store (empty), empties the
// packet ring, drops what an earlier reception left in the socket and has
// the engine send PLAY; the engine's receive-start releases the UDP
// receiver, whose first datagram releases StartReceive (300). A reception
// thus never begins with another's bytes. The session reads the store while
// the RTP receiver fills it. The reception ends on StopReceive (PAUSE), the
// end-of-stream mark, 10 s of silence or a bad datagram; both receivers then
// wait for the next one.

#include "stream/rtsp/packet_ring.h"
#include "stream/rtsp/rtp_receiver.h"
#include "stream/rtsp/rtsp_stream_link_engine.h"
#include "stream/rtsp/rtsp_stream_link_events.h"
#include "stream/rtsp/stream_store.h"
#include "stream/rtsp/udp_receiver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace stream::rtsp {

// Result codes of the link.
enum LinkResult : int {
    kLinkConnected = 100,
    kLinkConnectFailed = 101,      // a socket error other than a reset
    kLinkConnectionReset = 102,
    kLinkAlreadyConnected = 103,
    kLinkEqualPorts = 106,         // also the engine's code when the RTP socket failed
    kLinkCloseNotConnected = 202,
    kLinkCloseReceiving = 203,
    kLinkReceiving = 300,
    kLinkNoData = 302,
    kLinkNoStore = 303,
    kLinkStartNotConnected = 305,
    kLinkAlreadyReceiving = 306,
    kLinkStopped = 400,
    kLinkStopNotConnected = 405,
    kLinkNotReceiving = 406,
    kLinkReplyRefused = 500,
    kLinkReplyNotConnected = 501,
};

class RtspStreamLink {
public:
    static constexpr std::chrono::milliseconds kFirstDataWait{25000};

    // Makes the events, the ring, the engine (through the factory) and both
    // receivers, and starts their threads: engine, UDP receiver, RTP
    // receiver. The UDP receiver's deadlines read `clock`.
    explicit RtspStreamLink(const StreamLinkEngineFactory& makeEngine,
                            const MonotonicClock& clock = MonotonicClock::steady());
    // Stops the engine and both receivers, then closes the sockets still in
    // the slots.
    ~RtspStreamLink();
    RtspStreamLink(const RtspStreamLink&) = delete;
    RtspStreamLink& operator=(const RtspStreamLink&) = delete;

    bool Open(const std::string& serverAddress, platform::TargetId notifyWindow, unsigned notifyMessage,
              int serverPort, std::uint16_t localRtspPort, std::uint16_t localRtpPort, std::span<char> hostName);
    bool Close();
    bool StartReceive();
    bool StopReceive();
    bool SendCaptureTriggerReply(int returnCode);
    // Marks set among the last 100 sequence positions (percent); the total
    // lost since the reception began goes to totalLost.
    int GetLossRate(std::uint32_t& totalLost) const;
    int LastError() const { return result_.load(); }

    // The store the session reads the ASF bytes from.
    StreamStore& streamStore() { return rtp_->store(); }

    // For tests and diagnostics.
    EngineSession engineState() const { return engine_->sessionState(); }
    const UdpReceiver& udpReceiver() const { return *udp_; }
    const RtpReceiver& rtpReceiver() const { return *rtp_; }
    const PacketRing& packetRing() const { return *ring_; }
    const SocketSlots& socketSlots() const { return slots_; }
    std::uint32_t serverAddress() const { return udp_->serverAddress(); }

private:
    // The address the stream's datagrams must come from: the peer of the
    // RTSP connection, else the server address resolved.
    std::uint32_t resolveServer() const;
    void setResult(int code) { result_.store(code); }

    LinkEvents events_;
    SocketSlots slots_{-1, -1};
    LinkNotify notify_;
    std::unique_ptr<PacketRing> ring_;
    std::unique_ptr<StreamLinkEngine> engine_;
    std::unique_ptr<UdpReceiver> udp_;
    std::unique_ptr<RtpReceiver> rtp_;

    std::string serverAddressText_;
    int serverPort_ = 0;
    std::atomic<int> result_{0};
};

}  // namespace stream::rtsp
