/*
 * Reads recording headers and fixed-size list entries out of regular files, and creates folder
 * chains. Both readers follow the same path: open a ReadOnlyFile, test the wanted range against
 * the size taken at open, copy the bytes into a local array, decode them, and write the caller's
 * result last. The engine's own parser decodes the recording header, while list entries are
 * decoded here byte by byte. Nothing is shared between calls, and each descriptor is closed when
 * its function returns.
 */
#include "lumoc/lumoc.h"

#include "lumo/recordplay/recorded_file_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <system_error>

namespace lumoc {

namespace {

// An open file descriptor, closed on scope exit.
class ReadOnlyFile {
public:
    // Opens without blocking (a FIFO or device never stalls the caller) and
    // keeps the descriptor only for a regular file.
    explicit ReadOnlyFile(const char* path)
    {
        fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return;
        struct stat st {};
        // The sign of st_size is tested here because the cast below would turn a negative size
        // into a huge unsigned one that passes every range check.
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would hold the same descriptor number and close it a second time.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool open() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }

    // Reads exactly out.size() bytes at offset; false when the file ends
    // first or a read fails.
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) const
    {
        // pread may deliver fewer bytes than asked, so the loop continues from offset + done until
        // the span is full. An interrupted call is retried, while a result of 0 means the file
        // ended early.
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

SystemTime fromEngine(const lumo::SystemTime& t)
{
    return {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// Low byte first, whatever the host's byte order: bytes E8 07 give 0x07E8, which is 2024.
std::uint16_t u16At(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

SystemTime timeAt(const std::uint8_t* at)
{
    return {u16At(at), u16At(at + 2), u16At(at + 4), u16At(at + 6),
            u16At(at + 8), u16At(at + 10), u16At(at + 12), u16At(at + 14)};
}

}  // namespace

std::int32_t GetMjpegInfo(const std::string& path, SystemTime& start, SystemTime& end, std::int32_t& count)
{
    // c_str() ends at the first NUL, so a path with one inside would open a different, shorter
    // name.
    if (path.empty() || path.find('\0') != std::string::npos)
        return kInfoNotRecording;
    const ReadOnlyFile file(path.c_str());
    if (!file.open() || file.size() < lumo::recfile::kHeaderSize)
        return kInfoNotRecording;
    std::array<std::uint8_t, lumo::recfile::kHeaderSize> bytes{};
    if (!file.readAt(0, bytes))
        return kInfoNotRecording;
    const std::optional<lumo::recfile::Header> header = lumo::recfile::parseHeader(bytes);
    if (!header)
        return kInfoNotRecording;
    if (!lumo::recfile::isFinished(*header)) {
        count = 0;
        return kInfoUnfinished;
    }
    // Every frame takes at least one byte behind the header: a count beyond
    // that is a damaged header, and the players would index past the end.
    const std::uint64_t frameBytes = file.size() - lumo::recfile::kHeaderSize;
    // With 10 bytes behind the header, a count of 10 passes and 11 is refused. The second test
    // keeps the cast to a signed 32-bit count from going negative.
    if (header->frameCount > frameBytes ||
        header->frameCount > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        count = 0;
        return kInfoCountTooLarge;
    }
    start = fromEngine(header->firstFrame);
    end = fromEngine(header->lastFrame);
    count = static_cast<std::int32_t>(header->frameCount);
    return kInfoOk;
}

std::int32_t GetFileListInfo(std::int32_t entry, const char* listFile, FileListInfo* record)
{
    if (entry < 0 || !listFile || !*listFile || !record)
        return kListBadArgument;
    const ReadOnlyFile file(listFile);
    if (!file.open())
        return kListUnreadable;
    // Widened before multiplying, so a large entry number cannot overflow 32 bits.
    const std::uint64_t offset = static_cast<std::uint64_t>(entry) * kFileListEntrySize;
    // Testing offset first keeps the subtraction from wrapping. Entry 2 starts at 128, so a
    // 191-byte file leaves 63 bytes and has no such entry.
    if (offset > file.size() || file.size() - offset < kFileListEntrySize)
        return kListNoEntry;
    std::array<std::uint8_t, kFileListEntrySize> bytes{};
    if (!file.readAt(offset, bytes))
        return kListUnreadable;
    FileListInfo filled{};
    std::memcpy(filled.Name, bytes.data(), sizeof filled.Name);
    filled.padding = 0;
    // Offsets follow the record layout: 27 name bytes and 1 padding byte put the start time at 28,
    // and two 16-byte times put the count at 60.
    filled.StartTime = timeAt(bytes.data() + 28);
    filled.EndTime = timeAt(bytes.data() + 44);
    filled.Count = static_cast<std::int32_t>(static_cast<std::uint32_t>(u16At(bytes.data() + 60)) |
                                             (static_cast<std::uint32_t>(u16At(bytes.data() + 62)) << 16));
    *record = filled;
    return kListOk;
}

std::int32_t MakeNewDir(const std::string& path)
{
    namespace fs = std::filesystem;
    if (path.empty() || path.find('\0') != std::string::npos)
        return -1;
    std::error_code ec;
    const fs::path folder(path);
    if (fs::is_directory(folder, ec))
        return 1;
    // Each missing folder from the top down, private to the user.
    fs::path built;
    for (const fs::path& part : folder) {
        built /= part;
        if (fs::is_directory(built, ec))
            continue;
        // EEXIST is tolerated because another process may create the folder after the check above.
        // If the name belongs to something other than a folder, the final is_directory test
        // reports the failure.
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    return fs::is_directory(folder, ec) ? 0 : -1;
}

}  // namespace lumoc
