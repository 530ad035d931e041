#pragma once
// What the stream link shares with the threads it owns (the RTSP engine, the
// UDP receiver and the RTP receiver): the eight link events and the window
// the notices go to. The two socket slots (SocketSlots) are the engine's
// type, rtsp_comm_link.h.

#include "platform/window/message_target.h"
#include "stream/rtsp/auto_reset_event.h"
#include "stream/rtsp/rtsp_comm_link.h"

#include <array>
#include <atomic>

namespace stream::rtsp {

struct LinkEvents {
    AutoResetEvent receiveStart;      // engine before PLAY: the UDP receiver begins
    AutoResetEvent storeStart;        // RtpReceiver::Start: the RTP receiver begins
    AutoResetEvent receiverStop;      // engine after an accepted PAUSE, or a lost connection
    AutoResetEvent receptionOver;     // the UDP receiver left its receiving state
    AutoResetEvent dataEnded;         // the UDP receiver saw the end-of-stream mark
    AutoResetEvent dataTimeout;       // the UDP receiver saw silence or a bad datagram
    AutoResetEvent receiverFinished;  // the RTP receiver drained the ring and closed the store
    AutoResetEvent firstData;         // the first datagram, or 20 s without one
};

// Notices of the road, posted as wParam of the notify message (lParam 0).
enum LinkNotice : int {
    kNoticeCaptureStart = 1,
    kNoticeCaptureStop = 2,
    kNoticeConnectionClosed = 3,
    kNoticeReceiveError = 4,
    kNoticeEndOfStream = 7,
    kNoticeDataStopped = 8,
};

// The window and message the notices go to; set by the link's Open, read by
// any thread.
class LinkNotify {
public:
    void set(platform::TargetId window, unsigned message)
    {
        message_.store(message);
        window_.store(window);
    }
    platform::TargetId window() const { return window_.load(); }
    unsigned message() const { return message_.load(); }
    // Posts a notice when a window is set and still exists.
    void post(int notice) const
    {
        const platform::TargetId window = window_.load();
        if (window != 0)
            platform::MessageTarget::post(window, message_.load(), static_cast<platform::WParam>(notice), 0);
    }

private:
    std::atomic<platform::TargetId> window_{0};
    std::atomic<unsigned> message_{0};
};

}  // namespace stream::rtsp
