#pragma once
// What the benchmark programs share: a private scratch folder, the program
// folder the camera code reads its settings from, and the run of the
// registered benchmarks.

#include "platform/paths/paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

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

// Runs the registered benchmarks with the command line's options; 1 for
// options it does not know.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kdbench
