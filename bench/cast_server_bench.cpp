// The cast server's cost, over loopback, against plain socket writes
// measured in the same run. Each iteration sends a burst of 64 packets of
// 1400 bytes (the first opens a key frame) to four viewers that read on
// threads of their own.
//  cast_fanout/reference    the same bytes written to four connected sockets,
//                           the whole burst in one blocking write each, until
//                           all four viewers have them
//  cast_fanout/server       the burst through CastServer::writePacket, until
//                           all four viewers have it
//  cast_write/reference     only the time spent in writePacket (the
//                           streaming thread's share), four reading viewers
//  cast_write/one_stalled   the same with one of the four reading nothing: it
//                           is dropped when its queue runs full and a new
//                           stalled viewer takes its place between bursts
//                           (not timed)
// Reported time: wall time per burst.

#include "bench/bench_support.h"
#include "platform/net/tcp_listener.h"
#include "platform/net/tcp_socket.h"
#include "stream/cast/cast_server.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::net::TcpSocket;

constexpr std::size_t kPacketSize = 1400;
constexpr int kBurst = 64;
constexpr std::size_t kHeaderSize = 2048;
constexpr int kViewers = 4;

std::vector<std::vector<std::uint8_t>> makePackets()
{
    std::vector<std::vector<std::uint8_t>> packets;
    for (int k = 0; k < kBurst; ++k) {
        std::vector<std::uint8_t> p(kPacketSize);
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<std::uint8_t>(k * 31 + i);
        packets.push_back(std::move(p));
    }
    return packets;
}

const std::vector<std::vector<std::uint8_t>>& packets()
{
    static const auto all = makePackets();
    return all;
}

constexpr std::uint64_t kBurstBytes = kBurst * kPacketSize;

// A viewer that counts what it receives on a thread of its own, until the
// socket closes.
class Viewer {
public:
    explicit Viewer(TcpSocket socket) : socket_(std::move(socket))
    {
        thread_ = std::jthread([this] {
            std::vector<std::uint8_t> buffer(65536);
            for (;;) {
                const auto r = socket_.receive(buffer, 30s);
                if (r.status == platform::net::IoStatus::Timeout)
                    continue;
                if (r.status != platform::net::IoStatus::Ok)
                    return;
                bytes_.fetch_add(r.size, std::memory_order_relaxed);
            }
        });
    }
    ~Viewer()
    {
        ::shutdown(socket_.fd(), SHUT_RDWR);
        thread_.join();
    }
    std::uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

private:
    TcpSocket socket_;
    std::atomic<std::uint64_t> bytes_{0};
    std::jthread thread_;
};

bool waitForBytes(const std::vector<std::unique_ptr<Viewer>>& viewers, std::uint64_t each)
{
    const auto end = Clock::now() + 30s;
    for (const auto& v : viewers) {
        while (v->bytes() < each) {
            if (Clock::now() > end)
                return false;
            std::this_thread::yield();
        }
    }
    return true;
}

// Asks the server for the stream and reads its answer head and the stream
// header, so that what comes later is packets only.
std::optional<TcpSocket> connectViewer(std::uint16_t port)
{
    TcpSocket socket;
    if (!socket.connect({platform::net::kLoopback, port}, 5s).ok())
        return std::nullopt;
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    if (!socket.sendAll({reinterpret_cast<const std::uint8_t*>(request.data()), request.size()}, 5s).ok())
        return std::nullopt;
    std::string head;
    std::uint8_t byte = 0;
    while (head.size() < 4096 && head.find("\r\n\r\n") == std::string::npos) {
        if (!socket.receiveAll({&byte, 1}, 5s).ok())
            return std::nullopt;
        head.push_back(static_cast<char>(byte));
    }
    std::vector<std::uint8_t> header(kHeaderSize);
    if (!socket.receiveAll(header, 5s).ok())
        return std::nullopt;
    return socket;
}

struct CastFixture {
    stream::cast::CastServer server;
    std::vector<std::unique_ptr<Viewer>> viewers;

