// Walking a recorded file against reading it:
//  walk_recording/reference          read the whole file sequentially (256 KiB reads)
//  walk_recording/walk               index every frame of the file (FrameWalker)
//  walk_recording/walk_length_plus_6 the same for a file whose frames say their
//                                    length plus 6, as older recordings do
//  walk_recording/play_list          every frame's play information through the
//                                    engine, as a host's MakeNextPlayInfo calls get it
//  walk_recording/frame_at           look up frames of the walked index at random
//                                    (each lookup reads the frame's comment again)
// The files: one hour at 30 frames per second (108,000 frames of 1-2 KB with
// correct comments), generated once into a temp folder; both are the same
// length, so the one reference serves both walks.
#include "bench/bench_support.h"
#include "lumo/picture/jfif.h"
#include "lumo/recordplay/frame_walker.h"
#include "lumo/recordplay/playback_engine.h"
#include "lumo/recordplay/recorded_file_format.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace lumo::recordplay;

namespace {

// The frame checks in walk and BM_PlayList and the range of indexes drawn in BM_FrameAt rest on
// this count.
constexpr int kFrames = 108000;

// Writes the whole file in its constructor, one header-plus-data frame after another. Files made
// with different sizeExtra values differ only in the digits of each frame's size item.
class HourRecording {
public:
    // sizeExtra: what each frame's size item says beyond its length.
    explicit HourRecording(std::size_t sizeExtra) : path_(folder_.path() / "20261217100000.rec")
    {
        lumo::recfile::Header header;
        header.firstFrame = {2026, 12, 0, 17, 10, 0, 0, 0};
        header.lastFrame = {2026, 12, 0, 17, 10, 59, 59, 967};
        header.names = {""};
        header.frameCount = kFrames;
        const auto head = lumo::recfile::headerBytes(header);
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        std::vector<std::uint8_t> frame(4096);
        constexpr std::string_view kSizeKey = "size = ";
        for (int i = 0; i < kFrames; ++i) {
            // 1,800 frames make a minute and 30 a second. Frame 1845 gets minute 1, second 61 % 60
            // = 1 and millisecond 15 * 33 = 495.
            lumo::SystemTime t{2026, 12, 0, 17, 10, static_cast<std::uint16_t>(i / 1800),
                               static_cast<std::uint16_t>(i / 30 % 60), static_cast<std::uint16_t>(i % 30 * 33)};
            // Data lengths spread over 400 to 1399 without a random source, so the file is the
            // same every time; frame 1 gets 400 + 919 = 1319. The largest product, 107999 * 7919,
            // still fits an int.
            const std::uint32_t data = 400 + static_cast<std::uint32_t>(i * 7919 % 1000);
            // Back to full size and zeros, so nothing of the previous frame is left and the
            // header, the data and the end marker fit in one buffer.
            frame.assign(4096, 0);
            const std::size_t length = lumo::BuildJfifHeader(frame, 320, 240, 1, 50, 0, data, t);
            // Filler from 0x10 to 0x7F. It never holds 0xFF, so no JPEG marker can appear in the
            // data before the end marker written below.
            for (std::uint32_t k = 0; k < data; ++k)
                frame[length + k] = static_cast<std::uint8_t>(0x10 + (k + i) % 0x70);
            frame[length + data] = 0xFF;
            frame[length + data + 1] = 0xD9;
            const std::size_t total = length + data + 2;
            if (sizeExtra != 0) {
                // The search covers only the header. Ten right-aligned characters replace the ten
                // after the key, so the frame keeps its length while its size item changes: a
                // 1,200-byte frame with sizeExtra 6 says 1206.
                const auto key = std::search(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length),
                                             kSizeKey.begin(), kSizeKey.end());
                char digits[16];
                std::snprintf(digits, sizeof digits, "%10zu", total + sizeExtra);
                std::copy_n(digits, 10, key + static_cast<std::ptrdiff_t>(kSizeKey.size()));
            }
            // Only the frame's own bytes go out, not the rest of the 4,096-byte buffer, so the
            // frames follow each other without gaps.
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(total));
        }
    }
    const fs::path& path() const { return path_; }

