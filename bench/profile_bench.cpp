// Profile file reads and writes against the bare file work they stand on:
//  profile_read/reference    read the whole file with std::ifstream and find
//                            the key with a plain substring search
//  profile_read/read_string  profile::readString of a key near the end
//  profile_write/reference   write the file's bytes with std::ofstream
//  profile_write/write_string profile::writeString of a key near the end
//                            (read, edit, temp file, fsync, rename)
#include "bench/bench_support.h"
#include "platform/profile/profile_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace profile = platform::profile;

namespace {

// A temp folder holding a 200-line settings file: a comment line on top,
// then 20 sections of up to 9 keys, CRLF line ends like the program's own
// files. The key read and written is on the last line.
class SettingsFile {
public:
    SettingsFile() : file_(folder_.path() / "settings.ini")
    {
        std::ostringstream text;
        text << "; kd-m5u settings\r\n";
        for (int s = 0; s < 20; ++s) {
            text << "[Section" << s << "]\r\n";
            const int keys = s == 19 ? 8 : 9;
            for (int k = 0; k < keys; ++k)
                text << "Key" << k << "=value " << s << '.' << k << "\r\n";
        }
        bytes_ = text.str();
        std::ofstream(file_, std::ios::binary) << bytes_;
    }
    const fs::path& file() const { return file_; }
    const std::string& bytes() const { return bytes_; }

private:
    kdbench::ScratchFolder folder_;
    fs::path file_;
    std::string bytes_;
};

SettingsFile& settings()
{
    static SettingsFile file;
    return file;
}

constexpr const char* kSection = "Section19";
constexpr const char* kKey = "Key7";

void readReference(benchmark::State& state)
{
    const fs::path& file = settings().file();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto section = text.find("[Section19]");
        const auto key = text.find("\nKey7=", section);
        const auto end = text.find('\r', key);
        std::string value = text.substr(key + 6, end - key - 6);
        benchmark::DoNotOptimize(value);
    }
}

void readString(benchmark::State& state)
{
    const fs::path& file = settings().file();
    for (auto _ : state) {
        std::string value = profile::readString(file, kSection, kKey);
        benchmark::DoNotOptimize(value);
    }
    if (profile::readString(settings().file(), kSection, kKey) != "value 19.7")
        state.SkipWithError("wrong value read");
}

void writeReference(benchmark::State& state)
{
    const fs::path file = settings().file().parent_path() / "plain.ini";
    const std::string& bytes = settings().bytes();
    for (auto _ : state) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        benchmark::DoNotOptimize(out.good());
    }
}

void writeString(benchmark::State& state)
{
    const fs::path& file = settings().file();
    int n = 0;
    for (auto _ : state) {
        const bool ok = profile::writeString(file, kSection, kKey, (n++ & 1) ? "one" : "two");
        benchmark::DoNotOptimize(ok);
    }
}

}  // namespace

BENCHMARK(readReference)->Name("profile_read/reference");
BENCHMARK(readString)->Name("profile_read/read_string");
BENCHMARK(writeReference)->Name("profile_write/reference");
BENCHMARK(writeString)->Name("profile_write/write_string");

int main(int argc, char** argv)
{
    return kdbench::runBenchmarks(argc, argv);
}
