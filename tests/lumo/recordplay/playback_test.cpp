// Playback: walking recorded files frame by frame, play lists, random access
// and frame extraction, on recordings written here byte by byte.

#include "lumo/recordplay/frame_walker.h"
#include "lumo/recordplay/playback_engine.h"
#include "lumo/recordplay/recording_engine.h"
#include "platform/paths/paths.h"
#include "recording_files.h"
#include "test_support.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>

using namespace lumo::recordplay;
using namespace recordingtest;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Compares down to the millisecond but leaves out the field between month and day, which an
// expected value below sets to 0.
bool sameTime(const lumo::SystemTime& a, const lumo::SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.milliseconds == b.milliseconds;
}

// A size value as the comment holds it: ten characters, right-aligned.
std::string sizeDigits(std::uint64_t size)
{
    // 1234 becomes six blanks and "1234". setSize below copies exactly ten characters, so the
    // padding must not be lost; the buffer has room for ten digits and the closing zero.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%10llu", static_cast<unsigned long long>(size));
    return digits;
}

// Truncates, so a test can write the same name for each of its cases without bytes of a longer
// earlier file staying behind. The stream closes on return, and the file is complete before a
// reader opens it.
void writeBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives every test a home folder of its own with an empty "rec" folder in it, so a pattern such as
// "*.rec" matches only what the test itself has written.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home_.path().c_str(), 1);
        // The reset follows the change of the variable, here and in TearDown, so that the new
        // value already holds when the paths are reset.
        platform::paths::resetForTests();
        folder_ = home_.path() / "rec";
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    // A recording of `count` decodable frames; frame starts go to offsets.
    Bytes recording(int count, bool finished, std::vector<std::uint64_t>* offsets = nullptr)
    {
        // A finished header is given the count and the times of the first and last frame. An
        // unfinished one gets none of them, so a reader has to take them from the frames.
        Bytes file = finished ? finishedHeader(static_cast<std::uint32_t>(count), frameTime(0), frameTime(count - 1))
                              : unfinishedHeader();
        for (int i = 0; i < count; ++i) {
            // The size before the frame is appended is the offset it will start at; for frame 0
            // that is the length of the header.
            if (offsets)
                offsets->push_back(file.size());
            const Bytes frame = encodedFrame(i, frameTime(i));
            file.insert(file.end(), frame.begin(), frame.end());
        }
        return file;
    }

    // Returns the full path, which is also what the play list and PlayInfo::file are compared
    // with.
    fs::path write(const std::string& name, const Bytes& bytes)
    {
        writeBytes(folder_ / name, bytes);
        return folder_ / name;
    }

    kdtest::TempDir home_;
    fs::path folder_;
};

TEST_F(PlaybackTest, WalkFindsEveryFrameWithItsTimeAndOffset)
{
    std::vector<std::uint64_t> offsets;
    const Bytes bytes = recording(25, true, &offsets);
    const fs::path path = write("20261217100000.rec", bytes);

    RecordedFile file;
    ASSERT_TRUE(file.open(path));
    // Random access before any walk, then the whole walk.
    FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
    const auto f17 = walker.frame(17);
    ASSERT_TRUE(f17);
    EXPECT_EQ(f17->offset, offsets[17]);
    EXPECT_TRUE(sameTime(f17->time, frameTime(17)));
    EXPECT_EQ(walker.walkAll(), 25u);
    // The frames are 0 to 24, so 25 is the first index behind the last one.
    EXPECT_FALSE(walker.frame(25));
    for (int i = 0; i < 25; ++i) {
        const auto f = walker.frame(static_cast<std::size_t>(i));
        ASSERT_TRUE(f) << i;
        EXPECT_EQ(f->file, path);
        EXPECT_EQ(f->offset, offsets[i]);
        // Frames lie end to end: one ends where the next starts, and frame 24 ends with the file.
        const std::uint64_t end = i + 1 < 25 ? offsets[i + 1] : bytes.size();
        EXPECT_EQ(f->size, end - offsets[i]);
        EXPECT_TRUE(sameTime(f->time, frameTime(i))) << i;
        EXPECT_EQ(f->camera, "cam");
        EXPECT_EQ(f->format, 1);
        // The comment reader of the camera module agrees on the time stamp.
        const std::span<const std::uint8_t> frameBytes(bytes.data() + f->offset, f->size);
        EXPECT_TRUE(sameTime(lumo::ParseJpegComment(frameBytes, nullptr), frameTime(i)));
    }

    // The same frames through the engine's play list.
    PlaybackEngine engine(lumo::recfile::Kind::Jpeg, {});
    auto* play = engine.OpenPlayFile(path.string(), true);
    ASSERT_NE(play, nullptr);
    FileHeaderInfo header;
    ASSERT_TRUE(engine.ReadFirstFileHeader(play, header));
    EXPECT_EQ(header.frameCount, 25u);
    EXPECT_TRUE(header.finished);
    PlayInfo info;
    ASSERT_TRUE(engine.GetFirstPlayInfo(play, info));
    // GetFirstPlayInfo has already given frame 0. Counting from 1 makes `frames` the index of the
    // frame the next call gives as well as the number given so far.
    int frames = 1;
    while (engine.GetNextPlayInfo(play, info)) {
        ASSERT_LT(frames, 26);
        EXPECT_EQ(info.offset, offsets[frames]);
        ++frames;
    }
    EXPECT_EQ(frames, 25);
    // Asking again behind the end must keep failing and not start over.
    EXPECT_FALSE(engine.GetNextPlayInfo(play, info));
    engine.ClosePlayFile(play);
    EXPECT_FALSE(engine.isListed(play));
}

