#pragma once
// What the engine sees of the stream link that owns it: the two shared
// socket slots and the link events it signals, polls and waits on. The link
// implements RtspLinkSignals over its own events.

#include <array>
#include <atomic>
#include <chrono>
#include <stop_token>

namespace stream::rtsp {

// Slot 0 the RTSP socket, slot 1 the RTP socket; -1 when empty. The engine
// writes them (and empties a slot before it closes that socket); the UDP
// receiver reads slot 1. An engine that is destroyed leaves the sockets in
// the slots to their owner, which closes them once its threads are gone.
using SocketSlots = std::array<std::atomic<int>, 2>;
inline constexpr int kRtspSocketSlot = 0;
inline constexpr int kRtpSocketSlot = 1;

class RtspLinkSignals {
public:
    virtual ~RtspLinkSignals() = default;
    // receive-start: released before PLAY goes out.
    virtual void signalReceiveStart() = 0;
    // receiver-stop: after an accepted PAUSE, or when the connection is lost
    // while playing.
    virtual void signalReceiverStop() = 0;
    // data-ended and data-timeout, polled without waiting (taking them).
    virtual bool takeDataEnded() = 0;
    virtual bool takeDataTimeout() = 0;
    // receiver-finished: true when it came within the time-out; also ends,
    // false, when a stop is requested.
    virtual bool waitReceiverFinished(std::chrono::milliseconds timeout, const std::stop_token& stop) = 0;
};

}  // namespace stream::rtsp