    explicit CastFixture(int reading) : server(options())
    {
        if (server.open(0, kViewers) != 0)
            return;
        server.setHeader(std::vector<std::uint8_t>(kHeaderSize, 0x5A));
        for (int i = 0; i < reading; ++i) {
            if (auto socket = connectViewer(server.port()))
                viewers.push_back(std::make_unique<Viewer>(std::move(*socket)));
        }
    }
    static stream::cast::CastServerOptions options()
    {
        stream::cast::CastServerOptions o;
        o.address = platform::net::kLoopback;
        return o;
    }
    bool ready(int reading) const { return server.isOpen() && static_cast<int>(viewers.size()) == reading; }
    void writeBurst()
    {
        for (int k = 0; k < kBurst; ++k)
            server.writePacket(packets()[static_cast<std::size_t>(k)], k == 0);
    }
};

void fanoutReference(benchmark::State& state)
{
    platform::net::TcpListener listener;
    if (!listener.listen({platform::net::kLoopback, 0})) {
        state.SkipWithError("listen");
        return;
    }
    const std::uint16_t port = listener.localEndpoint()->port;
    std::vector<TcpSocket> senders;
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < kViewers; ++i) {
        TcpSocket client;
        if (!client.connect({platform::net::kLoopback, port}, 5s).ok()) {
            state.SkipWithError("connect");
            return;
        }
        auto accepted = listener.accept(5s);
        if (!accepted) {
            state.SkipWithError("accept");
            return;
        }
        accepted->setNoDelay(true);
        senders.push_back(std::move(*accepted));
        viewers.push_back(std::make_unique<Viewer>(std::move(client)));
    }
    std::vector<std::uint8_t> burst;
    for (const auto& p : packets())
        burst.insert(burst.end(), p.begin(), p.end());
    std::uint64_t expected = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (auto& s : senders) {
            if (!s.sendAll(burst, 10s).ok()) {
                state.SkipWithError("send");
                return;
            }
        }
        expected += kBurstBytes;
        if (!waitForBytes(viewers, expected)) {
            state.SkipWithError("viewers fell behind");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kViewers * kBurstBytes);
}

void fanoutServer(benchmark::State& state)
{
    CastFixture cast(kViewers);
    if (!cast.ready(kViewers)) {
        state.SkipWithError("cast setup");
        return;
    }
    std::uint64_t expected = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        cast.writeBurst();
        expected += kBurstBytes;
        if (!waitForBytes(cast.viewers, expected)) {
            state.SkipWithError("viewers fell behind");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kViewers * kBurstBytes);
    state.counters["dropped"] = static_cast<double>(cast.server.counts().dropped);
}

// Only writePacket is timed; the viewers are waited for afterwards. With
// `stalled`, one viewer reads nothing and is replaced once dropped.
void writeCalls(benchmark::State& state, bool stalled)
{
    const int reading = stalled ? kViewers - 1 : kViewers;
    CastFixture cast(reading);
    if (!cast.ready(reading)) {
        state.SkipWithError("cast setup");
        return;
    }
    std::optional<TcpSocket> idle;
    std::uint64_t replaced = 0;
    std::uint64_t expected = 0;
    for (auto _ : state) {
        if (stalled && cast.server.clientCount() < static_cast<std::size_t>(kViewers)) {
            idle.reset();
            idle = connectViewer(cast.server.port());
            const auto end = Clock::now() + 5s;
            while (cast.server.clientCount() < static_cast<std::size_t>(kViewers) && Clock::now() < end)
                std::this_thread::yield();
            if (!idle || cast.server.clientCount() < static_cast<std::size_t>(kViewers)) {
                state.SkipWithError("stalled viewer");
                return;
            }
            ++replaced;
        }
        const auto start = Clock::now();
        cast.writeBurst();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        expected += kBurstBytes;
        if (!waitForBytes(cast.viewers, expected)) {
            state.SkipWithError("viewers fell behind");
            return;
        }
    }
    state.counters["stalled_viewers"] = static_cast<double>(replaced);
    state.counters["dropped"] = static_cast<double>(cast.server.counts().dropped);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("cast_fanout/reference", fanoutReference)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cast_fanout/server", fanoutServer)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cast_write/reference", [](benchmark::State& s) { writeCalls(s, false); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cast_write/one_stalled", [](benchmark::State& s) { writeCalls(s, true); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    return kdbench::runBenchmarks(argc, argv);
}