TEST_F(PlaybackTest, ItemsOfTheCommentAreRead)
{
    // Covers each item the reader knows, an item without blanks around its "=" (type=20), a camera
    // name with a blank in it and, at the end, an item it does not know, which must not fail the
    // frame.
    const std::string text = "size = 1234; reverse = 1; timestamp = 20021213120005123; camera = Gate 2; type=20;"
                             " format = 3; xpos = 12; ypos = 34; width = 640; height = 480; filename = a.jpg; odd = 9;";
    // Start of image (FF D8), then an FF E0 segment whose length 4 covers the length field itself
    // and two data bytes, then the FF FE marker of the comment. The reader has to step over the
    // first segment to reach the comment.
    Bytes frame = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xFE};
    // A JPEG segment length counts its own two bytes, hence the 2, and is stored high byte first.
    const std::size_t length = text.size() + 2;
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.insert(frame.end(), text.begin(), text.end());
    frame.push_back(0xFF);
    PlayInfo info;
    ASSERT_TRUE(ParseFrameComment(frame, info));
    EXPECT_EQ(info.size, 1234u);
    EXPECT_EQ(info.reverse, 1);
    // 20021213120005123 splits into 2002, 12, 13, 12, 00, 05 and 123 milliseconds. The 0 after the
    // month is the field sameTime leaves out.
    EXPECT_TRUE(sameTime(info.time, lumo::SystemTime{2002, 12, 0, 13, 12, 0, 5, 123}));
    EXPECT_EQ(info.camera, "Gate 2");
    EXPECT_EQ(info.type, 20);
    EXPECT_EQ(info.format, 3);
    EXPECT_EQ(info.x, 12);
    EXPECT_EQ(info.y, 34);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.fileName, "a.jpg");

    // A time stamp cut by ";" fails the frame.
    const std::string cut = "size = 1234; timestamp = 2002121312;";
    // Reuses the ten bytes up to and including the comment marker. The high length byte can be 0
    // because the text is short: 36 characters and 2 make 38.
    Bytes bad(frame.begin(), frame.begin() + 10);
    bad.push_back(0);
    bad.push_back(static_cast<std::uint8_t>(cut.size() + 2));
    bad.insert(bad.end(), cut.begin(), cut.end());
    // A fresh PlayInfo, so nothing read from the good frame is carried over.
    PlayInfo other;
    EXPECT_FALSE(ParseFrameComment(bad, other));
}

// The usual opening of a comment ("size = %10d; reverse = %d; timestamp =
// ...; camera = ...;") is read in one go; every near miss of it must read as
// the item-by-item reading reads it.
TEST(FrameComment, UsualOpeningReadsAsItemByItem)
{
    // Where `read` is false, size and camera are not looked at; the cases fill in 0 and an empty
    // name.
    struct Case {
        const char* name;
        std::string text;
        bool read;              // the frame has a readable comment
        std::uint32_t size;     // when read
        std::string camera;
    };
    const std::string stamp = "timestamp = 20021213120005123";
    // The usual opening has a size field of exactly ten characters, so most cases keep that width
    // and break one thing behind it. Items are read in order and a later one replaces an earlier
    // one: size 77 wins over 1234, and a bad second time stamp fails a frame whose first one was
    // good. A bad size does not fail the frame: 9999999999 is more than 32 bits hold and reads as
    // 0, as blanks do, while "12 34" reads as 12, up to the blank.
    const Case cases[] = {
        {"as the control writes it", "size =       1234; reverse = 0; " + stamp + "; camera = ;", true, 1234, ""},
        {"a camera with motion items", "size =       1240; reverse = 1; " + stamp +
             "; camera = Gate 2; motion = 1; mask = 80; \x01;\x02;", true, 1240, "Gate 2"},  // raw mask bytes
        {"blanks and = before the camera", "size =       1234; reverse = 0; " + stamp + "; camera =  = x;", true, 1234,
         "x"},
        {"a later size wins", "size =       1234; reverse = 0; " + stamp + "; camera = ; size = 77;", true, 77, ""},
        {"a later time stamp cut short", "size =       1234; reverse = 0; " + stamp + "; camera = ; timestamp = 12;",
         false, 0, ""},
        {"time stamp cut by ;", "size =       1234; reverse = 0; timestamp = 2002121312000;5123; camera = ;", false, 0,
         ""},
        // The blank is passed over, so the 17 characters reach the ";".
        {"a blank before a time stamp", "size =       1234; reverse = 0; timestamp =  2002121312000512; camera = ;",
         false, 0, ""},
        {"no reverse value", "size =       1234; reverse = ; " + stamp + "; camera = ;", true, 1234, ""},
        {"size digits split", "size =     12 34; reverse = 0; " + stamp + "; camera = ;", true, 12, ""},
        {"size too big", "size = 9999999999; reverse = 0; " + stamp + "; camera = ;", true, 0, ""},
        {"size of blanks", "size =           ; reverse = 0; " + stamp + "; camera = ;", true, 0, ""},
        {"no camera item", "size =       1234; reverse = 0; " + stamp + ";", true, 1234, ""},
        {"camera cut by the end", "size =       1234; reverse = 0; " + stamp + "; camera = Ga", true, 1234, "Ga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& text = c.text;
        Bytes frame = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xFE};
        frame.push_back(static_cast<std::uint8_t>((text.size() + 2) >> 8));
        frame.push_back(static_cast<std::uint8_t>((text.size() + 2) & 0xFF));
        frame.insert(frame.end(), text.begin(), text.end());
        // End of image. In the case cut by the end, the camera name has to stop at the segment's
        // length, giving "Ga", and must not run on into these two bytes.
        frame.insert(frame.end(), {0xFF, 0xD9});

        // Two separate results: ParseFrameComment may take the quick way, ParseFrameCommentByItems
        // goes item by item. They have to agree on failure as well as on the values.
        PlayInfo quick, byItems;
        const bool read = ParseFrameComment(frame, quick);
        EXPECT_EQ(read, c.read);
        ASSERT_EQ(ParseFrameCommentByItems(frame, byItems), read);
        // After a failed read the contents of the two results are not compared.
        if (!read)
            continue;
        EXPECT_EQ(quick.size, c.size);
        EXPECT_EQ(quick.camera, c.camera);
        EXPECT_EQ(quick.size, byItems.size);
        EXPECT_EQ(quick.reverse, byItems.reverse);
        EXPECT_EQ(quick.camera, byItems.camera);
        EXPECT_TRUE(sameTime(quick.time, byItems.time));
    }
}

