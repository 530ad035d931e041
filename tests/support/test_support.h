#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace kdtest {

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

// Runs the Qt event loop for the given time.
void pumpEvents(std::chrono::milliseconds duration);

// Whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kdtest
