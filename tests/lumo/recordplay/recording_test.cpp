// Recording side of the record/play engine: the files it writes, its
// notices, and the rules that keep recordings from harming each other.
#include "lumo/recordplay/recording_engine.h"

#include "file_size_limit.h"
#include "lumo/picture/jfif.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "platform/jpeg/jpeg.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"
#include "platform/window/message_target.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lumo;
using namespace lumo::recordplay;

namespace {

constexpr unsigned kStopMsg = platform::kWmUser + 401;
constexpr unsigned kWarnMsg = platform::kWmUser + 402;
constexpr double kMB = 1024.0 * 1024.0;

SystemTime makeTime(int y, int mo, int d, int h, int mi, int s, int ms)
{
    SystemTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(mo);
    t.day = static_cast<std::uint16_t>(d);
    t.hour = static_cast<std::uint16_t>(h);
    t.minute = static_cast<std::uint16_t>(mi);
    t.second = static_cast<std::uint16_t>(s);
    t.milliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

std::string commentFor(std::size_t size, const SystemTime& t)
{
    char text[128];
    std::snprintf(text, sizeof text,
                  "size = %10zu; reverse = 0; timestamp = %04d%02d%02d%02d%02d%02d%03d; camera = ;", size,
                  t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
    return text;
}

// A real JPEG frame whose comment carries its own length and time stamp, as
// the camera control hands frames to the recorder.
std::vector<std::uint8_t> makeFrame(const SystemTime& t, int seed, int width = 160, int height = 120)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed * 31) & 0xFF, (y * 5 + seed * 17) & 0xFF, (x ^ y ^ seed) & 0xFF));
    const std::size_t length = platform::jpeg::encode(image, 80, commentFor(0, t)).size();
    std::vector<std::uint8_t> frame = platform::jpeg::encode(image, 80, commentFor(length, t));
    EXPECT_EQ(frame.size(), length);
    EXPECT_EQ(commentSizeField(frame).value_or(0), frame.size());
    return frame;
}

std::uint16_t u16At(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

std::uint32_t u32At(const std::string& b, std::size_t at)
{
    return u16At(b, at) | (static_cast<std::uint32_t>(u16At(b, at + 2)) << 16);
}

void expectTimeAt(const std::string& b, std::size_t at, const SystemTime& t)
{
    EXPECT_EQ(u16At(b, at + 0), t.year);
    EXPECT_EQ(u16At(b, at + 2), t.month);
    EXPECT_EQ(u16At(b, at + 6), t.day);
    EXPECT_EQ(u16At(b, at + 8), t.hour);
    EXPECT_EQ(u16At(b, at + 10), t.minute);
    EXPECT_EQ(u16At(b, at + 12), t.second);
    EXPECT_EQ(u16At(b, at + 14), t.milliseconds);
}

struct Notice {
    unsigned msg;
    platform::WParam code;
    platform::LParam info;
};

class RecordingTest : public ::testing::Test {
protected:
    RecordingTest() : engine(dir / "LUMO.INI")
    {
        owner.setHandler(kStopMsg, [this](platform::WParam w, platform::LParam l) {
            notices.push_back({kStopMsg, w, l});
            return platform::LParam(0);
        });
        owner.setHandler(kWarnMsg, [this](platform::WParam w, platform::LParam l) {
            notices.push_back({kWarnMsg, w, l});
            return platform::LParam(0);
        });
        engine.SetDiskThresholds(50 * kMB, 50 * kMB, 15 * kMB);
        engine.SetNotifyWindow(kStopMsg, kWarnMsg, owner.id());
        engine.setFreeSpaceProvider([this](const fs::path&) { return freeSpace; });
    }

    // Frames with consecutive camera times starting at `first`.
    std::vector<std::vector<std::uint8_t>> frames(int count, SystemTime first = makeTime(2002, 12, 13, 12, 0, 5, 123))
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (int i = 0; i < count; ++i) {
            SystemTime t = first;
            t.milliseconds = static_cast<std::uint16_t>((first.milliseconds + 100 * i) % 1000);
            out.push_back(makeFrame(t, i));
        }
        return out;
    }

    std::size_t write(RecordingEngine::Handle h, const std::vector<std::uint8_t>& frame, int cameraType = 0)
    {
        return engine.WriteRecordFrame(h, frame, std::string_view(), ParseJpegComment(frame, nullptr), cameraType);
    }

    void settle() { kdtest::pumpEvents(std::chrono::milliseconds(30)); }

    kdtest::TempDir dir;
    platform::MessageTarget owner;
    std::vector<Notice> notices;
    double freeSpace = 1024 * kMB;
    RecordingEngine engine;
};