// Damage of every kind ends the walk of that file at the last sound frame.
TEST_F(PlaybackTest, DamagedFilesEndTheWalkBeforeTheDamage)
{
    // `damage` changes the recording's bytes in place and gets the frame starts as they were
    // before; `frames` is how many frames the walk must still find.
    struct Case {
        const char* name;
        std::function<void(Bytes&, const std::vector<std::uint64_t>&)> damage;
        std::size_t frames;
    };
    // Overwrites ten characters in place, so no later frame moves and the offsets stay right. Only
    // what the comment says changes, not the frame itself. The search begins at the frame's start
    // and so finds that frame's own size.
    auto setSize = [](Bytes& b, std::uint64_t at, const char* digits) {
        // The size value's ten characters follow "size = " in the comment.
        const std::string needle = "size = ";
        auto it = std::search(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), needle.begin(), needle.end());
        std::copy(digits, digits + 10, it + static_cast<std::ptrdiff_t>(needle.size()));
    };
    // Ten frames are recorded, so damage that makes frame n unreadable leaves n frames: size 0 in
    // frame 3 leaves frames 0 to 2. A size that is wrong but lies inside the file still counts its
    // own frame, and the walk then ends because no frame starts where the size points: size 1 in
    // frame 6 leaves 7. 4000000000 fits in 32 bits but points past the end of the file; 9999999999
    // does not even fit.
    const Case cases[] = {
        {"truncated last frame", [](Bytes& b, const auto&) { b.resize(b.size() - 100); }, 9},
        {"size 0", [&](Bytes& b, const auto& o) { setSize(b, o[3], "         0"); }, 3},
        {"size past the end", [&](Bytes& b, const auto& o) { setSize(b, o[2], "4000000000"); }, 2},
        {"size too big for 32 bits", [&](Bytes& b, const auto& o) { setSize(b, o[2], "9999999999"); }, 2},
        {"size of one byte", [&](Bytes& b, const auto& o) { setSize(b, o[6], "         1"); }, 7},
        // Neither the exact length nor the length + 6: the frame is taken at
        // its word, and the walk ends at the next "frame".
        {"size 3 more than the frame", [&](Bytes& b, const auto& o) {
             setSize(b, o[3], sizeDigits(o[4] - o[3] + 3).c_str());
         }, 4},
        {"last frame's size 5 more than the frame", [&](Bytes& b, const auto& o) {
             setSize(b, o[9], sizeDigits(b.size() - o[9] + 5).c_str());
         }, 9},
        {"garbage body", [](Bytes& b, const auto& o) {
             // A fixed pattern and not random bytes, so each run sees the same damage. It covers
             // everything from the start of frame 5 to the end.
             for (std::uint64_t k = o[5]; k < b.size(); ++k)
                 b[k] = static_cast<std::uint8_t>(k * 131 + 7);
         }, 5},
        {"missing comment", [](Bytes& b, const auto& o) { b[o[1] + 21] = 0xE1; }, 1},
        {"nothing after the header", [](Bytes& b, const auto&) { b.resize(lumo::recfile::kHeaderSize); }, 0},
        {"huge header count", [](Bytes& b, const auto&) {
             // All four bytes set make the header claim 4294967295 frames, but the walk goes by
             // the frames themselves and still finds ten.
             for (int k = 0; k < 4; ++k)
                 b[lumo::recfile::kFrameCountOffset + k] = 0xFF;
         }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> offsets;
        // Built anew for each case, since the damage is done in place.
        Bytes bytes = recording(10, true, &offsets);
        c.damage(bytes, offsets);
        const fs::path path = write("damaged.rec", bytes);

        RecordedFile file;
        // Opening has to succeed for every case, even with nothing behind the header; damage to
        // the frames shows only in the walk.
        ASSERT_TRUE(file.open(path));
        FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
        EXPECT_EQ(walker.walkAll(), c.frames);
        EXPECT_TRUE(walker.walkEnded());
        EXPECT_FALSE(walker.frame(c.frames));
        // An index far beyond the end must be answered with nothing as well, also where the header
        // claims that many frames.
        EXPECT_FALSE(walker.frame(std::size_t{0xFFFFFFFF}));
        // Every frame found lies inside the file and can be read whole.
        for (std::size_t i = 0; i < c.frames; ++i) {
            const auto f = walker.frame(i);
            ASSERT_TRUE(f);
            EXPECT_LE(f->offset + f->size, bytes.size());
            // The buffer has the size the walker reported, so a frame counted with a wrong size
            // must still be readable over that whole length.
            std::vector<std::uint8_t> data(f->size);
            EXPECT_TRUE(PlaybackEngine::ReadFrameData(path, f->offset, data));
        }

        // The engine's play list stops at the same place.
        PlaybackEngine engine(lumo::recfile::Kind::Jpeg, {});
        auto* play = engine.OpenPlayFile(path.string(), false);
        ASSERT_NE(play, nullptr);
        PlayInfo info;
        // `frames` is 0 when there is no first frame, and the loop is then skipped. Its upper
        // bound lets the count go one past the expected number, so a list that does not end fails
        // the comparison below and does not hang the test.
        std::size_t frames = engine.GetFirstPlayInfo(play, info) ? 1 : 0;
        while (frames > 0 && frames <= c.frames && engine.GetNextPlayInfo(play, info))
            ++frames;
        EXPECT_EQ(frames, c.frames);
        engine.ClosePlayFile(play);
    }
}

