// Opening the recorded-file browser on a folder of 10,000 recordings,
// against reading their headers:
//  browser_listing/reference  open each file, read its 8,390-byte header, close it
//  browser_listing/listing    the listing: the folder's names of the kind, each
//                             recording's times through lumoc, the list lines
//  browser_listing/window     loading the browser window on the folder, the
//                             list box filled in display order
// The recordings (a header and one small frame each) are written once into a
// temp folder.
#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/recording/frmVideo_Playback.h"
#include "app/recording/playback_state.h"
#include "app/recording/recorded_list.h"
#include "bench/bench_support.h"
#include "lumo/recordplay/recorded_file_format.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Also the count each benchmark checks its last pass against.
constexpr int kRecordings = 10000;

// Writes all the recordings in its constructor; the scratch folder member deletes them when the
// object goes.
class RecordingFolder {
public:
    RecordingFolder()
    {
        for (int i = 0; i < kRecordings; ++i) {
            lumo::recfile::Header header;
            // Recordings start one minute apart, so no two share a start time: i = 1500 gives day
            // 2 at 01:00, and the last, i = 9999, day 7 at 22:39.
            const auto minute = static_cast<std::uint16_t>(i % 60);
            const auto hour = static_cast<std::uint16_t>(i / 60 % 24);
            header.firstFrame = {2026, 12, 0, static_cast<std::uint16_t>(1 + i / 1440 % 28), hour, minute, 0, 0};
            header.lastFrame = header.firstFrame;
            // Each recording spans 59 seconds.
            header.lastFrame.second = 59;
            header.names = {""};
            header.frameCount = 1;
            const auto head = lumo::recfile::headerBytes(header);
            char name[32];
            // Zero-padded to five digits, so name order is also time order.
            std::snprintf(name, sizeof name, "%05d.rec", i);
            std::ofstream out(folder_.path() / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
            // Starts with the JPEG start-of-image marker; the remaining 198 bytes are zero.
            const std::array<char, 200> frame{'\xFF', '\xD8'};
            out.write(frame.data(), frame.size());
        }
    }
    const fs::path& path() const { return folder_.path(); }

private:
    kdbench::ScratchFolder folder_;
};

const RecordingFolder& recordings()
{
    // Written on the first call and shared by the benchmarks, then removed at program exit.
    static const RecordingFolder folder;
    return folder;
}

QString folderText()
{
    return QString::fromStdString(recordings().path().string());
}

void BM_Reference(benchmark::State& state)
{
    // The paths are gathered before the clock starts, so walking the folder is not part of the
    // reference.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(recordings().path()))
        files.push_back(entry.path());
    std::array<std::uint8_t, lumo::recfile::kHeaderSize> header{};
    std::size_t read = 0;
    for (auto _ : state) {
        // Reset in each pass, so the check after the loop speaks for the last pass alone.
        read = 0;
        for (const fs::path& file : files) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            // A file that cannot be opened or gives a short read is not counted, which the final
            // check then reports.
            if (::read(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()))
                ++read;
            ::close(fd);
        }
        benchmark::DoNotOptimize(header);
    }
    if (read != kRecordings)
        state.SkipWithError("not every header was read");
}

void BM_Listing(benchmark::State& state)
{
    const QString folder = app::recording::listFolder(folderText());
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto names = app::recording::recordingNames(folder, QLatin1String(app::recording::kJpegExtension));
        // If the names cannot be had, an empty list takes their place and the line count check
        // fails the benchmark.
        const auto entries = app::recording::readRecordings(folder, names.value_or(std::vector<QString>{}));
        const auto order = app::recording::displayOrder(entries);
        lines = order.size();
        benchmark::DoNotOptimize(order);
    }
    if (lines != kRecordings)
        state.SkipWithError("not every recording was listed");
}

void BM_Window(benchmark::State& state)
{
    int lines = 0;
    for (auto _ : state) {
        // Both values are shared program state, set before the constructor runs so that each pass
        // starts alike.
        app::core::session().BrowserCameraIndex = -1;
        app::recording::playback().BrowserLastFolder = folderText();
        auto* browser = new app::recording::frmVideo_Playback();
        // The count must be read before the window is deleted.
        lines = browser->lstFile->count();
        delete browser;
        // Deleting the window and unloading the forms fall inside the measured time.
        app::core::forms::unloadAll();
    }
    if (lines != kRecordings)
        state.SkipWithError("the window did not list every recording");
}

}  // namespace

BENCHMARK(BM_Reference)->Name("browser_listing/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing)->Name("browser_listing/listing")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window)->Name("browser_listing/window")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must exist before any widget is made, and reads the platform choice set above; the 0 there
    // keeps a value the caller has already set.
    QApplication application(argc, argv);
    // The program folder is an empty scratch folder, declared here so that it outlives the run.
    kdbench::ScratchFolder home;
    kdbench::useProgramFolder(home.path());
    app::core::SessionState& s = app::core::session();
    s.AppPath = home.path();
    // The UI texts come from the source tree, not from the scratch folder.
    s.LocalizeFile = fs::path(KD_SOURCE_DIR) / "localize" / "Lumo.ini";
    return kdbench::runBenchmarks(argc, argv);
}
