#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>

namespace kdtest {

// True when the tests run under continuous integration (the environment
// variable CI set to anything but "", "0" or "false").
bool underCi();

// What a test that lacks an installed tool or package reports: a skip on a
// developer's machine, a failure under continuous integration, where the
// install script provides everything the tests use.
testing::TestPartResult::Type missingToolResult();

// A fresh folder under the system temp folder, removed with its content when
// the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs the Qt event loop until pred() is true or the time is up; returns
// pred()'s last value. Use it wherever a result arrives through posted
// messages or socket notifiers.
bool waitFor(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Fails the test and ends the test program at once. For an operation that
// missed its deadline and still runs on a thread nothing can stop: waiting
// for it would block until the test runner's time-out, and going on would
// free what it still uses.
[[noreturn]] void failStuck(const std::string& what);

// Runs the Qt event loop for the given time, at least one pass (0 handles
// what is already posted).
void pumpEvents(std::chrono::milliseconds duration);

// Whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// Files of this process may grow to `limit` bytes at most while it lives:
// a write beyond fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace kdtest

// Use as GTEST_SKIP() for a missing tool or package:
//   if (!haveTool) KD_MISSING_TOOL() << "cjpeg is not installed";
// Skips locally, fails under continuous integration.
#define KD_MISSING_TOOL() \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, "", ::kdtest::missingToolResult()) << "missing tool or package: "