// Frames whose comment says their length plus 6 (cameras that write their
// own comment; every frame of older recordings) play whole, alone or mixed
// with frames that say their exact length.
TEST_F(PlaybackTest, FramesSayingTheirLengthPlusSixArePlayedWhole)
{
    // Each letter of `layout` makes one frame, so its length is also the frame count: "epeppeep"
    // is eight frames, four of them with a stated size 6 too large.
    struct Case {
        const char* name;
        std::string layout;  // a letter a frame: e exact length, p length + 6
        bool finished;       // else the count comes from the walk
    };
    const Case cases[] = {
        {"older recording, every frame length + 6", "pppppppp", true},
        {"camera frames among built ones", "epeppeep", true},
        {"length + 6 on the last frame only", "eeep", true},
        {"a single frame", "p", true},
        {"recording cut short", "ppepp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t count = c.layout.size();
        Bytes bytes = c.finished ? finishedHeader(static_cast<std::uint32_t>(count), frameTime(0),
                                                  frameTime(static_cast<int>(count) - 1))
                                 : unfinishedHeader();
        // Kept one by one beside the joined file, to compare sizes and extracted bytes with what
        // was stored.
        std::vector<Bytes> frames;
        std::vector<std::uint64_t> offsets;
        for (std::size_t i = 0; i < count; ++i) {
            const int n = static_cast<int>(i);
            // The last argument is added only to the size the comment states. The frame's real
            // length does not change, and neither do the offsets, which are taken from the bytes
            // written.
            frames.push_back(encodedFrame(n, frameTime(n), c.layout[i] == 'p' ? 6 : 0));
            offsets.push_back(bytes.size());
            bytes.insert(bytes.end(), frames.back().begin(), frames.back().end());
        }
        const fs::path path = write("20261217100000.rec", bytes);

        RecordedFile file;
        ASSERT_TRUE(file.open(path));
        FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
        EXPECT_EQ(walker.walkAll(), count);

        PlaybackEngine engine(lumo::recfile::Kind::Jpeg, {});
        // Each case writes the same file name, so the pattern finds at most this one recording.
        auto* play = engine.OpenPlayFile((folder_ / "*.rec").string(), true);
        ASSERT_EQ(play != nullptr, c.finished) << "lists hold finished recordings only";
        // The recording cut short is in no list, so it is opened by its own name; the checks below
        // then hold for both kinds.
        if (!play)
            play = engine.OpenPlayFile(path.string(), true);
        ASSERT_NE(play, nullptr);
        FileHeaderInfo header;
        ASSERT_TRUE(engine.ReadFirstFileHeader(play, header));
        EXPECT_EQ(header.frameCount, count);
        EXPECT_TRUE(sameTime(header.lastFrame, frameTime(static_cast<int>(count) - 1)));
        std::vector<PlayInfo> infos;
        PlayInfo info;
        // The bound allows one entry more than expected and then stops, so one frame too many
        // shows in the size check and a list without end cannot hang the test.
        for (bool ok = engine.GetFirstPlayInfo(play, info); ok && infos.size() <= count;
             ok = engine.GetNextPlayInfo(play, info))
            infos.push_back(info);
        engine.ClosePlayFile(play);
        ASSERT_EQ(infos.size(), count);

        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(infos[i].offset, offsets[i]);
            // The size has to be the stored length, not the one in the comment. Taken at its word,
            // a "p" frame would reach 6 bytes into the next one or past the end of the file.
            EXPECT_EQ(infos[i].size, frames[i].size()) << "the frame's own length";
            EXPECT_TRUE(sameTime(infos[i].time, frameTime(static_cast<int>(i))));
            // Random access through the walker must correct the size just as the play list does.
            const auto random = walker.frame(i);
            ASSERT_TRUE(random);
            EXPECT_EQ(random->size, frames[i].size());
            // Extracted, it is the frame as stored: nothing of the next one.
            const JpegTmpfile extracted = MakeJpegTmpfile(infos[i]);
            ASSERT_EQ(extracted.status, kTmpfileOk);
            const std::string text = kdtest::readFile(extracted.file);
            EXPECT_EQ(Bytes(text.begin(), text.end()), frames[i]);
            // MakeJpegTmpfile leaves its file in place, so each one is removed here.
            fs::remove(extracted.file);
        }
    }
}

