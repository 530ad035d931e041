// The stream session's receive and capture paths against the bare system
// calls they stand on, on the simulated stream server's 10 s ASF stream
// (176x144 at 15 pictures a second, G.726 audio; 131 packets of 1400 bytes):
//  asf_receive/reference  the stream's RTP datagrams over loopback UDP, sent
//                         and taken with a plain recv loop
//  asf_receive/session    the same datagrams sent and received, their
//                         payloads written to the stream store, parsed by
//                         CRtspWrapper::Pump and every sample taken
//  asf_capture/reference  a plain ::write of the same packets to a new file
//  asf_capture/session    Pump and takes with a capture running: the packets
//                         written with rebased times, the header and the
//                         simple index at the end
//  asf_capture/no_capture Pump and takes alone, for the split of the cost
// Files go to a memory file system (/dev/shm when there is one).
#include "bench/bench_support.h"
#include "stream/asf/rtsp_wrapper.h"
#include "stream/rtsp/stream_store.h"
#include "tools/camsim/streamserver/asf_stream_writer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace stream::asf;
using Bytes = std::vector<std::uint8_t>;

namespace {

// With 131 packets this makes eight full batches (128 datagrams) and a last one of three.
constexpr std::size_t kBatch = 16;  // datagrams sent before they are taken in

// The stream is made on the first call and kept until the program ends, so references to it stay
// valid. If making it throws, the static stays unset and the next call tries again.
const camsim::asf::Stream& simulated()
{
    static const camsim::asf::Stream stream = [] {
        camsim::asf::StreamOptions options;
        options.durationMs = 10000;
        std::string error;
        auto s = camsim::asf::writeStream(options, error);
        if (!s)
            throw std::runtime_error("the simulated stream cannot be made: " + error);
        return std::move(*s);
    }();
    return stream;
}

fs::path benchRoot()
{
    // With the error_code a missing /dev/shm counts as "no" instead of throwing; access then
    // checks that this process may write there.
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

// The session's source over a real stream store (or over bytes released a
// few packets at a time).
class StoreSource : public AsfStreamSource {
public:
    // Public because the benchmarks fill it directly, while the session drains it through read().
    stream::rtsp::StreamStore store;
    bool open(const SessionEndpoints&) override { return true; }
    bool close() override { return true; }
    // Starting succeeds only on an open store, so the store must be opened before ReceiveStart.
    bool startReceive() override { return store.isOpen(); }
    bool stopReceive() override { return true; }
    std::size_t read(std::span<std::uint8_t> destination) override { return store.Read(destination); }
    bool receiving() const override { return true; }
    int lossRate(long& totalLost) const override
    {
        // Nothing is ever reported lost, so loss handling does not enter the measured cost.
        totalLost = 0;
        return 0;
    }
    int resultCode() const override { return 0; }
    void setResultCode(int) override {}
    void postNotice(int) override {}
};

// The stream's RTP datagrams: the 12-byte header, then one packet each.
std::vector<Bytes> datagrams()
{
    std::vector<Bytes> out;
    std::uint16_t sequence = 0;
    for (const Bytes& packet : simulated().packets) {
        // Timestamp and source identifier stay zero; the receiving loop strips these 12 bytes
        // without looking at them.
        Bytes d(12, 0);
        // RTP version 2, with no padding, extension or contributing sources.
        d[0] = 0x80;
        // The marker bit is clear and the payload type is 101, from the dynamic range.
        d[1] = 101;
        // The sequence number goes out high byte first: packet 130 gives 0x00, 0x82.
        d[2] = static_cast<std::uint8_t>(sequence >> 8);
        d[3] = static_cast<std::uint8_t>(sequence);
        ++sequence;
        d.insert(d.end(), packet.begin(), packet.end());
        out.push_back(std::move(d));
    }
    return out;
}

// Two UDP sockets on the loopback address. The sender is connected to the receiver, so a plain
// send needs no address.
struct LoopbackPair {
    int receiver = -1;
    int sender = -1;
    LoopbackPair()
    {
        receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Asks for 4 MiB; the system may grant less, and a batch needs only a small part of it.
        const int buffer = 4 << 20;
        ::setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        // The port stays 0, so bind picks a free one. getsockname then writes the chosen port back
        // into local, which is why it has to come between bind and connect.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (::bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            ::connect(sender, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("no loopback sockets");
    }
    ~LoopbackPair()
    {
        ::close(receiver);
        ::close(sender);
    }
};

// Lets the session parse what the store holds, then takes as many samples of each kind as Pump
// counted. The result is the sum of both counts: 2 pictures and 3 audio samples give 5. The one
// buffer is reused, so a sample's bytes last only until the next take.
std::size_t takeAll(CRtspWrapper& session, Bytes& buffer)
{
    std::uint32_t audio = 0, video = 0;
    session.Pump(audio, video);
    AsfSample sample;
    std::size_t taken = 0;
    for (std::uint32_t i = 0; i < video; ++i, ++taken)
        session.TakeVideoSample(buffer, sample, false);
    for (std::uint32_t i = 0; i < audio; ++i, ++taken)
        session.TakeAudioSample(buffer, sample, false);
    return taken;
}

void receiveReference(benchmark::State& state)
{
    const auto all = datagrams();
    LoopbackPair sockets;
    Bytes buffer(2048);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t first = 0; first < all.size(); first += kBatch) {
            const std::size_t end = std::min(all.size(), first + kBatch);
            // The whole batch is sent before the first recv, so it has to fit the receive buffer:
            // 16 datagrams of 1412 bytes are 22,592 bytes.
            for (std::size_t i = first; i < end; ++i)
                ::send(sockets.sender, all[i].data(), all[i].size(), 0);
            for (std::size_t i = first; i < end; ++i) {
                // One blocking recv stands against each datagram sent, which leaves the socket
                // empty for the next batch.
                const ssize_t n = ::recv(sockets.receiver, buffer.data(), buffer.size(), 0);
                benchmark::DoNotOptimize(buffer.data());
                // Counts the RTP header too, as the session benchmark does, so the two rates
                // compare.
                bytes += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void receiveSession(benchmark::State& state)
{
    const auto all = datagrams();
    const auto& s = simulated();
    LoopbackPair sockets;
    auto owned = std::make_unique<StoreSource>();
    // The session takes ownership of the source; this plain pointer still reaches its store and is
    // valid as long as the session lives.
    StoreSource* source = owned.get();
    CRtspWrapper session(std::move(owned));
    if (!session.OpenSession({})) {
        state.SkipWithError("the session does not open");
        return;
    }
    Bytes datagram(2048);
    Bytes sample(kMaxSampleSize);
    std::size_t bytes = 0;
    // Each pass must yield exactly this many samples, two fewer than the stream's pictures and
    // audio objects together; any other count ends the benchmark with an error.
    const std::size_t expected = s.videoFrames.size() + s.audioObjects.size() - 2;
    for (auto _ : state) {
        // Every pass starts from an emptied store and a fresh reception, prepared with the clock
        // stopped. The header must be in the store before ReceiveStart.
        state.PauseTiming();
        source->store.Close();
        source->store.Open();
        source->store.Write(s.header);
        if (!session.ReceiveStart(nullptr, nullptr, nullptr)) {
            state.SkipWithError("the header is not taken");
            break;
        }
        state.ResumeTiming();
        std::size_t samples = 0;
        for (std::size_t first = 0; first < all.size(); first += kBatch) {
            const std::size_t end = std::min(all.size(), first + kBatch);
            for (std::size_t i = first; i < end; ++i)
                ::send(sockets.sender, all[i].data(), all[i].size(), 0);
            for (std::size_t i = first; i < end; ++i) {
                const ssize_t n = ::recv(sockets.receiver, datagram.data(), datagram.size(), 0);
                // Only what follows the 12-byte RTP header goes to the store, so the session sees
                // a plain run of ASF packets.
                if (n > 12) {
                    source->store.Write(std::span<const std::uint8_t>(datagram.data() + 12, static_cast<std::size_t>(n) - 12));
                    bytes += static_cast<std::size_t>(n);
                }
            }
            // Samples are taken after every batch, so parsing is interleaved with receiving rather
            // than left to the end.
            samples += takeAll(session, sample);
        }
        if (samples != expected) {
            state.SkipWithError("samples lost");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void captureReference(benchmark::State& state)
{
    const kdbench::ScratchFolder folder(benchRoot());
    const auto& s = simulated();
    const fs::path file = folder.path() / "reference.asf";
    for (auto _ : state) {
        // O_EXCL makes the open fail if the file exists, so each pass depends on the removal at
        // the end of the one before.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // After the first failure no further packet is written; a short write counts as a failure
        // as well.
        bool ok = fd >= 0;
        for (const Bytes& p : s.packets)
            ok = ok && ::write(fd, p.data(), p.size()) == static_cast<ssize_t>(p.size());
        // close stands first in the expression so that it runs even when a write has failed.
        ok = ::close(fd) == 0 && ok;
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("write failed");
            break;
        }
    }
    // Each pass counts 131 packets of 1400 bytes, 183,400 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.packets.size() * kPacketSize));
}

// Runs the same passes with or without a capture, so the difference between the two results is the
// cost of capturing. Packets go straight into the store, with no sockets involved.
void captureSession(benchmark::State& state, bool capture)
{
    const kdbench::ScratchFolder folder(benchRoot());
    const auto& s = simulated();
    const fs::path file = folder.path() / "session.asf";
    auto owned = std::make_unique<StoreSource>();
    StoreSource* source = owned.get();
    CRtspWrapper session(std::move(owned));
    if (!session.OpenSession({})) {
        state.SkipWithError("the session does not open");
        return;
    }
    Bytes sample(kMaxSampleSize);
    for (auto _ : state) {
        state.PauseTiming();
        source->store.Close();
        source->store.Open();
        source->store.Write(s.header);
        const bool started = session.ReceiveStart(nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // BeginCapture is called only when reception has started and a capture is wanted. It runs
        // with the clock going, so creating the file is part of the cost, as in the reference.
        if (!started || (capture && session.BeginCapture(file.string()) != 0)) {
            state.SkipWithError("no reception or no capture");
            break;
        }
        // Four packets at a time, as a live stream brings them.
        for (std::size_t first = 0; first < s.packets.size(); first += 4) {
            // The limit covers the uneven end: 131 packets make 32 rounds of four and one of
            // three.
            for (std::size_t i = first; i < std::min(s.packets.size(), first + 4); ++i)
                source->store.Write(s.packets[i]);
            takeAll(session, sample);
        }
        // Finishing is timed too, since the header and index are written here.
        if (capture && session.FinishCapture() != 0) {
            state.SkipWithError("the capture failed");
            break;
        }
        state.PauseTiming();
        // Without a capture there is no file, and remove then just returns false.
        fs::remove(file);
        state.ResumeTiming();
    }
    // Counts the stream's packets only, not the header or index, so the rate compares with the
    // reference.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.packets.size() * kPacketSize));
}

}  // namespace

BENCHMARK(receiveReference)->Name("asf_receive/reference");
BENCHMARK(receiveSession)->Name("asf_receive/session");
BENCHMARK(captureReference)->Name("asf_capture/reference");
// The second argument only labels the case; the third is passed on as capture.
BENCHMARK_CAPTURE(captureSession, capture, true)->Name("asf_capture/session");
BENCHMARK_CAPTURE(captureSession, no_capture, false)->Name("asf_capture/no_capture");

// The exit status is non-zero when any benchmark called SkipWithError, so a failed check fails the
// run.
int main(int argc, char** argv)
{
    return kdbench::runBenchmarks(argc, argv);
}
