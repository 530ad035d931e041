// Arbitrary bytes as a recorded file and as a camera-side list file, read by
// lumoc: a recording's count never exceeds the bytes behind its header and
// its times are dated; a list entry is filled only when the file holds all of
// it, and a filled name always ends within its record.
//
// Input: one selector byte, then the file. Selector bit 0 picks the reader
// (0 recording, 1 list); for the recording, bit 1 puts a finished header in
// front of the rest (its count from the next four bytes); for the list, the
// upper bits give the entry number.

#include "lumoc/lumoc.h"
#include "lumo/recordplay/recorded_file_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

struct Scratch {
    std::string path;
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumocfuzz-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        check(fd >= 0);
        ::close(fd);
        path = pattern;
    }
    ~Scratch() { ::unlink(path.c_str()); }
    void write(const std::vector<std::uint8_t>& bytes) const
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        check(fd >= 0);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            check(n > 0);
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
};

bool dated(const lumoc::SystemTime& t)
{
    return t.year != 0 && t.month != 0 && t.day != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Scratch scratch;
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    std::vector<std::uint8_t> file;
    if ((selector & 1) == 0) {
        std::size_t rest = 1;
        if (selector & 2) {
            lumo::recfile::Header header;
            header.firstFrame.year = 2026;
            header.firstFrame.month = header.firstFrame.day = 1;
            header.lastFrame = header.firstFrame;
            if (size >= 5) {
                std::memcpy(&header.frameCount, data + 1, 4);
                rest = 5;
            }
            const auto bytes = lumo::recfile::headerBytes(header);
            file.assign(bytes.begin(), bytes.end());
        }
        file.insert(file.end(), data + rest, data + size);
        scratch.write(file);
        lumoc::SystemTime start, end;
        std::int32_t count = -7;
        const std::int32_t result = lumoc::GetMjpegInfo(scratch.path, start, end, count);
        if (result == lumoc::kInfoOk) {
            check(count >= 0);
            check(static_cast<std::uint64_t>(count) <= file.size() - lumo::recfile::kHeaderSize);
            check(dated(start) && dated(end));
        } else if (result == lumoc::kInfoNotRecording) {
            check(count == -7);
        } else {
            check(count == 0);
        }
        return 0;
    }
    const std::int32_t entry = selector >> 1;
    file.assign(data + 1, data + size);
    scratch.write(file);
    lumoc::FileListInfo record;
    std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
    const std::int32_t result = lumoc::GetFileListInfo(entry, scratch.path.c_str(), &record);
    const bool whole = (static_cast<std::size_t>(entry) + 1) * lumoc::kFileListEntrySize <= file.size();
    check((result == lumoc::kListOk) == whole);
    if (result == lumoc::kListOk) {
        check(record.padding == 0);
        check(std::memcmp(record.Name, file.data() + entry * lumoc::kFileListEntrySize, sizeof record.Name) == 0);
    } else {
        for (std::size_t i = 0; i < sizeof record; ++i)
            check(reinterpret_cast<const std::uint8_t*>(&record)[i] == 0xA5);
    }
    return 0;
}