TEST_F(PlaybackTest, RecordingCutShortIsReadByItsFramesButLeftOutOfLists)
{
    // The folder gets one of each thing a pattern can meet: a recording cut short, a finished one,
    // a file shorter than a header, another kind of file, and a folder with a recording's name.
    const fs::path cut = write("20261217100000.rec", recording(7, false));
    const fs::path done = write("20261217110000.rec", recording(4, true));
    write("20261217120000.rec", Bytes(100, 0));  // too short for a header
    write("notes.txt", Bytes(9000, 'x'));
    fs::create_directories(folder_ / "20261217130000.rec");

    PlaybackEngine engine(lumo::recfile::Kind::Jpeg, {});
    // Listed by pattern: only the finished recording.
    auto* list = engine.OpenPlayFile((folder_ / "*.REC").string(), true);
    ASSERT_NE(list, nullptr);
    // "*.REC" finds "20261217110000.rec", so the pattern ignores case. The cut recording, the
    // short file and the folder match by name too but are left out.
    EXPECT_EQ(engine.playIndex(list), std::vector<fs::path>{done});
    engine.ClosePlayFile(list);

    // Named on its own: its count and times come from its frames.
    auto* play = engine.OpenPlayFile(cut.string(), true);
    ASSERT_NE(play, nullptr);
    FileHeaderInfo header;
    ASSERT_TRUE(engine.ReadFirstFileHeader(play, header));
    EXPECT_FALSE(header.finished);
    EXPECT_EQ(header.frameCount, 7u);
    EXPECT_TRUE(sameTime(header.firstFrame, frameTime(0)));
    EXPECT_TRUE(sameTime(header.lastFrame, frameTime(6)));
    PlayInfo info;
    std::size_t frames = engine.GetFirstPlayInfo(play, info) ? 1 : 0;
    // The bound of 100 only stops a list that would not end; the recording has 7 frames.
    while (frames > 0 && frames < 100 && engine.GetNextPlayInfo(play, info))
        ++frames;
    EXPECT_EQ(frames, 7u);
    // The last call returned false and must have left `info` alone, so it still holds frame 6.
    EXPECT_TRUE(sameTime(info.time, frameTime(6)));
    engine.ClosePlayFile(play);

    // A cut recording with no frame at all still opens, with count 0.
    const fs::path empty = write("20261217140000.rec", unfinishedHeader());
    play = engine.OpenPlayFile(empty.string(), true);
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(engine.ReadFirstFileHeader(play, header));
    EXPECT_EQ(header.frameCount, 0u);
    EXPECT_FALSE(engine.GetFirstPlayInfo(play, info));
    engine.ClosePlayFile(play);

    // A pattern that matches only other kinds of files, and a name that no file has, both give
    // null and not an empty list.
    EXPECT_EQ(engine.OpenPlayFile((folder_ / "*.txt").string(), true), nullptr);
    EXPECT_EQ(engine.OpenPlayFile((folder_ / "missing.rec").string(), true), nullptr);
}

TEST_F(PlaybackTest, PlayListSpansFilesAndLeavesOutTheFileBeingRecorded)
{
    const fs::path a = write("20261217100000.rec", recording(3, true));
    const fs::path b = write("20261217110000.rec", recording(2, true));
    const fs::path c = write("20261217120000.rec", recording(4, true));
    // A companion counts from 35 bytes on: this one is found, the one of 34 bytes is not, and the
    // first recording has none. That gives false, true, false in the header check below.
    write("20261217110000.alm", Bytes(35, 'a'));
    write("20261217120000.alm", Bytes(34, 'a'));

    // From here on this name hides the fixture's method recording(), so all recordings are written
    // before it.
    fs::path recording = b;
    // The callback holds `recording` by reference: changing that variable later changes the answer
    // for the same engine.
    PlaybackEngine engine(lumo::recfile::Kind::Jpeg, [&](const fs::path& p) { return p == recording; });
    // The file being recorded is refused even when it is asked for by its own name.
    EXPECT_EQ(engine.OpenPlayFile(b.string(), true), nullptr);

    auto* play = engine.OpenPlayFile((folder_ / "2026*.rec").string(), true);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(engine.playIndex(play), (std::vector<fs::path>{a, c}));
    engine.ClosePlayFile(play);

    // An empty path equals no file, so from now on nothing counts as being recorded.
    recording.clear();
    // The four "?" stand for the last four of the fourteen digits, so only the recording of 11:00
    // matches. It opens now that it is no longer being recorded.
    play = engine.OpenPlayFile((folder_ / "2026121711????.rec").string(), true);
    ASSERT_NE(play, nullptr);
    engine.ClosePlayFile(play);

    play = engine.OpenPlayFile((folder_ / "*.rec").string(), true);
    ASSERT_NE(play, nullptr);
    FileHeaderInfo h;
    std::vector<std::pair<std::uint32_t, bool>> headers;
    // "alm" is the extension of the companion file looked for beside each recording. The headers
    // come in the order of the play list.
    for (bool ok = engine.ReadFirstFileHeader(play, h, "alm"); ok; ok = engine.ReadNextFileHeader(play, h, "alm"))
        headers.emplace_back(h.frameCount, h.companionFound);
    EXPECT_EQ(headers, (std::vector<std::pair<std::uint32_t, bool>>{{3, false}, {2, true}, {4, false}}));

    std::vector<fs::path> files;
    PlayInfo info;
    // Nine frames are expected, 3, 2 and 4. The walk has to go from one file to the next without a
    // false in between, and `info.file` tells which file a frame came from.
    for (bool ok = engine.GetFirstPlayInfo(play, info); ok && files.size() < 20; ok = engine.GetNextPlayInfo(play, info))
        files.push_back(info.file);
    EXPECT_EQ(files, (std::vector<fs::path>{a, a, a, b, b, c, c, c, c}));
    engine.ClosePlayFile(play);
    engine.ClosePlayFile(play);  // unlisted now: nothing happens
    EXPECT_FALSE(engine.GetNextPlayInfo(play, info));
}

