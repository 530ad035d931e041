// Appending a frame to a recording against the bare file write it stands on:
//  record_frame/reference/<bytes>  ::write of the frame to an open file
//  record_frame/engine/<bytes>     RecordingEngine::WriteRecordFrame of the
//                                  same bytes (free-space check of the
//                                  folder, append, bookkeeping)
// Both write into a memory file system (/dev/shm when there is one) so that
// the figures show the engine's own cost rather than the disk's moods, and
// both start a fresh file the same way every 16 MiB (outside the timing).
#include "bench/bench_support.h"
#include "lumo/recordplay/recording_engine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lumo::recordplay::RecordingEngine;

namespace {

constexpr std::uint64_t kRollBytes = 16ull << 20;

fs::path benchRoot()
{
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}


std::vector<std::uint8_t> frameBytes(std::size_t size)
{
    std::vector<std::uint8_t> frame(size);
    std::mt19937 random(7);
    for (auto& b : frame)
        b = static_cast<std::uint8_t>(random());
    frame[0] = 0xFF;
    frame[1] = 0xD8;
    return frame;
}

void reference(benchmark::State& state)
{
    const kdbench::ScratchFolder folder(benchRoot());
    const auto frame = frameBytes(static_cast<std::size_t>(state.range(0)));
    const fs::path file = folder.path() / "reference.rec";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::uint64_t written = 0;
    for (auto _ : state) {
        if (written >= kRollBytes) {
            state.PauseTiming();
            ::close(fd);
            fs::remove(file);
            fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            written = 0;
            state.ResumeTiming();
        }
        if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            state.SkipWithError("write failed");
        written += frame.size();
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void engine(benchmark::State& state)
{
    const kdbench::ScratchFolder folder(benchRoot());
    const auto frame = frameBytes(static_cast<std::size_t>(state.range(0)));
    const fs::path file = folder.path() / "20240102030405.rec";
    RecordingEngine recorder(folder.path() / "LUMO.INI");
    recorder.SetDiskThresholds(52428800, 52428800, 15728640);
    const lumo::SystemTime time = lumo::localTimeNow();
    auto handle = recorder.OpenRecordFile(file);
    if (!handle) {
        state.SkipWithError("cannot open a recording (free space below 50 MB?)");
        return;
    }
    std::uint64_t written = 0;
    for (auto _ : state) {
        if (written >= kRollBytes) {
            state.PauseTiming();
            recorder.CloseRecordFile(handle, 0);
            fs::remove(file);
            handle = recorder.OpenRecordFile(file);
            written = 0;
            state.ResumeTiming();
        }
        if (recorder.WriteRecordFrame(handle, frame, std::string_view(), time, 0) != frame.size()) {
            state.SkipWithError("write failed");
            break;
        }
        written += frame.size();
    }
    recorder.CloseRecordFile(handle, 0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

}  // namespace

BENCHMARK(reference)->Name("record_frame/reference")->Arg(30 * 1024)->Arg(100 * 1024);
BENCHMARK(engine)->Name("record_frame/engine")->Arg(30 * 1024)->Arg(100 * 1024);

int main(int argc, char** argv)
{
    return kdbench::runBenchmarks(argc, argv);
}
