#pragma once
// What the receiver tests share: a window that collects the notices of the
// road, a loopback UDP socket standing in for the engine's RTP socket, and
// the UDP receiver on it with a clock the test moves.

#include "platform/window/message_target.h"
#include "stream/rtsp/deadline_timer.h"
#include "stream/rtsp/packet_ring.h"
#include "stream/rtsp/rtsp_stream_link_events.h"
#include "stream/rtsp/udp_receiver.h"
#include "loopback_sockets.h"
#include "test_support.h"
#include "tools/camsim/streamserver/rtp_sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rtsptest {

using namespace std::chrono_literals;

// Collects the notices posted to it (wParam of its message).
class NoticeLog {
public:
    static constexpr unsigned kMessage = platform::kWmApp + 1;

    NoticeLog()
    {
        target_.setHandler(kMessage, [this](platform::WParam w, platform::LParam) {
            notices_.push_back(static_cast<int>(w));
            return platform::LParam{0};
        });
    }
    platform::TargetId id() const { return target_.id(); }
    bool waitFor(int notice, std::chrono::milliseconds timeout = 5000ms)
    {
        return kdtest::waitFor([&] { return has(notice); }, timeout);
    }
    bool has(int notice) const { return std::find(notices_.begin(), notices_.end(), notice) != notices_.end(); }
    // Lets queued notices arrive, then gives all of them.
    std::vector<int> settle(std::chrono::milliseconds quiet = 50ms)
    {
        kdtest::pumpEvents(quiet);
        return notices_;
    }

private:
    platform::MessageTarget target_;
    std::vector<int> notices_;
};

// The UDP receiver alone, on its own socket, with a packet ring that nobody
// drains unless the test does.
struct UdpHarness {
    stream::rtsp::LinkEvents events;
    stream::rtsp::SocketSlots sockets{-1, -1};
    stream::rtsp::LinkNotify notify;
    stream::rtsp::PacketRing ring;
    stream::rtsp::ManualClock clock;
    NoticeLog log;
    int rtpFd = loopbackUdpSocket();
    std::unique_ptr<stream::rtsp::UdpReceiver> udp;

    UdpHarness()
    {
        sockets[stream::rtsp::kRtpSocketSlot].store(rtpFd);
        notify.set(log.id(), NoticeLog::kMessage);
        udp = std::make_unique<stream::rtsp::UdpReceiver>(ring, sockets, events, notify, clock);
        udp->setServerAddress(kLoopback);
        udp->Start();
    }
    ~UdpHarness()
    {
        udp.reset();
        ::close(rtpFd);
    }
    std::uint16_t port() const { return localPortOf(rtpFd); }

    // What the engine does before PLAY; returns once the receiver armed.
    bool beginReception()
    {
        events.receiveStart.set();
        return kdtest::waitFor([&] { return udp->state() == stream::rtsp::UdpReceiver::kReceiving; });
    }
    bool waitTaken(std::uint64_t count, std::chrono::milliseconds timeout = 5000ms)
    {
        return kdtest::waitFor([&] { return udp->datagramsTaken() >= count; }, timeout);
    }
    bool waitWaiting(std::chrono::milliseconds timeout = 5000ms)
    {
        return kdtest::waitFor([&] { return udp->isWaiting(); }, timeout);
    }
};

// The simulated server's stream setup aimed at `port` on 127.0.0.1.
inline camsim::streamserver::RtpSendSetup sendTo(std::uint16_t port, std::uint16_t firstSequence = 1)
{
    camsim::streamserver::RtpSendSetup setup;
    setup.clientPort = port;
    setup.firstSequence = firstSequence;
    setup.interval = 200us;
    return setup;
}

// The entries of a folder, without the dot entries: the threads in
// /proc/self/task, the open descriptors in /proc/self/fd.
inline std::size_t entriesIn(const char* folder)
{
    std::size_t count = 0;
    if (DIR* d = ::opendir(folder)) {
        while (const dirent* e = ::readdir(d))
            count += e->d_name[0] != '.';
        ::closedir(d);
    }
    return count;
}

}  // namespace rtsptest