// A name holding * or ? that a file has as it stands opens that file
// alone; where no file has it, it stays a pattern.
TEST_F(PlaybackTest, ANameWithWildcardCharactersThatAFileHasOpensThatFile)
{
    // On Linux "?" and "*" are ordinary characters in a file name, so these two files really have
    // them in their names.
    const fs::path question = write("x?.rec", recording(2, true));
    const fs::path star = write("x*.rec", recording(3, true));
    const fs::path xy = write("xy.rec", recording(5, true));
    PlaybackEngine engine(lumo::recfile::Kind::Jpeg, {});
    // Read as a pattern, "x?.rec" would match all three files; because a file has just that name,
    // it opens alone. "X*.REC" finds "x*.rec" the same way, with case ignored. No file is called
    // "x*" without the extension, so that one is a pattern, and its matches are sorted by name:
    // "*" comes before "?", and "?" before "y".
    const struct {
        const char* name;
        std::vector<fs::path> index;
    } cases[] = {
        {"x?.rec", {question}},
        {"X*.REC", {star}},
        {"x*", {star, question, xy}},
        {"*y.rec", {xy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* play = engine.OpenPlayFile((folder_ / c.name).string(), true);
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(engine.playIndex(play), c.index);
        engine.ClosePlayFile(play);
    }
}

TEST_F(PlaybackTest, FrameGoesToAPrivateTemporaryJpegFile)
{
    std::vector<std::uint64_t> offsets;
    const fs::path path = write("20261217100000.rec", recording(5, true, &offsets));
    RecordedFile file;
    ASSERT_TRUE(file.open(path));
    FrameWalker walker(file, lumo::recfile::Kind::Jpeg);
    const auto frame = walker.frame(3);
    ASSERT_TRUE(frame);

    // The same frame is extracted twice, to show that each call makes a file of its own and does
    // not write over the earlier one.
    const JpegTmpfile first = MakeJpegTmpfile(*frame);
    const JpegTmpfile second = MakeJpegTmpfile(*frame);
    ASSERT_EQ(first.status, kTmpfileOk);
    ASSERT_EQ(second.status, kTmpfileOk);
    EXPECT_NE(first.file, second.file);
    EXPECT_EQ(first.file.parent_path(), platform::paths::privateTempFolder());
    // rfind with position 0 looks only at the start of the string, so this asks whether the name
    // begins with "KDM".
    EXPECT_EQ(first.file.filename().string().rfind("KDM", 0), 0u);
    EXPECT_EQ(first.dateTime, formatDateTime(frameTime(3)));
    EXPECT_EQ(first.dateTime.size(), 17u);
    struct stat st {};
    ASSERT_EQ(::stat(first.file.c_str(), &st), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string written = kdtest::readFile(first.file);
    ASSERT_EQ(written.size(), frame->size);
    EXPECT_EQ(static_cast<unsigned char>(written[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(written[1]), 0xD8);

    // djpeg is optional: without it only the decoding is skipped, and the rest of the test still
    // runs.
    const QString djpeg = QStandardPaths::findExecutable("djpeg");
    if (djpeg.isEmpty()) {
        GTEST_LOG_(INFO) << "djpeg not installed: decode check skipped";
    } else {
        QProcess process;
        process.start(djpeg, {"-pnm", QString::fromStdString(first.file.string())});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The opening of a binary PPM image: colour format P6, width 64, height 48, highest value
        // 255.
        EXPECT_TRUE(process.readAllStandardOutput().startsWith("P6\n64 48\n255\n"));
    }

    // A frame that cannot be read whole makes no file.
    PlayInfo beyond = *frame;
    // Only 10 bytes are left in the file behind this offset, fewer than the frame's size, so the
    // read comes up short.
    beyond.offset = fs::file_size(path) - 10;
    EXPECT_EQ(MakeJpegTmpfile(beyond).status, kTmpfileNotRead);
    beyond.file = (folder_ / "missing.rec").string();
    EXPECT_EQ(MakeJpegTmpfile(beyond).status, kTmpfileNotRead);
    fs::remove(first.file);
    fs::remove(second.file);
}

// MPEG-4 recordings: every frame is one block that begins with a video
// object start code, as the cameras' GOVs do: a group of headers (00 00 01
// 00, then the layer header) with its first picture, or a single picture
// behind a 4-byte start code of the same kind.
TEST_F(PlaybackTest, MpegRecordingIsWalkedByStartCodes)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        KD_MISSING_TOOL() << "ffmpeg or ffprobe not installed";
    const fs::path m4v = home_.path() / "out.m4v";
    QProcess make;
    // Ten pictures a second for 2 seconds make the 20 pictures that the block count and ffprobe's
    // count are checked against. -nostdin keeps ffmpeg from reading the test's own input.
    make.start(ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t",
                        "2", "-c:v", "mpeg4", "-f", "m4v", "-y", QString::fromStdString(m4v.string())});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    std::string stream = kdtest::readFile(m4v);
    ASSERT_FALSE(stream.empty());

    // The stream from its first video object start code on, as the cameras
    // send it; cut before every header group and every picture, a picture
    // staying with the header group in front of it.
    const std::size_t first = stream.find(std::string("\0\0\1\0", 4));
    // The search string is built with its length, 4, because it holds zero bytes; without it the
    // string would end at the first one.
    ASSERT_NE(first, std::string::npos);
    // Drops what lies before the first video object, so the first cut falls at offset 0, as is
    // checked below.
    stream.erase(0, first);
    // A map keeps the offsets sorted, so the cuts taken from it are in stream order.
    std::map<std::size_t, bool> starts;  // offset -> begins a header group
    // True between a header group and its first picture, the only picture that gets no cut of its
    // own.
    bool inGroup = false;
    for (std::size_t k = stream.find(std::string("\0\0\1", 3)); k != std::string::npos && k + 3 < stream.size();
         k = stream.find(std::string("\0\0\1", 3), k + 1)) {
        // The byte behind 00 00 01 tells the kind of start code. Only 0x00 (video object) and 0xB6
        // (picture) matter here; others stay inside the block they are in. The loop condition
        // makes sure this byte exists.
        const auto code = static_cast<std::uint8_t>(stream[k + 3]);
        if (code == 0x00) {
            starts[k] = true;
            inGroup = true;
        } else if (code == 0xB6) {
            if (!inGroup)
                starts[k] = false;
            inGroup = false;
        }
    }
    std::vector<std::size_t> cuts;
    for (const auto& [offset, group] : starts)
        cuts.push_back(offset);
    ASSERT_EQ(cuts.front(), 0u);
    // The end of the stream is added as a last cut, so block k always runs from cuts[k] to cuts[k
    // + 1]. There is therefore one block fewer than there are cuts.
    cuts.push_back(stream.size());
    const std::size_t blocks = cuts.size() - 1;
    ASSERT_EQ(blocks, 20u);

    // Recorded through the recording engine: a header group as it is, a
    // picture behind the start code 00 00 01 01.
    const fs::path path = home_.path() / "20261217100000.m4r";
    // Offsets and file size are worked out here from the lengths of the blocks, apart from the
    // engine, and compared later with what it wrote and read back.
    std::vector<std::uint64_t> offsets;
    std::uint64_t fileSize = lumo::recfile::kHeaderSize;
    {
        // The inner scope ends the recorder's life before the file is measured and played.
        lumo::recordplay::RecordingEngine recorder;
        auto* record = recorder.OpenRecordFile(path);
        ASSERT_NE(record, nullptr);
        for (std::size_t k = 0; k < blocks; ++k) {
            Bytes block;
            // A picture on its own begins with 00 00 01 B6, which starts no block, so it gets a
            // start code in front that does. A header group already begins with 00 00 01 00.
            if (!starts.at(cuts[k]))
                block = {0, 0, 1, 1};
            block.insert(block.end(), stream.begin() + static_cast<std::ptrdiff_t>(cuts[k]),
                         stream.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1]));
            offsets.push_back(fileSize);
            // The return value is the number of bytes written. It has to equal the block's length,
            // or the offsets counted here would no longer fit the file.
            ASSERT_EQ(recorder.WriteRecordFrame(record, block, std::string_view(), lumo::localTimeNow(), 11),
                      block.size());
            fileSize += block.size();
        }
        recorder.CloseRecordFile(record, 11);
    }
    // Closing the recording must add nothing behind the last block.
    ASSERT_EQ(fs::file_size(path), fileSize);

    PlaybackEngine engine(lumo::recfile::Kind::Mpeg4, {});
    auto* play = engine.OpenPlayFile(path.string(), true);
    ASSERT_NE(play, nullptr);
    std::vector<PlayInfo> infos;
    PlayInfo info;
    for (bool ok = engine.GetFirstPlayInfo(play, info); ok && infos.size() < 100; ok = engine.GetNextPlayInfo(play, info))
        infos.push_back(info);
    engine.ClosePlayFile(play);
    ASSERT_EQ(infos.size(), blocks);
    for (std::size_t k = 0; k < blocks; ++k) {
        EXPECT_EQ(infos[k].offset, offsets[k]);
        EXPECT_EQ(infos[k].size, (k + 1 < blocks ? offsets[k + 1] : fileSize) - offsets[k]);
        // The recorder was given a time for each block, but the play list has none to give: the
        // time stays at its default.
        EXPECT_TRUE(sameTime(infos[k].time, {}));
        EXPECT_EQ(infos[k].format, 1);
    }
    RecordedFile recorded;
    ASSERT_TRUE(recorded.open(path));
    FrameWalker walker(recorded, lumo::recfile::Kind::Mpeg4);
    EXPECT_EQ(walker.walkAll(), blocks);
    EXPECT_EQ(walker.frame(blocks - 1)->offset, offsets.back());

    // The body, read back frame by frame, is a stream ffprobe reads.
    Bytes body;
    // Reads each block by the offset and size from the play list and joins them. The start codes
    // put in front of single pictures are still there, and ffprobe must count 20 pictures all the
    // same.
    for (const PlayInfo& f : infos) {
        Bytes data(f.size);
        ASSERT_TRUE(PlaybackEngine::ReadFrameData(path, f.offset, data));
        body.insert(body.end(), data.begin(), data.end());
    }
    const fs::path bodyPath = home_.path() / "body.m4v";
    writeBytes(bodyPath, body);
    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-f", "m4v", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,nb_read_frames", "-of", "default=nw=1",
                          QString::fromStdString(bodyPath.string())});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(out.contains("codec_name=mpeg4")) << out.toStdString();
    EXPECT_TRUE(out.contains("nb_read_frames=20")) << out.toStdString();
}