TEST_F(RecordingTest, FinishedFileHasHeaderLayoutAndFramesByteForByte)
{
    const auto fr = frames(4);
    const fs::path file = dir / "20240102030405.rec";
    auto h = engine.OpenRecordFile(file);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(engine.isRecording(file));
    for (const auto& f : fr)
        ASSERT_EQ(write(h, f), f.size());
    engine.CloseRecordFile(h, 0);
    EXPECT_FALSE(engine.isRecording(file));

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string b = kdtest::readFile(file);
    ASSERT_GE(b.size(), recfile::kHeaderSize);
    EXPECT_EQ(b.substr(0, 31), std::string("KD-M Motion Jpeg Recorded File") + '\0');
    EXPECT_EQ(b[31], 0);
    EXPECT_EQ(u16At(b, 32), 336);
    expectTimeAt(b, 34, ParseJpegComment(fr.front(), nullptr));
    expectTimeAt(b, 50, ParseJpegComment(fr.back(), nullptr));
    EXPECT_EQ(u16At(b, 34), 2002);
    EXPECT_EQ(u16At(b, 50 + 14), 423);  // last frame: 123 + 3 x 100 ms
    // One name, the empty text: slot 0 holds only its terminator, like every other slot.
    for (std::size_t at = 66; at < 8386; ++at)
        ASSERT_EQ(b[at], 0) << "name slot byte " << at;
    EXPECT_EQ(u32At(b, 8386), 4u);
    const auto header = recfile::parseHeader(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->names, std::vector<std::string>{""});

    std::string body;
    for (const auto& f : fr)
        body.append(f.begin(), f.end());
    EXPECT_TRUE(b.substr(recfile::kHeaderSize) == body) << "frames are stored back to back, unchanged";
    EXPECT_TRUE(notices.empty());
}

TEST_F(RecordingTest, UnclosedAndEmptyRecordingsKeepCreationHeader)
{
    const auto fr = frames(2);
    const fs::path cut = dir / "cut.rec";
    const fs::path empty = dir / "empty.rec";
    {
        RecordingEngine other(dir / "LUMO.INI");
        auto h = other.OpenRecordFile(cut);
        ASSERT_NE(h, nullptr);
        for (const auto& f : fr)
            ASSERT_EQ(other.WriteRecordFrame(h, f, std::string_view(), ParseJpegComment(f, nullptr), 0), f.size());
        // The engine goes away without closing: the program ended.
    }
    auto h = engine.OpenRecordFile(empty);
    engine.CloseRecordFile(h, 20);

    for (const fs::path& file : {cut, empty}) {
        const std::string b = kdtest::readFile(file);
        ASSERT_GE(b.size(), recfile::kHeaderSize) << file;
        const auto header = recfile::parseHeader(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
        ASSERT_TRUE(header);
        EXPECT_FALSE(recfile::isFinished(*header)) << file;
        EXPECT_EQ(header->frameCount, 0u);
    }
    EXPECT_EQ(kdtest::readFile(cut).size(), recfile::kHeaderSize + fr[0].size() + fr[1].size());
    EXPECT_TRUE(fs::exists(empty)) << "a type-20 recording without frames keeps its start-time name";
}

TEST_F(RecordingTest, BodyIsAnMjpegStreamWithTheHeadersFrameCount)
{
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffprobe.isEmpty())
        KD_MISSING_TOOL() << "ffprobe is not installed";
    const auto fr = frames(7);
    const fs::path file = dir / "20240102030405.rec";
    auto h = engine.OpenRecordFile(file);
    for (const auto& f : fr)
        ASSERT_EQ(write(h, f), f.size());
    engine.CloseRecordFile(h, 0);

    const std::string b = kdtest::readFile(file);
    const fs::path body = dir / "body.mjpeg";
    kdtest::writeFile(body, b.substr(recfile::kHeaderSize));

    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-f", "mjpeg", "-count_frames", "-show_entries", "stream=nb_read_frames",
                          "-of", "default=noprint_wrappers=1:nokey=1", QString::fromStdString(body.string())});
    ASSERT_TRUE(probe.waitForFinished(30000)) << "ffprobe did not finish";
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toUInt(), u32At(b, 8386));
    EXPECT_EQ(u32At(b, 8386), 7u);
}

