// lumoc: the times and count of recordings made by the recording engine and
// then cut or altered, the camera-side list file entry by entry, and folder
// creation.

#include "lumoc/lumoc.h"

#include "engine_recordings.h"
#include "test_support.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using lumo::recfile::kFirstFrameTimeOffset;
using lumo::recfile::kFrameCountOffset;
using lumo::recfile::kHeaderSize;
using lumo::recfile::kLastFrameTimeOffset;

// at() fills only the date and the time down to the second, so neither stamp carries a chosen
// weekday or millisecond.
const lumo::SystemTime kStart = recordings::at(2026, 12, 17, 10, 0, 0);
const lumo::SystemTime kEnd = recordings::at(2026, 12, 17, 10, 4, 59);

// The two sides are different types, so the fields are compared one by one. Weekday and
// milliseconds are left out because at() does not set them in the expected value.
bool sameTime(const lumoc::SystemTime& a, const lumo::SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

struct InfoCase {
    const char* name;
    const char* file;
    std::function<void(const fs::path& file, const fs::path& settings)> make;
    std::int32_t result;
    std::int32_t count;        // expected count; -99: the out argument is untouched
    lumo::SystemTime first;    // expected times when the result is 0
    lumo::SystemTime last;
};

void good(const fs::path& file, const fs::path& settings)
{
    // Five frames of 200 bytes: the first four are stamped kStart and the last kEnd. The altering
    // rows below start from this file, so that one changed detail decides the result.
    recordings::record(file, kStart, kEnd, 5, settings);
}

// The out arguments tell the outcomes apart: kInfoOk fills times and count, kInfoUnfinished and
// kInfoCountTooLarge set the count to 0 but leave the times alone, and kInfoNotRecording touches
// nothing.
TEST(Lumoc, GetMjpegInfoReadsOnlyWhatTheFileHolds)
{
    kdtest::TempDir dir;
    // All rows share one folder, so each needs its own file name: record() asserts that the engine
    // got exactly the path it asked for.
    const std::vector<InfoCase> cases = {
        {"good", "a.rec", good, lumoc::kInfoOk, 5, kStart, kEnd},
        {"one frame", "b.rec", [](const fs::path& f, const fs::path& s) { recordings::record(f, kStart, kStart, 1, s); },
         lumoc::kInfoOk, 1, kStart, kStart},
        {"capital extension is still a recording", "c.REC", good, lumoc::kInfoOk, 5, kStart, kEnd},
        {"mpeg-4 recording", "d.m4r", good, lumoc::kInfoOk, 5, kStart, kEnd},
        {"zero start date", "e.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             // Eight zero bytes clear the first four 16-bit fields of the time, up to and
             // including the day, and leave the hour onwards as recorded.
             recordings::patch(f, kFirstFrameTimeOffset, {0, 0, 0, 0, 0, 0, 0, 0});
         },
         lumoc::kInfoUnfinished, 0, {}, {}},
        {"zero end day", "f.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             // The day lies 6 bytes into the time. Year and month stay valid, so this row passes
             // only if the day itself is looked at, and in the last frame's time too.
             recordings::patch(f, kLastFrameTimeOffset + 6, {0, 0});
         },
         lumoc::kInfoUnfinished, 0, {}, {}},
        {"count 0", "g.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             // A stored count of 0 is no error by itself: the valid times must still come back
             // with kInfoOk.
             recordings::patch(f, kFrameCountOffset, recordings::u32le(0));
         },
         lumoc::kInfoOk, 0, kStart, kEnd},
        {"count beyond the file", "h.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             // The five frames carry 5 * 200 = 1000 bytes, so 1001 claims more frames than there
             // are bytes of frame data.
             recordings::patch(f, kFrameCountOffset, recordings::u32le(5 * 200 + 1));
         },
         lumoc::kInfoCountTooLarge, 0, {}, {}},
        {"count above the signed range", "i.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             // One more than a signed 32-bit integer can hold. Taken as signed it would turn
             // negative and slip under a check that has only an upper limit.
             recordings::patch(f, kFrameCountOffset, recordings::u32le(0x80000000u));
         },
         lumoc::kInfoCountTooLarge, 0, {}, {}},
        {"header without frames", "j.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             // The header survives whole and still says 5 frames, but no frame data follows it, so
             // the file is judged by its count and not refused as a non-recording.
             fs::resize_file(f, kHeaderSize);
         },
         lumoc::kInfoCountTooLarge, 0, {}, {}},
        {"short header", "k.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             // One byte less than the row above, and the file no longer counts as a recording at
             // all.
             fs::resize_file(f, kHeaderSize - 1);
         },
         lumoc::kInfoNotRecording, -99, {}, {}},
        {"altered signature", "l.rec",
         [](const fs::path& f, const fs::path& s) {
             good(f, s);
             recordings::patch(f, 3, {'x'});
         },
         lumoc::kInfoNotRecording, -99, {}, {}},
        {"no recording", "m.rec", [](const fs::path& f, const fs::path&) { kdtest::writeFile(f, std::string(9000, 'z')); },
         lumoc::kInfoNotRecording, -99, {}, {}},
        {"empty file", "n.rec", [](const fs::path& f, const fs::path&) { kdtest::writeFile(f, {}); },
         lumoc::kInfoNotRecording, -99, {}, {}},
        {"missing file", "o.rec", [](const fs::path&, const fs::path&) {}, lumoc::kInfoNotRecording, -99, {}, {}},
        {"folder", "p.rec", [](const fs::path& f, const fs::path&) { fs::create_directory(f); },
         lumoc::kInfoNotRecording, -99, {}, {}},
        // A FIFO nobody writes: opening it must not wait for a writer.
        {"fifo", "q.rec", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         lumoc::kInfoNotRecording, -99, {}, {}},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.file;
        // A failed ASSERT inside make returns only from the function it stands in, so the checks
        // below still run for that row.
        c.make(file, dir / "LUMO.INI");
        // The sevens mark untouched times: neither year 7 nor second 7 occurs in kStart or kEnd.
        // Likewise -99 tells a count left alone from one set to 0.
        lumoc::SystemTime start{7, 7, 7, 7, 7, 7, 7, 7};
        lumoc::SystemTime end = start;
        std::int32_t count = -99;
        EXPECT_EQ(lumoc::GetMjpegInfo(file.string(), start, end, count), c.result);
        EXPECT_EQ(count, c.count);
        if (c.result == lumoc::kInfoOk) {
            EXPECT_TRUE(sameTime(start, c.first));
            EXPECT_TRUE(sameTime(end, c.last));
        } else {
            EXPECT_EQ(start.year, 7);
            EXPECT_EQ(end.second, 7);
        }
    }
    lumoc::SystemTime start, end;
    std::int32_t count = -99;
    EXPECT_EQ(lumoc::GetMjpegInfo("", start, end, count), lumoc::kInfoNotRecording);
    // The explicit length 7 keeps the NUL and the b behind it in the string; without it the string
    // would end at a.rec.
    EXPECT_EQ(lumoc::GetMjpegInfo(std::string("a.rec\0b", 7), start, end, count), lumoc::kInfoNotRecording);
}

