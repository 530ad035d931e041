// The streaming control's decoding graph, on camera-like streams made by
// ffmpeg (the test pattern, Simple profile, groups of 15 planes; the _grain
// groups add the moving grain of a camera's sensor), in a QApplication on
// the offscreen platform.
//  decode_render_WxH/reference  libavcodec alone decoding the same planes
//                               with the same set-up (the camera's layer
//                               header, low delay, one thread): per plane
//  decode_render_WxH/decode_and_scale  the same with each picture converted
//                               to 32 bits by libswscale into an image
//  decode_render_WxH/decode_and_convert  the same with the graph's own
//                               conversion (yuv_to_rgb) into an image
//  decode_render_WxH/graph      one plane through the graph's decoder,
//                               grabber and renderer until its picture is
//                               painted in a shown window of the picture's
//                               size: per plane (no pacing wait); counters:
//                               the time in the decoder filter (decode,
//                               grab, hand to the renderer) and in painting
//                               (conversion into the window's surface)
//  gov_latency/WxH              groups pushed as the camera sends them (one
//                               every 500 ms, 30 planes a second) into the
//                               running graph; the time is the wall time per
//                               group; counters: latency from a group's push
//                               to its first picture painted (min, median,
//                               max, ms), the pacing interval, and the mean
//                               time the streaming thread spends per plane
//                               handing it on (decode, grab, render)
//  pacing/NNms                  planes at 30 a second against the video
//                               output paced at NN ms; counters: queue growth
//                               (planes a second), the lag it makes (queued
//                               planes times the interval) and the seconds
//                               until the queue of 61 is full
// Under ctest (a tiny --benchmark_min_time) the timed feeds are short.

#include "bench/bench_support.h"
#include "gov_fixture.h"
#include "stream/graph/camera_formats.h"
#include "stream/graph/decoding_graph.h"
#include "stream/graph/push_source.h"
#include "stream/graph/video_window.h"
#include "stream/graph/yuv_to_rgb.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace stream::graph;
using namespace std::chrono_literals;
using kdtest::gov::Stream;

bool g_smoke = false;
kdbench::ScratchFolder* g_folder = nullptr;

// The test pattern, plain or with the moving grain of a camera's sensor
// (which costs the decoder more, as a camera's pictures do).
const Stream& streamOf(int width, int height, bool grain = false)
{
    static std::map<std::pair<int, bool>, Stream> streams;
    auto it = streams.find({width, grain});
    if (it == streams.end()) {
        const kdtest::gov::StreamParams params(width, height, 30, 90, 15, 3, grain ? "noise=alls=12:allf=t" : "");
        std::string error;
        auto made = kdtest::gov::makeStream(g_folder->path(), params, &error);
        if (!made)
            throw std::runtime_error("cannot make the stream: " + error);
        it = streams.emplace(std::pair{width, grain}, std::move(*made)).first;
    }
    return it->second;
}

int modeOf(int width)
{
    return width == 320 ? 1 : 4;
}

std::string sizeName(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// Runs the event loop until pred() holds or the limit passes.
template <typename Pred>
bool pumpUntil(Pred pred, std::chrono::milliseconds limit = 5s)
{
    const auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// libavcodec's MPEG-4 decoder set up as the graph's decoder sets it up (the
// camera's layer header, low delay, one thread), fed plane by plane.
class ReferenceDecoder {
public:
    explicit ReferenceDecoder(std::span<const std::uint8_t> config)
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
        context_ = avcodec_alloc_context3(codec);
        context_->extradata = static_cast<std::uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context_->extradata, config.data(), config.size());
        context_->extradata_size = static_cast<int>(config.size());
        context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        context_->thread_count = 1;
        open_ = avcodec_open2(context_, codec, nullptr) >= 0;
    }
    ~ReferenceDecoder()
    {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }
    ReferenceDecoder(const ReferenceDecoder&) = delete;
    ReferenceDecoder& operator=(const ReferenceDecoder&) = delete;

    bool isOpen() const { return open_; }

    // Decodes one plane; onPicture(frame) sees each picture it gives.
    template <typename OnPicture>
    void decode(std::span<const std::uint8_t> plane, OnPicture& onPicture)
    {
        av_new_packet(packet_, static_cast<int>(plane.size()));
        std::memcpy(packet_->data, plane.data(), plane.size());
        avcodec_send_packet(context_, packet_);
        av_packet_unref(packet_);
        while (avcodec_receive_frame(context_, frame_) == 0) {
            onPicture(*frame_);
            av_frame_unref(frame_);
        }
    }

private:
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = av_packet_alloc();
    AVFrame* frame_ = av_frame_alloc();
    bool open_ = false;
};

