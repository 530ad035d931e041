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
//  cast_packetized/reference  the packets that one second of stream makes
//                           (15 pictures, one a key frame, and 31 audio
//                           samples of 128 bytes), written to four connected
//                           sockets, until all four viewers have them
//  cast_packetized/caster   the same second of samples through
//                           StreamCaster::WriteCastSample (our packetizer and
//                           the cast server), until all four viewers have the
//                           packets
// Reported time: wall time per burst.

#include "bench/bench_support.h"
#include "platform/net/tcp_listener.h"
#include "platform/net/tcp_socket.h"
#include "stream/asf/asf_packetizer.h"
#include "stream/cast/cast_server.h"
#include "stream/cast/stream_caster.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// The reference: the same bytes written whole to kViewers connected sockets
// per iteration, timed until every viewer has them.
void writeToPlainSockets(benchmark::State& state, std::span<const std::uint8_t> bytes)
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
    std::uint64_t expected = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (auto& s : senders) {
            if (!s.sendAll(bytes, 10s).ok()) {
                state.SkipWithError("send");
                return;
            }
        }
        expected += bytes.size();
        if (!waitForBytes(viewers, expected)) {
            state.SkipWithError("viewers fell behind");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kViewers *
                            static_cast<std::int64_t>(bytes.size()));
}

void fanoutReference(benchmark::State& state)
{
    std::vector<std::uint8_t> burst;
    for (const auto& p : packets())
        burst.insert(burst.end(), p.begin(), p.end());
    writeToPlainSockets(state, burst);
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

// --- packetizing included ---------------------------------------------------

struct BenchSample {
    int stream;
    std::uint32_t offsetMs;  // within the second
    bool key;
    std::vector<std::uint8_t> bytes;
};

// One second of stream: pictures of 1500 bytes every 66 ms (the first a
// key frame of 6000), audio of 128 bytes every 32 ms, in time order.
const std::vector<BenchSample>& secondOfStream()
{
    static const auto samples = [] {
        std::vector<BenchSample> all;
        for (std::uint32_t t = 0, v = 0, a = 0; t < 1000; ++t) {
            if (v < 15 && t == v * 66) {
                const std::size_t size = v == 0 ? 6000 : 1500;
                all.push_back({1, t, v == 0, std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(v))});
                ++v;
            }
            if (a < 31 && t == a * 32) {
                all.push_back({2, t, false, std::vector<std::uint8_t>(128, static_cast<std::uint8_t>(0x40 + a))});
                ++a;
            }
        }
        return all;
    }();
    return samples;
}

// A 2048-byte header whose file properties give 1400-byte packets and a
// preroll of 3000 ms.
std::vector<std::uint8_t> liveHeader()
{
    std::vector<std::uint8_t> h(kHeaderSize, 0);
    auto put = [&](std::size_t at, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            h[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::uint8_t headerId[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    const std::uint8_t fileId[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    std::copy(std::begin(headerId), std::end(headerId), h.begin());
    put(16, 1998, 8);
    put(24, 2, 4);
    std::copy(std::begin(fileId), std::end(fileId), h.begin() + 30);
    put(30 + 16, 104, 8);
    put(30 + 80, 3000, 8);
    put(30 + 92, 1400, 4);
    put(30 + 96, 1400, 4);
    put(134 + 16, 1998 - 134, 8);  // an object that fills the rest of the header
    return h;
}

// Packets the caster's packetizer hands out for the first second and for
// every later one (the packet left open at the end of a second goes out
// when the next key frame arrives).
struct PacketCounts {
    std::uint64_t first = 0;
    std::uint64_t later = 0;
    std::vector<std::uint8_t> laterBytes;
};

const PacketCounts& packetCounts()
{
    static const PacketCounts counts = [] {
        PacketCounts c;
        int second = 0;
        stream::asf::AsfPacketizer packetizer({kPacketSize, 3000}, 1, [&](std::span<const std::uint8_t> p, bool) {
            if (second == 0)
                ++c.first;
            else if (second == 1) {
                ++c.later;
                c.laterBytes.insert(c.laterBytes.end(), p.begin(), p.end());
            }
        });
        for (second = 0; second < 3; ++second)
            for (const auto& s : secondOfStream())
                packetizer.add({s.stream, (std::uint64_t(second) * 1000 + s.offsetMs) * 10000, s.key, s.bytes});
        return c;
    }();
    return counts;
}

void packetizedReference(benchmark::State& state)
{
    writeToPlainSockets(state, packetCounts().laterBytes);
}

void packetizedCaster(benchmark::State& state)
{
    stream::cast::StreamCaster caster(CastFixture::options());
    const auto header = liveHeader();
    if (caster.PrepareCast() != 0 || caster.RequestCast(0, kViewers) != 0 ||
        caster.StartCast({header, 1, 176, 144, 66}) != 0) {
        state.SkipWithError("cast setup");
        return;
    }
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < kViewers; ++i) {
        if (auto socket = connectViewer(static_cast<std::uint16_t>(caster.GetCastPort())))
            viewers.push_back(std::make_unique<Viewer>(std::move(*socket)));
    }
    if (viewers.size() != static_cast<std::size_t>(kViewers)) {
        state.SkipWithError("viewers");
        return;
    }
    const PacketCounts& counts = packetCounts();
    std::uint64_t second = 0;
    std::uint64_t expected = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const auto& s : secondOfStream()) {
            const std::uint32_t ms = static_cast<std::uint32_t>(second * 1000 + s.offsetMs);
            caster.WriteCastSample(s.stream, {ms, ms + 33, s.key}, s.bytes, s.stream == 1);
        }
        expected += (second == 0 ? counts.first : counts.later) * kPacketSize;
        ++second;
        if (!waitForBytes(viewers, expected)) {
            state.SkipWithError("viewers fell behind");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kViewers *
                            static_cast<std::int64_t>(counts.laterBytes.size()));
    state.counters["dropped"] = static_cast<double>(caster.counts().dropped);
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
    benchmark::RegisterBenchmark("cast_packetized/reference", packetizedReference)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cast_packetized/caster", packetizedCaster)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    return kdbench::runBenchmarks(argc, argv);
}
