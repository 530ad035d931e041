// The decoding graph's stream server road, on the simulated stream server's
// ASF stream (MPEG-4 video, 15 pictures a second, served from memory), in a
// QApplication on the offscreen platform. The stream's packets are there a
// second ahead of the pictures shown, as from a server that keeps ahead.
//  server_video_WxH/reference  libavcodec alone decoding the same pictures
//                              with the same set-up (the stream's codec
//                              data, low delay, one thread): the whole
//                              stream
//  server_video_WxH/road       the same pictures through the road: each
//                              taken from the session by the loader into
//                              the video output's buffer, decoded by the
//                              graph's decoder, grabbed and rendered into a
//                              shown window of the picture's size, with the
//                              graph clock far ahead so that no picture
//                              waits: the whole stream (measured per
//                              picture from the run's start and scaled to
//                              the stream)
// Under ctest (a tiny --benchmark_min_time) the streams are short.

#include "bench/bench_support.h"
#include "released_stream_source.h"
#include "stream/asf/asf_loader.h"
#include "stream/asf/asf_stream_source.h"
#include "stream/graph/decoding_graph.h"
#include "tools/camsim/streamserver/asf_stream_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using namespace stream::graph;
using namespace std::chrono_literals;

bool g_smoke = false;

const camsim::asf::Stream& streamOf(int width, int height)
{
    static std::map<int, camsim::asf::Stream> streams;
    auto it = streams.find(width);
    if (it == streams.end()) {
        camsim::asf::StreamOptions options;
        options.width = width;
        options.height = height;
        options.audio = false;
        options.durationMs = g_smoke ? 1000 : 8000;
        std::string error;
        auto made = camsim::asf::writeStream(options, error);
        if (!made)
            throw std::runtime_error("cannot make the stream: " + error);
        it = streams.emplace(width, std::move(*made)).first;
    }
    return it->second;
}

// Pictures the road shows: all but the last, which stays under assembly.
std::size_t picturesOf(const camsim::asf::Stream& stream)
{
    return stream.videoFrames.size() - 1;
}

// The stream's bytes as a server that keeps ahead of the viewer sends them:
// the header, then the packets up to a second past the last picture shown
// (the session's rings hold a few seconds; a whole stream at once would
// overrun them).
class MemorySource final : public kdtest::graph::ReleasedStreamSource {
public:
    MemorySource(const camsim::asf::Stream& stream, const std::atomic<std::size_t>& shown)
        : ReleasedStreamSource(stream), shown_(shown),
          frameMs_(stream.videoFrames.size() > 1 ? stream.videoFrames[1].timeMs - stream.videoFrames[0].timeMs : 66)
    {
    }
    bool receiving() const override { return false; }

protected:
    std::size_t releasedBytes() const override
    {
        const std::uint64_t until = sendTimes_.front() + (shown_.load() + 1) * std::uint64_t{frameMs_} + 1000;
        std::size_t packets = 0;
        while (packets < sendTimes_.size() && sendTimes_[packets] <= until)
            ++packets;
        return headerAndPackets(packets);
    }

private:
    const std::atomic<std::size_t>& shown_;
    const std::uint32_t frameMs_;
};

void reference(benchmark::State& state, int width, int height)
{
    const auto& stream = streamOf(width, height);
    const std::size_t count = picturesOf(stream);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::uint64_t pictures = 0;
    for (auto _ : state) {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->width = width;
        context->height = height;
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        context->thread_count = 1;
        const auto& config = stream.video.codecData;
        context->extradata = static_cast<std::uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, config.data(), config.size());
        context->extradata_size = static_cast<int>(config.size());
        if (avcodec_open2(context, codec, nullptr) < 0) {
            state.SkipWithError("decoder not opened");
            break;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto& bytes = stream.videoFrames[i].bytes;
            av_new_packet(packet, static_cast<int>(bytes.size()));
            std::memcpy(packet->data, bytes.data(), bytes.size());
            avcodec_send_packet(context, packet);
            av_packet_unref(packet);
            while (avcodec_receive_frame(context, frame) == 0) {
                ++pictures;
                benchmark::DoNotOptimize(frame->data[0][0]);
                av_frame_unref(frame);
            }
        }
        avcodec_free_context(&context);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    state.counters["pictures"] = static_cast<double>(count);
    benchmark::DoNotOptimize(pictures);
}

void road(benchmark::State& state, int width, int height)
{
    const auto& stream = streamOf(width, height);
    const std::size_t count = picturesOf(stream);
    QWidget host;
    host.resize(width, height);
    host.show();
    for (auto _ : state) {
        std::atomic<std::size_t> shown{0};
        DecodingGraph graph;
        ServerRoadOptions options;
        options.audioSinks = [] { return std::unique_ptr<AudioSink>(); };
        options.clock = [] { return std::int64_t{1} << 40; };
        graph.setServerRoadOptions(options);
        stream::asf::LoaderOptions loaderOptions;
        loaderOptions.makeSession = [&stream, &shown] {
            return stream::asf::makeWrapperSession(std::make_unique<MemorySource>(stream, shown));
        };
        loaderOptions.prepareTimeout = 200ms;
        graph.setServerSource(std::make_unique<stream::asf::CAsfLoader>(LogSink{}, loaderOptions));
        graph.setPictureCallback([&](const MediaSample&) { ++shown; });
        if (graph.initialise(&host, 0) != 0 || graph.OpenRTPSock({"127.0.0.1", 0, 0, 554, 0, 0}) != 0) {
            state.SkipWithError("no road");
            break;
        }
        if (graph.StartRTP() != 0) {
            state.SkipWithError("not started");
            break;
        }
        // The run starts at the end of StartRTP; pictures from there on are
        // timed.
        const auto runFrom = std::chrono::steady_clock::now();
        const std::size_t before = shown.load();
        const auto limit = runFrom + 60s;
        while (shown.load() < count && std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - runFrom).count();
        if (shown.load() < count) {
            state.SkipWithError("pictures missing");
            break;
        }
        const double perPicture = elapsed / static_cast<double>(count - before);
        state.SetIterationTime(perPicture * static_cast<double>(count));
        graph.EndRTP();
        graph.Destroy();
    }
    state.counters["pictures"] = static_cast<double>(count);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (int i = 1; i < argc; ++i)
        g_smoke = g_smoke || std::string_view(argv[i]).rfind("--benchmark_min_time=0.0", 0) == 0;
    int rc = 0;
    {
        QApplication application(argc, argv);
        for (const auto& [w, h] : {std::pair{352, 288}, std::pair{176, 144}}) {
            const std::string group = "server_video_" + std::to_string(w) + "x" + std::to_string(h);
            benchmark::RegisterBenchmark((group + "/reference").c_str(), reference, w, h)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((group + "/road").c_str(), road, w, h)
                ->UseManualTime()
                ->Iterations(g_smoke ? 1 : 5)
                ->Unit(benchmark::kMillisecond);
        }
        rc = kdbench::runBenchmarks(argc, argv);
    }
    return rc;
}
