#pragma once
// The camera control's raw dump of a received MPEG-4 stream: each start of
// the stream empties the file and the receive thread appends the payload of
// every datagram to it.
//
// The file is capped: once a payload would take it past the limit, that
// payload and every later one are dropped (and counted), so that the file
// holds whole payloads from the start of the stream and never grows past
// the limit. A limit of 0 switches the dump off (the old file is still
// removed at the start, so that no earlier stream's dump is mistaken for
// this one's). The file is private to the user (0600).

#include <cstdint>
#include <filesystem>
#include <span>

namespace lumo {

class RtpDumpFile {
public:
    static constexpr std::uint64_t kDefaultLimit = 64ull * 1024 * 1024;

    RtpDumpFile() = default;
    ~RtpDumpFile();
    RtpDumpFile(const RtpDumpFile&) = delete;
    RtpDumpFile& operator=(const RtpDumpFile&) = delete;

    // Removes the file at path and, unless limit is 0, creates it anew.
    // False when it could not be created (every append then drops).
    bool restart(const std::filesystem::path& path, std::uint64_t limit);
    // Appends the whole payload, or drops it whole when it does not fit
    // under the limit or cannot be written. True when written.
    bool append(std::span<const std::uint8_t> payload);
    void close();

    std::uint64_t written() const { return written_; }
    std::uint64_t droppedBytes() const { return dropped_; }

private:
    int fd_ = -1;
    std::uint64_t limit_ = kDefaultLimit;
    std::uint64_t written_ = 0;
    std::uint64_t dropped_ = 0;
    bool full_ = false;
};

}  // namespace lumo
