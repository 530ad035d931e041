#pragma once
// What the benchmark programs share: a private scratch folder, the program
// folder the camera code reads its settings from, and the run of the
// registered benchmarks.

#include "platform/paths/paths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kdbench {

// A new private folder under `root`, removed with everything in it when the
// object goes. Throws when it cannot be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& root = std::filesystem::temp_directory_path())
    {
        std::string pattern = (root / "kdbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder under " + root.string());
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes `folder` the program folder: the camera code reads its settings
// files there.
inline void useProgramFolder(const std::filesystem::path& folder)
{
    ::setenv("KDM5U_HOME", folder.c_str(), 1);
    platform::paths::resetForTests();
}

// Passes every report on to the reporter the command line asked for (the
// console's, or JSON for bench/ratios.py) and counts the benchmarks that
// ended with an error (SkipWithError), so that the run can fail.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ErrorCountingReporter(bool json)
    {
        if (json)
            inner_ = std::make_unique<benchmark::JSONReporter>();
        else
            inner_ = std::make_unique<benchmark::ConsoleReporter>();
    }
    bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                ++errors_;
        inner_->ReportRuns(runs);
    }
    void Finalize() override { inner_->Finalize(); }
    int errors() const { return errors_; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    int errors_ = 0;
};

// Runs the registered benchmarks with the command line's options; 1 for
// options it does not know, 2 when any benchmark reported an error.
inline int runBenchmarks(int& argc, char** argv)
{
    bool json = false;
    for (int i = 1; i < argc; ++i)
        json = json || std::string_view(argv[i]) == "--benchmark_format=json";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorCountingReporter reporter(json);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.errors() > 0) {
        std::fprintf(stderr, "%d benchmark(s) reported an error\n", reporter.errors());
        return 2;
    }
    return 0;
}

}  // namespace kdbench
