// The JPEG player's slider on a one-hour recording (108,000 frames at 30
// per second), against a bare decode of one of its frames:
//  jpeg_player/reference  tjDecompress2 of the frame from memory
//  jpeg_player/slider     one slider step of the player: the frame written to
//                         a temporary file, decoded and drawn by picJpeg
//  jpeg_player/indexing   opening the recording in the player: indexing all
//                         108,000 frames and showing the first (one run)
// The recording (160 x 120 pictures of the simulated camera, 30 distinct
// ones repeated) is written once into a temp folder by the recording engine.
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "app/recording/player_link.h"
#include "app/recording/playback_state.h"
#include "bench/bench_support.h"
#include "lumo/recordplay/recording_engine.h"
#include "tools/camsim/jpeg_encoder.h"
#include "tools/camsim/test_pattern.h"

#include <QApplication>
#include <QListWidget>
#include <QSlider>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 108000;
constexpr int kDistinct = 30;
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A frame as the camera sends it: the camera's comment with the file size
// (plus 6) and the frame time.
camsim::Bytes cameraFrame(int number)
{
    camsim::JpegSettings settings;
    settings.jfifApp0 = true;
    std::optional<camsim::Bytes> jpeg;
    std::size_t size = 0;
    for (int pass = 0; pass < 2; ++pass) {
        char text[128];
        std::snprintf(text, sizeof text, "size = %10zu; reverse = 0; timestamp = 20261217100000000; camera = ;", size);
        settings.comment.assign(text, text + std::strlen(text));
        jpeg = camsim::encodeJpeg(camsim::renderTestPattern(kWidth, kHeight, static_cast<std::uint32_t>(number)),
                                  settings);
        if (!jpeg)
            throw std::runtime_error("cannot encode a frame");
        size = jpeg->size() + 6;
    }
    return *jpeg;
}

class Recording {
public:
    Recording()
    {
        for (int i = 0; i < kDistinct; ++i)
            frames_.push_back(cameraFrame(i));
        lumo::recordplay::RecordingEngine engine(folder_.path() / "LUMO.INI");
        engine.setFreeSpaceProvider([](const fs::path&) { return 1e12; });
        auto* handle = engine.OpenRecordFile(file());
        if (!handle)
            throw std::runtime_error("cannot record");
        for (int i = 0; i < kFrames; ++i) {
            lumo::SystemTime t{2026, 12, 0, 17, static_cast<std::uint16_t>(10 + i / 108000),
                               static_cast<std::uint16_t>(i / 1800 % 60), static_cast<std::uint16_t>(i / 30 % 60),
                               static_cast<std::uint16_t>(i % 30 * 33)};
            engine.WriteRecordFrame(handle, frames_[static_cast<std::size_t>(i % kDistinct)], std::string_view(), t, 11);
        }
        engine.CloseRecordFile(handle, 11);
    }
    fs::path file() const { return folder_.path() / "hour.rec"; }
    const camsim::Bytes& frame() const { return frames_.front(); }

private:
    kdbench::ScratchFolder folder_;
    std::vector<camsim::Bytes> frames_;
};

const Recording& recording()
{
    static const Recording r;
    return r;
}

app::recording::frmWork_Playback_Jpeg* openPlayer()
{
    auto& pb = app::recording::playback();
    app::recording::RecordingListEntry entry;
    entry.FileName = QString::fromStdString(recording().file().string());
    entry.ListText = QStringLiteral("hour");
    pb.SerialPlayList.assign(1, entry);
    pb.PlaybackFile = entry.FileName;
    app::recording::OpenJpegPlaybackWait();
    return app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(
        QLatin1String(app::recording::kJpegPlayer));
}

void closePlayer()
{
    app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Reference(benchmark::State& state)
{
    const camsim::Bytes& frame = recording().frame();
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> target(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        if (tjDecompress2(handle, frame.data(), static_cast<unsigned long>(frame.size()), target.data(), kWidth, 0,
                          kHeight, TJPF_BGRX, 0) != 0) {
            state.SkipWithError("the frame does not decode");
            break;
        }
        benchmark::DoNotOptimize(target);
    }
    tjDestroy(handle);
}

void BM_Slider(benchmark::State& state)
{
    auto* player = openPlayer();
    if (!player || app::recording::playback().PlayFrameCount != kFrames) {
        state.SkipWithError("the player did not open the recording");
        closePlayer();
        return;
    }
    int position = 1;
    for (auto _ : state) {
        // A stride through the whole hour, never the same frame twice in a row.
        position = (position + 7919) % kFrames + 1;
        player->sldPictBar->setValue(position);
    }
    if (player->m_FrameTmpFile.isEmpty())
        state.SkipWithError("no frame was shown");
    closePlayer();
}

void BM_Indexing(benchmark::State& state)
{
    for (auto _ : state) {
        auto* player = openPlayer();
        if (!player || app::recording::playback().PlayFrameCount != kFrames)
            state.SkipWithError("the player did not index every frame");
        state.PauseTiming();
        closePlayer();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Reference)->Name("jpeg_player/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Slider)->Name("jpeg_player/slider")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Indexing)->Name("jpeg_player/indexing")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    app::core::FormTimer::holdAll(true);
    kdbench::ScratchFolder home;
    kdbench::useProgramFolder(home.path());
    app::core::SessionState& s = app::core::session();
    s.AppPath = home.path();
    s.LocalizeFile = fs::path(KD_SOURCE_DIR) / "localize" / "Lumo.ini";
    app::recording::registerJpegPlayer();
    recording();
    return kdbench::runBenchmarks(argc, argv);
}