// A block longer than the scan window (a large intra picture) is one item
// and the blocks behind it stay items: the walk and the play list follow it
// to the next start code, wherever that falls against the window's border.
// The item keeps the window's worth of its bytes.
TEST_F(PlaybackTest, MpegBlockLongerThanTheScanWindowKeepsTheBlocksBehindIt)
{
    // The twelve bytes are a video object start code, a layer header start code and a picture
    // start code. The rest is filled up with 0x55. `length` must be at least 12, or the start
    // codes themselves would be cut; the shortest used here is 40.
    const auto block = [](std::size_t length) {
        Bytes b = {0, 0, 1, 0, 0, 0, 1, 0x20, 0, 0, 1, 0xB6};
        b.resize(length, 0x55);  // no start code in the picture's data
        return b;
    };
    const std::size_t kWindow = kMpegScanLimit;
    // Counted from the block's start, the next start code begins at `big`. With kWindow - 1 its
    // first byte is the window's last and the others lie behind the border; with kWindow it begins
    // just behind. The two lengths near 2 * kWindow do the same around a second border, and the
    // last one lies more than three windows away.
    const std::size_t longs[] = {kWindow - 1, kWindow, kWindow + 1, kWindow + 2, 2 * kWindow - 3,
                                 2 * kWindow - 2, 3 * kWindow + 1000};
    for (const std::size_t big : longs) {
        for (const bool last : {false, true}) {
            SCOPED_TRACE("a block of " + std::to_string(big) + (last ? " at the end" : " in the middle"));
            // In the middle, the sizes are 100, big, 300 and 40, so the search must find the next
            // start code. At the end there are two blocks, and it is the end of the file that
            // closes the long one.
            std::vector<std::size_t> sizes = {100, big};
            if (!last)
                sizes.insert(sizes.end(), {300, 40});
            Bytes file = finishedHeader(static_cast<std::uint32_t>(sizes.size()), {}, {});
            std::vector<std::uint64_t> offsets;
            for (const std::size_t size : sizes) {
                offsets.push_back(file.size());
                const Bytes b = block(size);
                file.insert(file.end(), b.begin(), b.end());
            }
            const fs::path path = write("20261217100000.m4r", file);

            PlaybackEngine engine(lumo::recfile::Kind::Mpeg4, {});
            auto* play = engine.OpenPlayFile(path.string(), true);
            ASSERT_NE(play, nullptr);
            std::vector<PlayInfo> infos;
            PlayInfo info;
            // At most four items are expected; the bound stops a list that does not end.
            for (bool ok = engine.GetFirstPlayInfo(play, info); ok && infos.size() < 10;
                 ok = engine.GetNextPlayInfo(play, info))
                infos.push_back(info);
            engine.ClosePlayFile(play);
            ASSERT_EQ(infos.size(), sizes.size());
            for (std::size_t k = 0; k < sizes.size(); ++k) {
                // The offset shows that the next item starts at the long block's real end, even
                // though that block's own size is capped.
                EXPECT_EQ(infos[k].offset, offsets[k]) << "item " << k;
                // A block of 3 * kWindow + 1000 bytes is listed with kWindow bytes; one of kWindow
                // - 1 keeps its full length.
                EXPECT_EQ(infos[k].size, std::min(sizes[k], kWindow)) << "item " << k;
            }

            RecordedFile recorded;
            ASSERT_TRUE(recorded.open(path));
            FrameWalker walker(recorded, lumo::recfile::Kind::Mpeg4);
            EXPECT_EQ(walker.walkAll(), sizes.size());
            EXPECT_TRUE(walker.frame(sizes.size() - 1).has_value());
        }
    }
}

