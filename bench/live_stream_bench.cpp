// The live picture end to end: camera controls streaming from simulated
// type-0 cameras (no frame pacing) over loopback, on the GUI thread of a
// QApplication (offscreen platform).
//  live_stream/one_control/WxH      one control until it has shown a fixed
//                                   number of frames; counters: fps, the GUI
//                                   thread's time per frame in the control's
//                                   new-frame handling (gui_us_per_frame) and
//                                   in painting the control as a host would
//                                   (paint_us_per_frame)
//  live_stream/sixteen_controls/WxH sixteen controls, each with its own
//                                   simulated camera, for a fixed wall time;
//                                   then the cameras stop serving frames
//                                   and the controls show what is on its
//                                   way. Counters: per-control fps (min,
//                                   avg), frames served by the cameras
//                                   against frames shown (behind_max: the
//                                   most a control is short of its
//                                   camera's count), and CPU time: the
//                                   process's, the cameras' (the simulator
//                                   threads; each camera sends eight
//                                   frames in turn, encoded once), the
//                                   controls' (the rest: downloads,
//                                   decoding, drawing) per shown frame and
//                                   in all, against sixteen threads that
//                                   bare-decode (TurboJPEG) the same frames
//                                   at the same pace in the same run
//                                   (bare_decodes_cpu_s, bare_decode_us per
//                                   frame; control_cpu_ratio: the
//                                   controls' CPU over theirs)
// The reported time is wall time per shown frame (all controls together).
// Under ctest (a tiny --benchmark_min_time) the runs are kept short.

#include "bench/bench_support.h"
#include "lumo/control/lumo_ctrl.h"
#include "lumo/picture/jfif.h"
#include "platform/paths/paths.h"
#include "tools/camsim/frame_server.h"
#include "tools/camsim/jpeg_encoder.h"
#include "tools/camsim/simulator.h"
#include "tools/camsim/test_pattern.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool g_smoke = false;  // the short run under ctest
constexpr int kRepeatedFrames = 8;

// Times every event delivered to a control's message target: that is the
// control's whole handling of a frame (or notice) on the GUI thread.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (targets_.count(receiver) == 0)
            return QApplication::notify(receiver, event);
        const auto start = Clock::now();
        const bool result = QApplication::notify(receiver, event);
        handlerTime_ += Clock::now() - start;
        return result;
    }

    void watch(QObject* target) { targets_.insert(target); }
    void unwatch(QObject* target) { targets_.erase(target); }
    Clock::duration handlerTime() const { return handlerTime_; }
    void resetHandlerTime() { handlerTime_ = {}; }

private:
    std::set<QObject*> targets_;
    Clock::duration handlerTime_{};
};

TimingApplication* app()
{
    return static_cast<TimingApplication*>(QCoreApplication::instance());
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Frames as the simulated cameras send them (their test pattern, quality and
// sampling) completed as the control completes a type-0 camera's frame.
std::vector<std::vector<std::uint8_t>> cameraFrames(int width, int height, int count)
{
    camsim::CameraState state;
    const int quality = camsim::qualityValue(state.qualityIndex, state.scaleCode);
    camsim::JpegSettings settings;
    settings.qualityValue = quality;
    settings.samplingTwoByOne = state.samplingTwoByOne;
    std::vector<std::vector<std::uint8_t>> files;
    for (int n = 0; n < count; ++n) {
        const auto encoded = camsim::encodeJpeg(camsim::renderTestPattern(width, height, static_cast<std::uint32_t>(n)),
                                                settings);
        const auto parts = encoded ? camsim::splitAtScan(*encoded) : std::nullopt;
        if (!parts)
            return {};
        std::vector<std::uint8_t> file(lumo::kBuiltHeaderFixedLength + lumo::kEmptyNameCommentLength);
        const std::size_t header = lumo::BuildJfifHeader(file, width, height, state.samplingTwoByOne ? 1 : 2, quality,
                                                         0, static_cast<std::uint32_t>(parts->scan.size()),
                                                         lumo::localTimeNow());
        if (header != file.size())
            return {};
        file.insert(file.end(), parts->scan.begin(), parts->scan.end());
        file.push_back(0xFF);
        file.push_back(0xD9);
        files.push_back(std::move(file));
    }
    return files;
}

// Sixteen bare decodes of the same frames: one thread per control, each
// decoding (TurboJPEG, BGR, bottom-up) as many of the frames the cameras
// send as its control showed, at the controls' pace. The process CPU
// seconds they take.
double bareDecodesCpu(int width, int height, const std::vector<int>& framesPerControl, double fps)
{
    const auto files = cameraFrames(width, height, kRepeatedFrames);
    if (files.empty() || fps <= 0)
        return 0;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    {
        std::vector<std::jthread> decoders;
        for (const int frames : framesPerControl) {
            decoders.emplace_back([&files, frames, interval, width, height] {
                tjhandle handle = tjInitDecompress();
                std::vector<std::uint8_t> target(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                                 3);
                auto next = Clock::now();
                for (int n = 0; n < frames; ++n) {
                    const auto& file = files[static_cast<std::size_t>(n) % files.size()];
                    tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()), target.data(), width, 0,
                                  height, TJPF_BGR, TJFLAG_BOTTOMUP);
                    next += interval;
                    std::this_thread::sleep_until(next);
                }
                tjDestroy(handle);
            });
        }
    }
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
}