TEST_F(RecordingTest, RecordingsStartedInTheSameSecondNeverShareAFile)
{
    const auto fr = frames(1);
    const fs::path file = dir / "20240102030405.rec";
    auto first = engine.OpenRecordFile(file);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(write(first, fr[0]), fr[0].size());

    // The same engine refuses the path it records, notify or not.
    EXPECT_EQ(engine.OpenRecordFile(file), nullptr);
    ASSERT_TRUE(kdtest::waitFor([&] { return !notices.empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(notices[0].msg, kStopMsg);
    EXPECT_EQ(notices[0].code, kStopAlreadyRecording);

    // Other engines (other controls) get suffixed names.
    RecordingEngine second(dir / "LUMO.INI"), third(dir / "LUMO.INI");
    auto h2 = second.OpenRecordFile(file);
    auto h3 = third.OpenRecordFile(file);
    ASSERT_NE(h2, nullptr);
    ASSERT_NE(h3, nullptr);
    EXPECT_EQ(second.recordingPath(h2), dir / "20240102030405-1.rec");
    EXPECT_EQ(third.recordingPath(h3), dir / "20240102030405-2.rec");
    second.CloseRecordFile(h2, 0);
    third.CloseRecordFile(h3, 0);
    engine.CloseRecordFile(first, 0);
    EXPECT_EQ(kdtest::readFile(file).size(), recfile::kHeaderSize + fr[0].size()) << "the first recording is intact";
}

TEST_F(RecordingTest, Type20RecordingIsRenamedAfterItsFirstFrameOnlyWhenStoppedByTheHost)
{
    struct Case {
        const char* what;
        int closeType;
        bool targetExists;
        const char* expectedName;
    } cases[] = {
        {"stopped through StopRec", 20, false, "20021213120005.rec"},
        {"ended by the engine", 0, false, "20240102030405.rec"},
        {"target name taken", 20, true, "20021213120005-1.rec"},
    };
    const auto fr = frames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir folder;
        const std::string taken = "an earlier recording";
        if (c.targetExists)
            kdtest::writeFile(folder / "20021213120005.rec", taken);
        auto h = engine.OpenRecordFile(folder / "20240102030405.rec");
        ASSERT_NE(h, nullptr);
        for (const auto& f : fr)
            ASSERT_EQ(write(h, f, 20), f.size());
        engine.CloseRecordFile(h, c.closeType);

        const fs::path result = folder / c.expectedName;
        ASSERT_TRUE(fs::exists(result));
        EXPECT_EQ(kdtest::readFile(result).size(), recfile::kHeaderSize + fr[0].size() + fr[1].size());
        if (c.targetExists) {
            EXPECT_EQ(kdtest::readFile(folder / "20021213120005.rec"), taken) << "never replaced";
        }
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path()))
            ++count;
        EXPECT_EQ(count, c.targetExists ? 2u : 1u);
    }
}

