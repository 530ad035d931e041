// Arbitrary bytes as a recorded file, walked frame by frame and read by
// random frame access: every frame found lies inside the file, frames follow
// each other without gaps, and the walk always ends. A JPEG frame begins with
// FF D8 and is as long as its comment says, or 6 bytes shorter when it ends
// with FF D9 (the length + 6 that cameras write into their own comments).
// An MPEG-4 block runs to the next video object start code (00 00 01 00 to
// 00 00 01 1F), the code that begins each of the cameras' GOVs.
// The comment reader's shortcut for the usual opening of a comment reads
// every input as the item-by-item reading does.
//
// Input: one mode byte, then the file. Mode bit 0 picks the frame kind
// (0 JPEG, 1 MPEG-4); bit 1 puts a finished header in front of the rest,
// bit 2 an unfinished one (else the rest is the whole file).

#include "lumo/recordplay/frame_walker.h"
#include "lumo/recordplay/playback_engine.h"
#include "lumo/recordplay/recorded_file_format.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

using namespace lumo::recordplay;

// One scratch file for the whole run, rewritten for every input.
struct Scratch {
    std::filesystem::path path;
    int fd = -1;
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "walkfuzz-XXXXXX").string();
        fd = ::mkstemp(pattern.data());
        check(fd >= 0);
        path = pattern;
    }
    ~Scratch()
    {
        ::close(fd);
        ::unlink(path.c_str());
    }
    void write(const std::vector<std::uint8_t>& bytes)
    {
        check(::ftruncate(fd, 0) == 0);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            check(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const auto kind = (mode & 1) ? lumo::recfile::Kind::Mpeg4 : lumo::recfile::Kind::Jpeg;
    std::vector<std::uint8_t> file;
    if (mode & 6) {
        lumo::recfile::Header header;
        if (mode & 2) {
            header.firstFrame = {2026, 1, 0, 2, 3, 4, 5, 6};
            header.lastFrame = header.firstFrame;
            header.frameCount = 0xFFFFFFFF;
        }
        const auto bytes = (mode & 2) ? lumo::recfile::headerBytes(header) : lumo::recfile::newHeaderBytes();
        file.assign(bytes.begin(), bytes.end());
    }
    file.insert(file.end(), data + 1, data + size);
    scratch.write(file);

    {
        PlayInfo quick, byItems;
        const std::span<const std::uint8_t> rest(data + 1, size - 1);
        const bool read = ParseFrameComment(rest, quick);
        check(read == ParseFrameCommentByItems(rest, byItems));
        if (read) {
            check(quick.size == byItems.size && quick.reverse == byItems.reverse && quick.type == byItems.type);
            check(quick.x == byItems.x && quick.y == byItems.y && quick.format == byItems.format);
            check(quick.width == byItems.width && quick.height == byItems.height);
            check(quick.camera == byItems.camera && quick.fileName == byItems.fileName);
            const lumo::SystemTime& a = quick.time;
            const lumo::SystemTime& b = byItems.time;
            check(a.year == b.year && a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day &&
                  a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
                  a.milliseconds == b.milliseconds);
        }
    }

    RecordedFile recorded;
    check(recorded.open(scratch.path));
    check(recorded.length() == file.size());
    FrameWalker walker(recorded, kind);
    // Random access first, at indices taken from the input.
    for (std::size_t k = 1; k < size && k < 4; ++k) {
        if (const auto f = walker.frame(data[k] % 16))
            check(f->size > 0 && f->offset + f->size <= file.size());
    }
    const std::size_t count = walker.walkAll();
    check(walker.walkEnded());
    check(count <= (file.size() > lumo::recfile::kHeaderSize ? file.size() - lumo::recfile::kHeaderSize : 0));
    std::uint64_t next = lumo::recfile::kHeaderSize;
    for (std::size_t i = 0; i < count; ++i) {
        const auto f = walker.frame(i);
        check(f.has_value());
        check(f->offset == next && f->size > 0 && f->offset + f->size <= file.size());
        if (kind == lumo::recfile::Kind::Jpeg) {
            const std::uint8_t* const frame = file.data() + f->offset;
            PlayInfo comment;
            check(ParseFrameComment(std::span(frame, file.size() - f->offset), comment));
            check(frame[0] == 0xFF && frame[1] == 0xD8);
            check(comment.size == f->size ||
                  (comment.size == f->size + 6 && f->size >= 4 && frame[f->size - 2] == 0xFF &&
                   frame[f->size - 1] == 0xD9));
        } else {
            // A block starts where the file holds the two start code
            // prefixes (the second may lie in the next block) and holds no
            // video object start code (00 00 01 00..1F) after its first
            // byte, unless it is cut at the scan limit.
            const std::uint8_t* const block = file.data() + f->offset;
            check(f->offset + 7 <= file.size() && block[0] == 0 && block[1] == 0 && block[2] == 1 &&
                  block[4] == 0 && block[5] == 0 && block[6] == 1);
            if (f->size < kMpegScanLimit) {
                for (std::size_t k = 1; k + 3 < f->size; ++k)
                    check(!(block[k] == 0 && block[k + 1] == 0 && block[k + 2] == 1 && block[k + 3] <= 0x1F));
            }
            const bool endsAtCode = f->offset + f->size + 4 <= file.size() &&
                                    file[f->offset + f->size] == 0 && file[f->offset + f->size + 1] == 0 &&
                                    file[f->offset + f->size + 2] == 1 && file[f->offset + f->size + 3] <= 0x1F;
            check(endsAtCode || f->offset + f->size + 4 > file.size() || f->size == kMpegScanLimit);
            if (f->size == kMpegScanLimit) {
                // A block as long as the window or longer runs on to the next
                // video object start code or the end of the file; the item
                // keeps the window's worth of it.
                std::size_t end = f->offset + 1;
                while (end + 3 < file.size() &&
                       !(file[end] == 0 && file[end + 1] == 0 && file[end + 2] == 1 && file[end + 3] <= 0x1F))
                    ++end;
                if (end + 3 >= file.size())
                    end = file.size();
                check(end >= f->offset + f->size);
                next = end;
                continue;
            }
        }
        next = f->offset + f->size;
    }
    check(!walker.frame(count));

    // The engine over the same file: its play list yields the same frames.
    PlaybackEngine engine(kind, {});
    if (auto* play = engine.OpenPlayFile(scratch.path.string(), false)) {
        FileHeaderInfo header;
        if (engine.ReadFirstFileHeader(play, header, "alm") && !header.finished)
            check(header.frameCount == count);
        PlayInfo info;
        std::size_t frames = 0;
        for (bool ok = engine.GetFirstPlayInfo(play, info); ok; ok = engine.GetNextPlayInfo(play, info)) {
            check(frames < count);
            ++frames;
        }
        check(frames == count);
        engine.ClosePlayFile(play);
    }
    return 0;
}