private:
    // Must stay declared before path_, which is initialised from it.
    kdbench::ScratchFolder folder_;
    fs::path path_;
};

// Each of the two recordings is written on its first use. The benchmarks fetch theirs before the
// timed loop, so writing it is not measured.
const HourRecording& recording()
{
    static const HourRecording file(0);
    return file;
}

const HourRecording& olderRecording()
{
    static const HourRecording file(6);
    return file;
}

void BM_Reference(benchmark::State& state)
{
    const fs::path& path = recording().path();
    std::vector<char> buffer(256 * 1024);
    std::uint64_t total = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n;
        // Starts again on each pass, so after the loop total is the size of one file, and
        // multiplying it by the iterations gives all bytes read.
        total = 0;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += static_cast<std::uint64_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

// Opens the file and builds the index from nothing on every pass; the counters describe the last
// one.
void walk(benchmark::State& state, const fs::path& path)
{
    std::size_t frames = 0, indexBytes = 0;
    for (auto _ : state) {
        RecordedFile file;
        file.open(path);
        FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
        frames = walker.walkAll();
        indexBytes = walker.indexBytes();
        benchmark::DoNotOptimize(frames);
    }
    if (frames != kFrames)
        state.SkipWithError("walk did not find every frame");
    state.counters["frames"] = static_cast<double>(frames);
    // The 1 avoids a division by zero when the walk found nothing.
    state.counters["bytes_per_frame"] = static_cast<double>(indexBytes) / static_cast<double>(frames ? frames : 1);
}

void BM_Walk(benchmark::State& state)
{
    walk(state, recording().path());
}

void BM_WalkLengthPlus6(benchmark::State& state)
{
    walk(state, olderRecording().path());
}

// The engine is made once, but every pass opens and closes its own play handle, so the cost of
// opening is part of the measured time.
void BM_PlayList(benchmark::State& state)
{
    const std::string path = recording().path().string();
    PlaybackEngine engine(lumo::recfile::Kind::Jpeg, {});
    std::size_t frames = 0;
    for (auto _ : state) {
        PlaybackEngine::PlayHandle play = engine.OpenPlayFile(path, true);
        PlayInfo info;
        frames = 0;
        // A false result ends the list; if the first call already fails, the count stays 0 and the
        // check below reports it.
        for (bool ok = engine.GetFirstPlayInfo(play, info); ok; ok = engine.GetNextPlayInfo(play, info))
            ++frames;
        engine.ClosePlayFile(play);
        benchmark::DoNotOptimize(frames);
    }
    if (frames != kFrames)
        state.SkipWithError("the play list did not hold every frame");
    state.counters["frames"] = static_cast<double>(frames);
}

// The index is built once before timing, so the loop measures the lookup and the small cost of
// drawing a number.
void BM_FrameAt(benchmark::State& state)
{
    RecordedFile file;
    file.open(recording().path());
    FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
    walker.walkAll();
    // The fixed seed gives every run the same order of lookups.
    std::mt19937 random(7);
    // Both bounds are included, hence kFrames - 1.
    std::uniform_int_distribution<std::size_t> pick(0, kFrames - 1);
    for (auto _ : state) {
        auto f = walker.frame(pick(random));
        benchmark::DoNotOptimize(f);
    }
    state.counters["bytes_per_frame"] = static_cast<double>(walker.indexBytes()) / kFrames;
}

}  // namespace

BENCHMARK(BM_Reference)->Name("walk_recording/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Name("walk_recording/walk")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkLengthPlus6)->Name("walk_recording/walk_length_plus_6")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayList)->Name("walk_recording/play_list")->Unit(benchmark::kMillisecond);
// Microseconds, because one iteration is a single lookup; the others each go through the whole
// file.
BENCHMARK(BM_FrameAt)->Name("walk_recording/frame_at")->Unit(benchmark::kMicrosecond);

// Needs no setup: the recordings are made on demand, so a run limited to some benchmarks writes
// only the files they use.
int main(int argc, char** argv)
{
    return kdbench::runBenchmarks(argc, argv);
}