TEST(MpegBlockLength, StartCodesDecideTheLength)
{
    // `length` is where the block at the start of `bytes` ends; 0 means that no block begins
    // there.
    struct Case {
        Bytes bytes;
        std::size_t length;
    };
    // A block ends at the next start code from 0x00 to 0x1F, or with the data. In the first case
    // 00 00 01 1F begins at index 10, so the length is 10; with 0x20 in its place all 15 bytes
    // belong to the block. In the case with the extra zero, the code is the last two zeros and the
    // 1, so the zero at index 9 stays with the block. The opening start code must be followed at
    // once by another one: 00 00 02 there gives 0, and so does data too short to hold a start
    // code.
    const Case cases[] = {
        {{0, 0, 1, 1, 0, 0, 1, 0xB6, 9, 9, 0, 0, 1, 0x1F, 5}, 10},
        {{0, 0, 1, 1, 0, 0, 1, 0xB6, 9, 9, 0, 0, 1, 0x20, 5}, 15},  // 0x20 starts no block
        // The cameras' GOVs begin 00 00 01 00: the next one ends the block.
        {{0, 0, 1, 0, 0, 0, 1, 0x20, 9, 9, 0, 0, 1, 0x00, 0, 0, 1, 0x20}, 10},
        {{0, 0, 1, 0, 0, 0, 1, 0x20, 9, 0, 0, 0, 1, 0x00, 0, 0, 1, 0x20}, 10},  // a zero byte before the code
        {{0, 0, 1, 1, 0, 0, 1, 0xB6, 9, 9, 0, 0, 1}, 13},  // a code cut at the end
        {{0, 0, 1, 1, 0, 0, 1, 0xB3, 0, 0, 1, 0xB6, 0, 0, 1, 0xB2, 7}, 17},  // GOV, plane, user data start no block
        {{0, 0, 1, 1, 0, 0, 1, 1}, 4},
        {{0, 0, 1, 1, 0, 0, 2, 1}, 0},
        {{0, 0, 1}, 0},
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mpegBlockLength(c.bytes), c.length);
}

}  // namespace
