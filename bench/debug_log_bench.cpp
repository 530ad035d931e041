// The debug log's line write against the bare file work it stands on. The
// streaming threads write these lines, so a line's cost is time taken from
// the stream:
//  debug_log_write/reference  write(2) of a finished loader line to a file
//                             kept open (appending)
//  debug_log_write/write      DebugLog::Write of the same line: format, open,
//                             append, close, under the lock
//  debug_log_write/disabled   DebugLog::Write with the log switched off
#include "bench/bench_support.h"
#include "stream/control/debug_log.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A loader line at level 200 as the log writes it.
constexpr const char* kLine = "2026/12/17 12:00:00 [200]\t\t\t\tCAsfLoader::CleanUp {\r\n";

kdbench::ScratchFolder& folder()
{
    static kdbench::ScratchFolder scratch;
    return scratch;
}

void writeReference(benchmark::State& state)
{
    const fs::path file = folder().path() / "reference.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot open the reference file");
        return;
    }
    const std::string line = kLine;
    for (auto _ : state) {
        const ssize_t n = ::write(fd, line.data(), line.size());
        benchmark::DoNotOptimize(n);
    }
    ::close(fd);
}

void writeLine(benchmark::State& state, bool enabled)
{
    stream::control::DebugLog log;
    log.SetPath((folder().path() / (enabled ? "Log.txt" : "Off.txt")).string());
    log.SetThreshold(stream::control::kGraphLogThreshold);
    log.SetEnabled(enabled);
    for (auto _ : state) {
        const int result = log.Write(200, "CAsfLoader::CleanUp {");
        benchmark::DoNotOptimize(result);
    }
    if (log.Write(200, "CAsfLoader::CleanUp {") != 0)
        state.SkipWithError("the line was not written");
    if (!enabled && fs::exists(folder().path() / "Off.txt"))
        state.SkipWithError("a switched-off log wrote its file");
}

void writeEnabled(benchmark::State& state)
{
    writeLine(state, true);
}

void writeDisabled(benchmark::State& state)
{
    writeLine(state, false);
}

}  // namespace

BENCHMARK(writeReference)->Name("debug_log_write/reference");
BENCHMARK(writeEnabled)->Name("debug_log_write/write");
BENCHMARK(writeDisabled)->Name("debug_log_write/disabled");

int main(int argc, char** argv)
{
    return kdbench::runBenchmarks(argc, argv);
}
