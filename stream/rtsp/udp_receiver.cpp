/*
 * Runs one reception after another on the worker thread, with Tick() as the state machine. While
 * receiving, readStep() moves one datagram at a time from the socket to the ring; with nothing to
 * take, it turns to idleChecks(), which looks at the stop request and the deadline. A reception
 * ends in idleChecks() or endReception(), and both signal the link events before they set the
 * state back to waiting.
 */
#include "stream/rtsp/udp_receiver.h"

#include "stream/rtsp/rtp_datagram.h"

#include <cerrno>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace stream::rtsp {

namespace {

constexpr std::size_t kReceiveBufferSize = 16384;
constexpr int kReadWaitMs = 10;
constexpr int kIdleTickMs = 5;

}  // namespace

UdpReceiver::UdpReceiver(PacketRing& ring, SocketSlots& socketSlots, LinkEvents& events, const LinkNotify& notify,
                         const MonotonicClock& clock)
    : ring_(ring),
      slots_(socketSlots),
      events_(events),
      notify_(notify),
      deadline_(clock),
      buffer_(new std::uint8_t[kReceiveBufferSize])
{
}

UdpReceiver::~UdpReceiver()
{
    // Wakes a thread that waits for receive-start; it must be joined before the members go, since
    // Tick() uses them.
    events_.receiveStart.set();
    Stop();
}

void UdpReceiver::Tick()
{
    switch (state_.load()) {
    case kArming:
        // A stop meant for an earlier reception must not end this one.
        events_.receiverStop.reset();
        noDataMark_.store(0);
        dataSeen_ = false;
        stopAsked_ = false;
        deadline_.Arm(kFirstDataTenths);
        state_.store(kReceiving);
        break;
    case kReceiving:
        // A reception that ended in this tick reads nothing more: datagrams
        // after its end belong to no reception.
        for (int i = 0; i < kReadsPerTick && state_.load() == kReceiving && !stopRequested(); ++i) {
            if (!readStep())
                break;
        }
        break;
    default:
        waiting_.store(true);
        if (events_.receiveStart.wait(stopToken()))
            state_.store(kArming);
        waiting_.store(false);
        break;
    }
}

bool UdpReceiver::idleChecks()
{
    if (events_.receiverStop.tryWait()) {
        stopAsked_ = true;
        deadline_.Arm(kStopTenths);
    }
    if (!deadline_.Expired())
        return true;
    events_.receptionOver.set();
    if (stopAsked_) {
        // The stop the engine asked for: nothing more to report.
    } else if (dataSeen_) {
        events_.dataTimeout.set();
        notify_.post(kNoticeDataStopped);
    } else {
        dataSeen_ = true;
        // The mark is stored before first-data is signalled, so a thread woken by that event finds
        // 302 already there. No notice is posted in this case.
        noDataMark_.store(kNoDataMark);
        events_.firstData.set();
        events_.dataTimeout.set();
    }
    state_.store(kWaiting);
    return false;
}

void UdpReceiver::endReception(int outcome)
{
    events_.receptionOver.set();
    if (outcome == kDatagramEndOfStream) {
        events_.dataEnded.set();
        notify_.post(kNoticeEndOfStream);
    } else {
        // Stored before the event and the notice, so that whoever reacts to them can read this
        // outcome.
        lastFailure_.store(outcome);
        events_.dataTimeout.set();
        notify_.post(kNoticeReceiveError);
    }
    state_.store(kWaiting);
}

void UdpReceiver::discardQueued()
{
    const int fd = slots_[kRtpSocketSlot].load();
    if (fd < 0)
        return;
    std::uint8_t scrap[1];
    for (;;) {
        // One byte is enough, because each read takes a whole datagram off the queue. An empty
        // datagram returns 0 and is counted too; EAGAIN on an empty queue ends the loop.
        if (::recv(fd, scrap, sizeof scrap, MSG_TRUNC | MSG_DONTWAIT) >= 0)
            stale_.fetch_add(1);
        else if (errno != EINTR)
            return;
    }
}

bool UdpReceiver::readStep()
{
    // The idle pace is set first and a taken datagram changes it to 0 further down, so the last
    // read of a tick decides the pause after it.
    setTickIntervalMs(kIdleTickMs);
    const int fd = slots_[kRtpSocketSlot].load();
    pollfd wanted{fd, POLLIN, 0};
    // poll() ignores a negative descriptor, so with no socket in the slot this is a plain 10 ms
    // wait and the deadline is still checked.
    const int ready = ::poll(&wanted, 1, kReadWaitMs);
    if (ready <= 0 || fd < 0) {
        idleChecks();
        return false;
    }

    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC returns the datagram's real length even when it exceeds the space given, so the
    // size test below can tell an oversized one, which then counts as a failed read.
    const ssize_t got = ::recvfrom(fd, buffer_.get(), kMaxStreamDatagram, MSG_TRUNC | MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        idleChecks();
        return false;
    }
    const std::uint32_t server = serverAddress_.load();
    if (got >= 0 && server != 0 && (from.sin_family != AF_INET || ntohl(from.sin_addr.s_addr) != server)) {
        // The deadline is not armed again here, so foreign traffic cannot hide the server's
        // silence.
        foreign_.fetch_add(1);
        return idleChecks();
    }

    int outcome = kDatagramReadFailed;
    if (got >= 0 && static_cast<std::size_t>(got) <= kMaxStreamDatagram) {
        const std::span<const std::uint8_t> datagram(buffer_.get(), static_cast<std::size_t>(got));
        outcome = checkDatagram(datagram);
        if (outcome >= 0 && !ring_.Put(datagram))
            outcome = kDatagramRingFull;
    }
    if (outcome < 0 || outcome == kDatagramEndOfStream) {
        if (outcome == kDatagramEndOfStream)
            taken_.fetch_add(1);
        endReception(outcome);
        return true;
    }
    taken_.fetch_add(1);
    setTickIntervalMs(0);
    if (!dataSeen_) {
        dataSeen_ = true;
        events_.firstData.set();
    }
    deadline_.Arm(kSilenceTenths);
    return true;
}

}  // namespace stream::rtsp