// One list entry in the record's layout.
std::string listEntry(const std::string& name, std::uint16_t startHour, std::uint16_t endHour, std::int32_t count,
                      std::uint8_t padding = 0)
{
    // Layout of the 64 bytes: name at 0 to 26, padding at 27, start time at 28, end time at 44,
    // count at 60. Each time takes 16 bytes.
    std::string bytes(64, '\0');
    // At most 27 bytes are copied and no NUL is added; a shorter name is ended by the zeros
    // already there.
    std::memcpy(bytes.data(), name.data(), std::min<std::size_t>(name.size(), 27));
    bytes[27] = static_cast<char>(padding);
    const auto putTime = [&](std::size_t at, std::uint16_t hour) {
        // Only the hour varies, so swapped start and end times or a wrong entry show up in it. The
        // 4 is the weekday, Thursday.
        const std::uint16_t fields[8] = {2026, 12, 4, 17, hour, 30, 15, 500};
        for (int i = 0; i < 8; ++i) {
            // Low byte first: 2026 is 0x07EA and is stored as EA 07.
            bytes[at + 2 * i] = static_cast<char>(fields[i] & 0xFF);
            bytes[at + 2 * i + 1] = static_cast<char>(fields[i] >> 8);
        }
    };
    putTime(28, startHour);
    putTime(44, endHour);
    // Shifting is done on the unsigned value, so -1 becomes 0xFFFFFFFF and is stored as four FF
    // bytes.
    const auto u = static_cast<std::uint32_t>(count);
    for (int i = 0; i < 4; ++i)
        bytes[60 + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(Lumoc, GetFileListInfoFillsWholeEntriesOnly)
{
    kdtest::TempDir dir;
    const std::string longName(27, 'L');  // fills the field: no NUL of its own
    const fs::path list = dir / "KDLocalRecLST.lst";
    // Three whole entries and the first half of a fourth.
    kdtest::writeFile(list, listEntry("20261217083015.rec", 8, 9, 120) + listEntry(longName, 10, 11, 7, 0x5A) +
                                listEntry("b.rec", 12, 13, -1) + listEntry("cut.rec", 1, 2, 3).substr(0, 32));

    struct Case {
        const char* name;
        std::int32_t entry;
        const char* file;
        std::int32_t result;
        std::string recordName;  // when filled
        std::uint16_t startHour, endHour;
        std::int32_t count;
    };
    // The rows keep the pointer from c_str(), so this string must outlive them and stay unchanged.
    const std::string listPath = list.string();
    // The file is 3 * 64 + 32 = 224 bytes long; entry 3 starts at 192 and would need 256. Entry
    // 0x7FFFFFFF starts at 137438953408, which in 32 bits would wrap to -64.
    const std::vector<Case> cases = {
        {"first", 0, listPath.c_str(), lumoc::kListOk, "20261217083015.rec", 8, 9, 120},
        {"name filling its field", 1, listPath.c_str(), lumoc::kListOk, longName, 10, 11, 7},
        {"last whole entry", 2, listPath.c_str(), lumoc::kListOk, "b.rec", 12, 13, -1},
        {"half an entry", 3, listPath.c_str(), lumoc::kListNoEntry, {}, 0, 0, 0},
        {"beyond the file", 4, listPath.c_str(), lumoc::kListNoEntry, {}, 0, 0, 0},
        {"far beyond the file", 0x7FFFFFFF, listPath.c_str(), lumoc::kListNoEntry, {}, 0, 0, 0},
        {"negative entry", -1, listPath.c_str(), lumoc::kListBadArgument, {}, 0, 0, 0},
        {"no name", 0, nullptr, lumoc::kListBadArgument, {}, 0, 0, 0},
        {"empty name", 0, "", lumoc::kListBadArgument, {}, 0, 0, 0},
        {"missing file", 0, "no-such-list.lst", lumoc::kListUnreadable, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lumoc::FileListInfo record{};
        EXPECT_EQ(lumoc::GetFileListInfo(c.entry, c.file, &record), c.result);
        if (c.result != lumoc::kListOk) {
            const lumoc::FileListInfo zero{};
            EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0) << "a record the call did not fill stays zero";
            continue;
        }
        EXPECT_EQ(std::string(record.Name, strnlen(record.Name, sizeof record.Name + 1)), c.recordName);
        // Entry 1 was written with 0x5A in this byte, so the call must clear it rather than pass
        // it on.
        EXPECT_EQ(record.padding, 0);
        EXPECT_EQ(record.StartTime.year, 2026);
        EXPECT_EQ(record.StartTime.hour, c.startHour);
        EXPECT_EQ(record.StartTime.milliseconds, 500);
        EXPECT_EQ(record.EndTime.hour, c.endHour);
        EXPECT_EQ(record.EndTime.second, 15);
        EXPECT_EQ(record.Count, c.count);
    }
    lumoc::FileListInfo unused{};
    EXPECT_EQ(lumoc::GetFileListInfo(0, listPath.c_str(), nullptr), lumoc::kListBadArgument);
    // A relative name is found in the current folder.
    const fs::path saved = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before dir goes away. The
    // check in between is an EXPECT, which lets the restore run even when it fails.
    fs::current_path(dir.path());
    EXPECT_EQ(lumoc::GetFileListInfo(2, "KDLocalRecLST.lst", &unused), lumoc::kListOk);
    fs::current_path(saved);
    EXPECT_EQ(std::string(unused.Name), "b.rec");
}

TEST(Lumoc, MakeNewDirLeavesTheFolderInPlace)
{
    kdtest::TempDir dir;
    kdtest::writeFile(dir / "file", "x");
    struct Case {
        const char* name;
        std::string path;
        std::int32_t result;
        bool folderAfter;
    };
    // Order matters: the existing folder row relies on the first row having created rec. The
    // result is 0 for a created folder, 1 for one already there and -1 for failure.
    const std::vector<Case> cases = {
        {"new folder", (dir / "rec").string(), 0, true},
        {"new folder with parents", (dir / "a" / "b" / "c").string(), 0, true},
        {"trailing separator", (dir / "d").string() + "/", 0, true},
        {"existing folder", (dir / "rec").string(), 1, true},
        {"below a file", (dir / "file" / "x").string(), -1, false},
        {"a file", (dir / "file").string(), -1, false},
        {"empty", "", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lumoc::MakeNewDir(c.path), c.result);
        EXPECT_EQ(fs::is_directory(c.path), c.folderAfter);
    }
    struct stat st {};
    // Looks at b, a parent made on the way to c, so the mode is checked on more than the last
    // folder. The mask drops the file type bits.
    ASSERT_EQ(::stat((dir / "a" / "b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "folders the program creates are private";
}

}  // namespace
