// Loopback RTP datagrams of the stream-server road into the stream store:
//  stream_receive/reference   a plain poll + recv loop takes the datagrams
//  stream_receive/store       the UDP receiver checks them into the packet
//                             ring, the RTP receiver counts losses and
//                             writes the payloads to the stream store, and
//                             a reader thread empties the store in 2800-byte
//                             reads as the session does
// Both take the same datagrams (1400-byte payloads, type 101, numbered in
// order) from the same sender, which keeps at most a window of datagrams in
// flight (not yet taken by the recv loop; not yet written to the store), so
// that neither the socket buffer nor the packet ring overflows. Time per round of 2000
// datagrams (items: datagrams); counters: the packet ring's and the store's
// high-water marks (datagrams, bytes) in the store case.

#include "bench/bench_support.h"
#include "stream/rtsp/packet_ring.h"
#include "stream/rtsp/rtp_receiver.h"
#include "stream/rtsp/rtsp_stream_link_events.h"
#include "stream/rtsp/udp_receiver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPayload = 1400;
constexpr int kDatagramsPerRound = 2000;
// Datagrams in flight at most: below the packet ring's 255, because the RTP
// receiver looks at the ring once every 5 ms tick when it found it empty.
constexpr std::uint64_t kWindow = 192;
constexpr std::uint32_t kLoopback = 0x7F000001;

int udpSocket(int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(kLoopback);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    return fd;
}

sockaddr_in addressOf(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return a;
}

// Sends datagrams numbered on from `sequence` to `to`, never more than the
// window ahead of what the receiving side has taken.
class Sender {
public:
    Sender() : fd_(udpSocket(0)), datagram_(12 + kPayload)
    {
        datagram_[0] = 0x80;
        datagram_[1] = 101;
        for (std::size_t i = 0; i < kPayload; ++i)
            datagram_[12 + i] = static_cast<std::uint8_t>(i * 7);
    }
    ~Sender() { ::close(fd_); }

    // False when the receiving side stalled for a second.
    bool send(const sockaddr_in& to, int count, const std::function<std::uint64_t()>& taken, std::uint64_t base)
    {
        for (int i = 0; i < count; ++i) {
            const auto stalled = Clock::now() + 1s;
            while (sent_ - base - taken() >= kWindow) {
                if (Clock::now() > stalled)
                    return false;
                std::this_thread::yield();
            }
            datagram_[2] = static_cast<std::uint8_t>(sequence_ >> 8);
            datagram_[3] = static_cast<std::uint8_t>(sequence_);
            ++sequence_;
            ::sendto(fd_, datagram_.data(), datagram_.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++sent_;
        }
        return true;
    }
    std::uint64_t sent() const { return sent_; }
    void sendEndMark(const sockaddr_in& to)
    {
        std::vector<std::uint8_t> end{0x90, 101, static_cast<std::uint8_t>(sequence_ >> 8),
                                      static_cast<std::uint8_t>(sequence_), 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 1, 0, 0, 0, 1};
        ::sendto(fd_, end.data(), end.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int fd_;
    std::vector<std::uint8_t> datagram_;
    std::uint16_t sequence_ = 0;
    std::uint64_t sent_ = 0;
};

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void BM_Reference(benchmark::State& state)
{
    const int fd = udpSocket(307200);
    const sockaddr_in to = addressOf(fd);
    std::atomic<std::uint64_t> taken{0};
    std::atomic<bool> stop{false};
    std::jthread receiver([&] {
        std::vector<std::uint8_t> buffer(2048);
        while (!stop.load()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            if (::recv(fd, buffer.data(), buffer.size(), 0) > 0)
                taken.fetch_add(1);
        }
    });
    Sender sender;
    for (auto _ : state) {
        const std::uint64_t base = sender.sent();
        if (!sender.send(to, kDatagramsPerRound, [&] { return taken.load() - base; }, base) ||
            !waitUntil([&] { return taken.load() == sender.sent(); })) {
            state.SkipWithError("datagrams lost");
            break;
        }
    }
    stop.store(true);
    receiver.join();
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kDatagramsPerRound);
}

void BM_Store(benchmark::State& state)
{
    using namespace stream::rtsp;
    LinkEvents events;
    SocketSlots socketSlots{-1, -1};
    LinkNotify notify;
    PacketRing ring;
    const int fd = udpSocket(307200);
    const sockaddr_in to = addressOf(fd);
    socketSlots[kRtpSocketSlot].store(fd);
    UdpReceiver udp(ring, socketSlots, events, notify);
    udp.setServerAddress(kLoopback);
    RtpReceiver rtp(ring, events);
    udp.Start();
    rtp.startThread();
    if (!rtp.Start()) {
        state.SkipWithError("no store");
        return;
    }
    events.receiveStart.set();

    std::atomic<std::uint64_t> readBytes{0};
    std::atomic<bool> stop{false};
    std::jthread reader([&] {
        std::vector<std::uint8_t> chunk(2800);
        while (!stop.load()) {
            const std::size_t n = rtp.store().Read(chunk);
            if (n == 0)
                std::this_thread::sleep_for(100us);
            readBytes.fetch_add(n);
        }
    });

    Sender sender;
    for (auto _ : state) {
        const std::uint64_t base = sender.sent();
        const bool sent =
            sender.send(to, kDatagramsPerRound, [&] { return rtp.datagramsProcessed() - base; }, base);
        if (!sent || !waitUntil([&] { return readBytes.load() == sender.sent() * kPayload; })) {
            state.SkipWithError("datagrams lost");
            break;
        }
    }
    state.counters["ring_high_water"] = static_cast<double>(ring.highWater());
    state.counters["store_high_water"] = static_cast<double>(rtp.store().highWater());
    state.SetItemsProcessed(state.iterations() * kDatagramsPerRound);

    sender.sendEndMark(to);
    events.receiverFinished.waitFor(5000ms);
    stop.store(true);
    reader.join();
    ::close(fd);
}

BENCHMARK(BM_Reference)->Name("stream_receive/reference")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Store)->Name("stream_receive/store")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return kdbench::runBenchmarks(argc, argv);
}