TEST_F(RecordingTest, LowDiskSpaceRefusesTheStartOrEndsTheRecording)
{
    // 40 MB at the start: nothing created; the notice only with notify.
    freeSpace = 40 * kMB;
    EXPECT_EQ(engine.OpenRecordFile(dir / "a.rec"), nullptr);
    OpenOptions withNotify;
    withNotify.notify = true;
    withNotify.moreInfo = 77;
    EXPECT_EQ(engine.OpenRecordFile(dir / "a.rec", withNotify), nullptr);
    EXPECT_FALSE(fs::exists(dir / "a.rec"));
    ASSERT_TRUE(kdtest::waitFor([&] { return !notices.empty(); }, std::chrono::seconds(2)));
    settle();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, kStopLowDiskAtStart);
    EXPECT_EQ(notices[0].info, 77);
    notices.clear();

    // 60 MB: starts (with notify the warning margin shows); falls to 40 MB: stop notice 0.
    freeSpace = 60 * kMB;
    auto h = engine.OpenRecordFile(dir / "b.rec", withNotify);
    ASSERT_NE(h, nullptr);
    const auto fr = frames(3);
    ASSERT_EQ(write(h, fr[0]), fr[0].size());
    ASSERT_EQ(write(h, fr[1]), fr[1].size());
    freeSpace = 40 * kMB;
    EXPECT_EQ(write(h, fr[2]), 0u);
    engine.CloseRecordFile(h, 0);  // the control closes a recording the engine ended
    ASSERT_TRUE(kdtest::waitFor([&] { return notices.size() >= 2; }, std::chrono::seconds(2)));
    settle();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].msg, kWarnMsg);
    EXPECT_EQ(notices[0].code, kWarnPrimaryLowDisk);
    EXPECT_EQ(notices[1].msg, kStopMsg);
    EXPECT_EQ(notices[1].code, kStopLowDiskSpace);
    EXPECT_EQ(notices[1].info, 0);

    const std::string b = kdtest::readFile(dir / "b.rec");
    EXPECT_EQ(u32At(b, 8386), 2u);
    EXPECT_EQ(b.size(), recfile::kHeaderSize + fr[0].size() + fr[1].size());
}

TEST_F(RecordingTest, StartNoticesGoOutOnlyWithNotify)
{
    struct Case {
        const char* what;
        const char* name;  // relative to the test folder
        bool primary;
        bool notify;
        bool opens;
        std::vector<std::pair<unsigned, platform::WParam>> expected;
        platform::LParam expectedInfo;
    } cases[] = {
        {"missing folder, notify", "missing/x.rec", true, true, false, {{kStopMsg, kStopFileError}}, ENOENT},
        {"missing folder, quiet", "missing/x.rec", true, false, false, {}, 0},
        {"secondary near the limit", "s.rec", false, true, true, {{kWarnMsg, kWarnSecondaryLowDisk}}, 9},
        {"primary near the limit, quiet", "p.rec", true, false, true, {}, 0},
    };
    freeSpace = 60 * kMB;  // above 50 MB, below 50 + 15 MB
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        OpenOptions options;
        options.primary = c.primary;
        options.notify = c.notify;
        options.moreInfo = 9;
        auto h = engine.OpenRecordFile(dir / c.name, options);
        EXPECT_EQ(h != nullptr, c.opens);
        engine.CloseRecordFile(h, 0);
        kdtest::waitFor([&] { return notices.size() >= c.expected.size() && !c.expected.empty(); },
                        std::chrono::milliseconds(c.expected.empty() ? 50 : 2000));
        settle();
        ASSERT_EQ(notices.size(), c.expected.size());
        for (std::size_t i = 0; i < notices.size(); ++i) {
            EXPECT_EQ(notices[i].msg, c.expected[i].first);
            EXPECT_EQ(notices[i].code, c.expected[i].second);
            EXPECT_EQ(notices[i].info, c.expectedInfo);
        }
    }
}

