#pragma once
// The capture's output file: created exclusively (an existing file is never
// truncated), written front to back, with the room in front rewritten at
// the end. Each failed write keeps its errno, so the session can tell a
// full disk from other failures.

#include <cstdint>
#include <span>
#include <string>

namespace stream::asf {

class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Creates `path` (mode 0600); false when it exists or cannot be made.
    bool create(const std::string& path);
    // Takes an already open descriptor (tests write to /dev/full with it).
    void adopt(int fd);
    bool isOpen() const { return fd_ >= 0; }

    bool append(std::span<const std::uint8_t> bytes);
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Flushes to the disk and closes; false when either fails.
    bool close();

    int lastErrno() const { return lastErrno_; }

private:
    int fd_ = -1;
    int lastErrno_ = 0;
};

}  // namespace stream::asf