// Runs the reference decoder over the stream's planes, one a benchmark
// iteration; onPicture(frame) sees each picture.
template <typename OnPicture>
void referenceLoop(benchmark::State& state, int width, int height, bool grain, OnPicture onPicture)
{
    const Stream& stream = streamOf(width, height, grain);
    ReferenceDecoder decoder(cameraConfiguration(cameraMode(modeOf(width))));
    if (!decoder.isOpen()) {
        state.SkipWithError("the decoder does not open");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& plane = stream.planes[next];
        next = (next + 1) % stream.planes.size();
        decoder.decode(plane, onPicture);
    }
}

void reference(benchmark::State& state, int width, int height, bool grain)
{
    std::int64_t pictures = 0;
    referenceLoop(state, width, height, grain, [&](const AVFrame&) { ++pictures; });
    if (pictures != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not one picture per plane");
}

// libavcodec and libswscale alone: each picture converted to 32 bits.
void referenceScaled(benchmark::State& state, int width, int height, bool grain)
{
    SwsContext* scaler = nullptr;
    QImage picture(width, height, QImage::Format_RGB32);
    referenceLoop(state, width, height, grain, [&](const AVFrame& frame) {
        scaler = sws_getCachedContext(scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                      frame.width, frame.height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                      nullptr);
        std::uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    });
    sws_freeContext(scaler);
}

// libavcodec and the graph's conversion alone: each picture converted to 32
// bits into an image.
void referenceConverted(benchmark::State& state, int width, int height, bool grain)
{
    QImage picture(width, height, QImage::Format_RGB32);
    referenceLoop(state, width, height, grain, [&](const AVFrame& frame) {
        YuvPicture yuv;
        yuv.width = frame.width;
        yuv.height = frame.height;
        for (int i = 0; i < 3; ++i) {
            yuv.planes[i] = frame.data[i];
            yuv.strides[i] = frame.linesize[i];
        }
        convertToRgb32(yuv, 0, 0, yuv.width, yuv.height, picture.bits(), picture.bytesPerLine());
    });
}

void graphPlane(benchmark::State& state, int width, int height, bool grain)
{
    const Stream& stream = streamOf(width, height, grain);
    QWidget host;
    host.resize(width, height);
    host.show();
    DecodingGraph graph;
    if (graph.initialise(&host, 0) != 0 || failed(graph.configureCameraFormat(modeOf(width)))) {
        state.SkipWithError("no graph");
        return;
    }
    // Running shows the window; paused, the streaming thread stays out of
    // the way while the planes go straight into the decoder.
    graph.run();
    graph.pause();
    InputPin* decoder = graph.source()->video().receiver();
    auto sample = std::make_shared<MediaSample>(VideoOutputStream::kBufferSize);
    std::size_t next = 0;
    std::uint64_t expected = 0;
    Clock::duration decodeTime{}, paintTime{};
    auto shown = [&] {
        GraphStatistics s;
        graph.statistics(s);
        return s.lastShownPicture;
    };
    for (auto _ : state) {
        const auto& plane = stream.planes[next];
        next = (next + 1) % stream.planes.size();
        sample->assign(plane);
        const auto t0 = Clock::now();
        if (failed(decoder->receive(sample))) {
            state.SkipWithError("the decoder refused a plane");
            break;
        }
        ++expected;
        const auto t1 = Clock::now();
        // The renderer's request and the window's paint are posted events.
        QCoreApplication::sendPostedEvents();
        if (shown() != expected && !pumpUntil([&] { return shown() == expected; })) {
            state.SkipWithError("the picture was not painted");
            break;
        }
        decodeTime += t1 - t0;
        paintTime += Clock::now() - t1;
    }
    const std::size_t last = (next + stream.planes.size() - 1) % stream.planes.size();
    if (state.iterations() > 0 && kdtest::gov::psnr(graph.lastPicture(), stream.reference[last]) < 40)
        state.SkipWithError("the pictures are not the stream's");
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["decode_us"] = std::chrono::duration<double, std::micro>(decodeTime).count() / n;
    state.counters["paint_us"] = std::chrono::duration<double, std::micro>(paintTime).count() / n;
}

void govLatency(benchmark::State& state, int width, int height)
{
    const Stream& stream = streamOf(width, height);
    QWidget host;
    host.resize(width, height);
    host.show();
    DecodingGraph graph;
    if (graph.initialise(&host, 0) != 0 || failed(graph.configureCameraFormat(modeOf(width)))) {
        state.SkipWithError("no graph");
        return;
    }
    std::vector<double> latencies;
    std::uint64_t pushedPlanes = 0;
    std::size_t gov = 0;
    auto next = Clock::now();
    for (auto _ : state) {
        // Wait for the camera's next group, keeping the GUI thread going.
        pumpUntil([&] { return Clock::now() >= next; }, 2s);
        const auto started = Clock::now();
        next = started + 500ms;
        const auto& bytes = stream.govs[gov];
        gov = (gov + 1) % stream.govs.size();
        const std::uint64_t first = pushedPlanes + 1;
        for (const auto& plane : kdtest::gov::planesOf(bytes))
            pushedPlanes += graph.pushVideoSample(plane);
        GraphStatistics s;
        if (!pumpUntil([&] { return graph.statistics(s) && s.lastShownPicture >= first; })) {
            state.SkipWithError("no picture");
            break;
        }
        if (s.lastShownPicture == first)
            latencies.push_back(s.lastShownLatencyMicros / 1000.0);
        pumpUntil([&] { return Clock::now() >= next - 5ms; }, 2s);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    GraphStatistics s;
    graph.statistics(s);
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["latency_min_ms"] = latencies.front();
        state.counters["latency_median_ms"] = latencies[latencies.size() / 2];
        state.counters["latency_max_ms"] = latencies.back();
    }
    state.counters["interval_ms"] = static_cast<double>(graph.source()->video().pacing().count());
    if (s.planesDelivered > 0)
        state.counters["deliver_ms_avg"] = s.deliverMicros / 1000.0 / static_cast<double>(s.planesDelivered);
}

void pacing(benchmark::State& state, int intervalMs)
{
    const Stream& stream = streamOf(320, 240);
    DecodingGraph graph;
    if (graph.initialise(nullptr, 0) != 0 || failed(graph.configureCameraFormat(1))) {
        state.SkipWithError("no graph");
        return;
    }
    graph.source()->video().setPacing(std::chrono::milliseconds(intervalMs));
    const auto feed = g_smoke ? 2s : 8s;
    double growth = 0, lag = 0;
    for (auto _ : state) {
        // One group of 15 planes every 500 ms: 30 planes a second.
        const auto start = Clock::now();
        std::size_t gov = 0;
        int queuedAtFirst = -1;
        auto firstAt = start;
        for (auto at = start; at < start + feed; at += 500ms) {
            pumpUntil([&] { return Clock::now() >= at; }, 2s);
            // What is still queued when the next group comes.
            GraphStatistics s;
            graph.statistics(s);
            if (queuedAtFirst < 0) {
                queuedAtFirst = s.videoReady;
                firstAt = Clock::now();
            } else {
                growth = (s.videoReady - queuedAtFirst)
                         / std::chrono::duration<double>(Clock::now() - firstAt).count();
                lag = s.videoReady * intervalMs;
            }
            for (const auto& plane : kdtest::gov::planesOf(stream.govs[gov]))
                graph.pushVideoSample(plane);
            gov = (gov + 1) % stream.govs.size();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["queue_growth_per_s"] = growth;
    state.counters["lag_ms"] = lag;
    state.counters["seconds_to_full"] = growth > 0.05 ? VopQueue::kLimit / growth : -1;
}

bool smokeRun(int argc, char** argv)
{
    constexpr const char* kOption = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0)
            return std::strtod(argv[i] + std::strlen(kOption), nullptr) < 0.1;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kdbench::ScratchFolder folder;
    g_folder = &folder;
    g_smoke = smokeRun(argc, argv);
    int rc = 0;
    {
        QApplication application(argc, argv);
        for (const bool grain : {false, true}) {
            for (const auto& [w, h] : {std::pair{320, 240}, std::pair{160, 120}}) {
                const std::string group = "decode_render_" + sizeName(w, h) + (grain ? "_grain" : "");
                benchmark::RegisterBenchmark((group + "/reference").c_str(), reference, w, h, grain)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((group + "/decode_and_scale").c_str(), referenceScaled, w, h, grain)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((group + "/decode_and_convert").c_str(), referenceConverted, w, h,
                                             grain)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((group + "/graph").c_str(), graphPlane, w, h, grain)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
        for (const auto& [w, h] : {std::pair{320, 240}, std::pair{160, 120}})
            benchmark::RegisterBenchmark(("gov_latency/" + sizeName(w, h)).c_str(), govLatency, w, h)
                ->Iterations(g_smoke ? 2 : 12)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        for (int interval : {40, 33})
            benchmark::RegisterBenchmark(("pacing/" + std::to_string(interval) + "ms").c_str(), pacing, interval)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        rc = kdbench::runBenchmarks(argc, argv);
    }
    return rc;
}