TEST_F(RecordingTest, DiskLimitSimulationEndsSecondaryRecordingsAfterNFrames)
{
    ASSERT_TRUE(platform::profile::writeString(dir / "LUMO.INI", "RecordPlay", "DiskLimit Error Check", "5"));
    RecordingEngine simulated(dir / "LUMO.INI");
    EXPECT_EQ(simulated.diskLimitSimulationCount(), 5);
    simulated.SetDiskThresholds(1, 1, 0);  // the real disk: any free space passes
    simulated.SetNotifyWindow(kStopMsg, kWarnMsg, owner.id());
    const auto fr = frames(1);

    for (const bool primary : {false, true}) {
        SCOPED_TRACE(primary ? "primary" : "secondary");
        OpenOptions options;
        options.primary = primary;
        auto h = simulated.OpenRecordFile(dir / (primary ? "p.rec" : "s.rec"), options);
        ASSERT_NE(h, nullptr);
        int written = 0;
        for (int i = 0; i < 8; ++i) {
            if (simulated.WriteRecordFrame(h, fr[0], std::string_view(), std::nullopt, 0) != fr[0].size())
                break;
            ++written;
        }
        simulated.CloseRecordFile(h, 0);
        EXPECT_EQ(written, primary ? 8 : 5);
    }
    ASSERT_TRUE(kdtest::waitFor([&] { return !notices.empty(); }, std::chrono::seconds(2)));
    settle();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, kStopLowDiskSpace);
}

// Real write errors: the file may not grow past a limit (EFBIG), as on a
// full disk.
TEST_F(RecordingTest, FailedWriteEndsOnceAndLeavesOnlyWholeFrames)
{
    const auto fr = frames(4);
    const std::size_t twoFrames = recfile::kHeaderSize + fr[0].size() + fr[1].size();
    struct Case {
        const char* what;
        std::size_t limit;
    } cases[] = {
        {"part of the third frame lands, then the write fails", twoFrames + fr[2].size() / 2},
        {"the third frame's first byte fails", twoFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        kdtest::TempDir folder;
        auto h = engine.OpenRecordFile(folder / "x.rec");
        ASSERT_NE(h, nullptr);
        {
            recordingtest::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            EXPECT_EQ(write(h, fr[0]), fr[0].size());
            EXPECT_EQ(write(h, fr[1]), fr[1].size());
            EXPECT_EQ(write(h, fr[2]), 0u);
            EXPECT_EQ(write(h, fr[3]), 0u) << "the recording has ended";
            engine.CloseRecordFile(h, 0);
        }
        ASSERT_TRUE(kdtest::waitFor([&] { return !notices.empty(); }, std::chrono::seconds(2)));
        settle();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].code, kStopFileError);
        EXPECT_EQ(notices[0].info, EFBIG);

        const std::string b = kdtest::readFile(folder / "x.rec");
        EXPECT_EQ(u32At(b, 8386), 2u);
        ASSERT_EQ(b.size(), twoFrames) << "no partial frame left";
        EXPECT_TRUE(recfile::isFinished(*recfile::parseHeader(
            std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()))));
    }
}