void pump(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// One simulated type-0 camera and a control streaming from it.
struct Stream {
    std::unique_ptr<camsim::Simulator> camera;
    std::unique_ptr<lumo::CLumoCtrl> control;
    QImage hostSurface;
    int shown = 0;
    Clock::time_point firstShown{};
    Clock::time_point lastShown{};
    Clock::duration paintTime{};
    bool paint = false;  // paint the control after every frame, as a shown host window would

    bool open(int width, int height, std::string& error)
    {
        camsim::SimulatorOptions options;
        options.startFlagSet = false;
        camera = std::make_unique<camsim::Simulator>(options);
        if (!camera->start()) {
            error = "simulator: " + camera->lastError();
            return false;
        }
        camera->updateState([&](camsim::CameraState& s) {
            s.identity = camsim::Identity{5, 0, 100};  // type 0
            s.frameSize = camsim::FrameSize{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
        });
        // Eight frames of the moving pattern, sent in turn: the cameras'
        // encoding does not compete with the controls for the processors.
        camera->repeatFrames(kRepeatedFrames);
        control = std::make_unique<lumo::CLumoCtrl>();
        control->SetRemoteIPAddress(camera->address());
        control->SetCameraPort(camera->port());
        control->SetTimeout(500);
        hostSurface = QImage(width, height, QImage::Format_RGB32);
        QObject::connect(control.get(), &lumo::CLumoCtrl::NewImage, control.get(), [this] {
            const auto now = Clock::now();
            if (shown++ == 0)
                firstShown = now;
            lastShown = now;
            if (paint) {
                QPainter painter(&hostSurface);
                control->OnDraw(painter, hostSurface.rect());
                paintTime += Clock::now() - now;
            }
        });
        app()->watch(&control->messageTarget());
        return true;
    }

    bool start(std::string& error)
    {
        const int status = control->StartDownloading();
        if (status != 0) {
            error = "StartDownloading: " + std::to_string(status);
            return false;
        }
        return true;
    }

    // Frames per second between the first and the last frame shown.
    double fps() const
    {
        const double span = seconds(lastShown - firstShown);
        return shown > 1 && span > 0 ? (shown - 1) / span : 0.0;
    }

    void stop()
    {
        if (control)
            control->StopDownloading();
    }

    ~Stream()
    {
        if (control) {
            control->StopDownloading();
            app()->unwatch(&control->messageTarget());
        }
        control.reset();  // its channel closes before the camera goes
        camera.reset();
    }
};

std::string sizeName(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

void oneControl(benchmark::State& state, int width, int height)
{
    const int frames = g_smoke ? 5 : 200;
    const auto timeout = std::chrono::seconds(g_smoke ? 20 : 60);
    for (auto _ : state) {
        Stream stream;
        std::string error;
        if (!stream.open(width, height, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        stream.paint = true;
        QEventLoop loop;
        QObject::connect(stream.control.get(), &lumo::CLumoCtrl::NewImage, &loop, [&] {
            if (stream.shown >= frames)
                loop.quit();
        });
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        app()->resetHandlerTime();
        if (!stream.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        loop.exec();
        const auto handlerTime = app()->handlerTime();
        const auto paintTime = stream.paintTime;
        stream.stop();
        if (stream.shown < frames) {
            state.SkipWithError("time-out before all frames were shown");
            return;
        }
        const double fps = stream.fps();
        state.SetIterationTime(fps > 0 ? 1.0 / fps : 0.0);
        state.counters["fps"] = fps;
        state.counters["frames"] = stream.shown;
        state.counters["gui_us_per_frame"] = seconds(handlerTime - paintTime) * 1e6 / stream.shown;
        state.counters["paint_us_per_frame"] = seconds(paintTime) * 1e6 / stream.shown;
        state.counters["served"] = static_cast<double>(stream.camera->framesServed());
    }
}

void sixteenControls(benchmark::State& state, int width, int height)
{
    constexpr int kControls = 16;
    const auto wallTime = std::chrono::milliseconds(g_smoke ? 500 : 5000);
    for (auto _ : state) {
        std::vector<std::unique_ptr<Stream>> streams;
        std::string error;
        for (int i = 0; i < kControls; ++i) {
            streams.push_back(std::make_unique<Stream>());
            if (!streams.back()->open(width, height, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        auto cameraCpu = [&] {
            double seconds = 0;
            for (auto& s : streams)
                seconds += std::chrono::duration<double>(s->camera->cpuTime()).count();
            return seconds;
        };
        app()->resetHandlerTime();
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double camerasStart = cameraCpu();
        const auto begin = Clock::now();
        for (auto& s : streams) {
            if (!s->start(error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        pump(wallTime);
        // The cameras stop serving frames; what they served is shown now.
        for (auto& s : streams)
            s->camera->frameStatusNeverReady();
        pump(std::chrono::milliseconds(500));
        const auto handlerTime = app()->handlerTime();
        const double elapsed = seconds(Clock::now() - begin);
        const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        const double camerasCpu = cameraCpu() - camerasStart;
        for (auto& s : streams)
            s->stop();
        pump(std::chrono::milliseconds(200));

        double fpsMin = 1e9, fpsSum = 0;
        std::uint64_t served = 0, shown = 0, behindMax = 0;
        for (auto& s : streams) {
            const double fps = s->fps();
            fpsMin = std::min(fpsMin, fps);
            fpsSum += fps;
            const std::uint64_t cameraFrames = s->camera->framesServed();
            served += cameraFrames;
            shown += static_cast<std::uint64_t>(s->shown);
            if (cameraFrames > static_cast<std::uint64_t>(s->shown))
                behindMax = std::max<std::uint64_t>(behindMax, cameraFrames - static_cast<std::uint64_t>(s->shown));
        }
        if (shown == 0) {
            state.SkipWithError("no frame shown");
            return;
        }
        std::vector<int> framesPerControl;
        for (auto& s : streams)
            framesPerControl.push_back(s->shown);
        const double bareCpu = bareDecodesCpu(width, height, framesPerControl, fpsSum / kControls);
        const double bareDecode = bareCpu / static_cast<double>(shown);
        const double controlsCpu = processCpu - camerasCpu;
        const double perFrame = controlsCpu / static_cast<double>(shown);
        state.SetIterationTime(elapsed / static_cast<double>(shown));
        state.counters["fps_min"] = fpsMin;
        state.counters["fps_avg"] = fpsSum / kControls;
        state.counters["fps_total"] = static_cast<double>(shown) / elapsed;
        state.counters["served"] = static_cast<double>(served);
        state.counters["shown"] = static_cast<double>(shown);
        state.counters["behind_max"] = static_cast<double>(behindMax);
        state.counters["gui_us_per_frame"] = seconds(handlerTime) * 1e6 / static_cast<double>(shown);
        state.counters["gui_load"] = seconds(handlerTime) / elapsed;
        state.counters["process_cpu_s"] = processCpu;
        state.counters["cameras_cpu_s"] = camerasCpu;
        state.counters["controls_cpu_s"] = controlsCpu;
        state.counters["controls_cpu_us_per_frame"] = perFrame * 1e6;
        state.counters["bare_decode_us"] = bareDecode * 1e6;
        state.counters["bare_decodes_cpu_s"] = bareCpu;
        state.counters["control_cpu_ratio"] = bareDecode > 0 ? perFrame / bareDecode : 0;
    }
}

// True when the command line asks for less than a tenth of a second per
// benchmark (ctest's smoke run).
bool smokeRun(int argc, char** argv)
{
    constexpr const char* kOption = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0)
            return std::strtod(argv[i] + std::strlen(kOption), nullptr) < 0.1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A private program folder and registry store for the controls' files.
    const kdbench::ScratchFolder folder;
    ::setenv("KDM5U_REGISTRY_USER", (folder.path() / "registry.ini").c_str(), 1);
    kdbench::useProgramFolder(folder.path());
    g_smoke = smokeRun(argc, argv);

    int rc = 0;
    {
        TimingApplication application(argc, argv);
        for (const auto& [w, h] : {std::pair{320, 240}, std::pair{640, 480}}) {
            benchmark::RegisterBenchmark(("live_stream/one_control/" + sizeName(w, h)).c_str(), oneControl, w, h)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("live_stream/sixteen_controls/" + sizeName(640, 480)).c_str(), sixteenControls,
                                     640, 480)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);

        rc = kdbench::runBenchmarks(argc, argv);
    }
    return rc;
}