TEST_F(RecordingTest, FailedHeaderWriteLeavesNoFile)
{
    struct Case {
        const char* what;
        std::size_t limit;
        bool notify;
        std::size_t expectedNotices;
    } cases[] = {
        {"nothing can be written, notify", 0, true, 1},
        {"half the header lands, notify", recfile::kHeaderSize / 2, true, 1},
        {"half the header lands, quiet", recfile::kHeaderSize / 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        OpenOptions options;
        options.notify = c.notify;
        const fs::path file = dir / "20240102030405.rec";
        {
            recordingtest::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            EXPECT_EQ(engine.OpenRecordFile(file, options), nullptr);
        }
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(engine.openRecordingCount(), 0u);
        kdtest::waitFor([&] { return notices.size() >= c.expectedNotices && c.expectedNotices > 0; },
                        std::chrono::milliseconds(c.expectedNotices > 0 ? 2000 : 50));
        settle();
        ASSERT_EQ(notices.size(), c.expectedNotices);
        if (c.expectedNotices > 0) {
            EXPECT_EQ(notices[0].msg, kStopMsg);
            EXPECT_EQ(notices[0].code, kStopFileError);
            EXPECT_EQ(notices[0].info, EFBIG);
        }
    }
    // The name is free again: the next recording gets it.
    auto h = engine.OpenRecordFile(dir / "20240102030405.rec");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(engine.recordingPath(h), dir / "20240102030405.rec");
    engine.CloseRecordFile(h, 0);
}

TEST_F(RecordingTest, DeletingTheFileBeingRecordedIsRefused)
{
    const fs::path file = dir / "20240102030405.rec";
    auto h = engine.OpenRecordFile(file);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(engine.deleteRecording(file), DeleteResult::Busy);
    EXPECT_EQ(engine.deleteRecording(dir / "." / "20240102030405.rec"), DeleteResult::Busy);
    EXPECT_TRUE(fs::exists(file));
    engine.CloseRecordFile(h, 0);
    EXPECT_EQ(engine.deleteRecording(file), DeleteResult::Deleted);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(engine.deleteRecording(file), DeleteResult::Failed);
}

TEST(RecordingFreeSpace, MeasuresTheFolderWithoutChangingTheCurrentDirectory)
{
    kdtest::TempDir dir;
    RecordingEngine engine(dir / "LUMO.INI");
    const fs::path before = fs::current_path();
    const double free = engine.GetFreeDiskSpace(dir / "20240102030405.rec");
    EXPECT_EQ(fs::current_path(), before);
    const double expected = static_cast<double>(platform::paths::freeBytes(dir.path()));
    EXPECT_GT(free, 0);
    EXPECT_NEAR(free, expected, 64 * kMB);
    EXPECT_EQ(engine.GetFreeDiskSpace(dir / "missing" / "x.rec"), 0) << "a failed query is no space";
    EXPECT_EQ(engine.recordPlayIniPath(), platform::paths::installFolder() / "recordplay.ini");
}

TEST_F(RecordingTest, HousekeepingDeletesOldRecordingsWithTheirCompanionsOnly)
{
    auto record = [&](const fs::path& file, const SystemTime& t) {
        auto h = engine.OpenRecordFile(file);
        ASSERT_NE(h, nullptr);
        const auto f = makeFrame(t, 1);
        ASSERT_EQ(write(h, f), f.size());
        engine.CloseRecordFile(h, 0);
    };
    const SystemTime now = localTimeNow();
    record(dir / "old.rec", makeTime(2001, 3, 4, 10, 0, 0, 0));
    record(dir / "new.rec", now);
    kdtest::writeFile(dir / "old.alm", std::string(100, 'a'));
    kdtest::writeFile(dir / "new.alm", std::string(100, 'a'));
    kdtest::writeFile(dir / "20010304-extra.txt", "same day");
    kdtest::writeFile(dir / "20010305-other.txt", "another day");
    auto recording = engine.OpenRecordFile(dir / "busy.rec");
    ASSERT_NE(recording, nullptr);

    engine.DeleteOldRecordings(dir.path(), "rec", 0, "alm", "");
    EXPECT_TRUE(fs::exists(dir / "old.rec")) << "retention 0 deletes nothing";

    engine.DeleteOldRecordings(dir.path(), "rec", 30, "alm", "");
    EXPECT_FALSE(fs::exists(dir / "old.rec"));
    EXPECT_FALSE(fs::exists(dir / "old.alm"));
    EXPECT_FALSE(fs::exists(dir / "20010304-extra.txt"));
    EXPECT_TRUE(fs::exists(dir / "20010305-other.txt"));
    EXPECT_TRUE(fs::exists(dir / "new.rec"));
    EXPECT_TRUE(fs::exists(dir / "new.alm"));
    EXPECT_TRUE(fs::exists(dir / "busy.rec"));
    engine.CloseRecordFile(recording, 0);
}

}  // namespace
