// Local recording and playback through the camera control, fed by live
// frames from the simulated camera: StartRec / StopRec / DeleteRec, then
// InitPlayRec, the play-info walk and frame extraction, as a host calls them.

#include "camera_method_fixture.h"
#include "lumo/picture/frame.h"
#include "lumo/picture/overlays.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "platform/jpeg/jpeg.h"
#include "tests/lumo/recordplay/file_size_limit.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

namespace lumotest {
namespace {

using namespace std::chrono_literals;

class RecordMethodsTest : public CameraMethodTest {
protected:
    // The recordings in `folder` (files ending in ".rec").
    static std::vector<std::filesystem::path> recordingsIn(const std::filesystem::path& folder)
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".rec")
                files.push_back(entry.path());
        return files;
    }

    static std::optional<lumo::recfile::Header> headerOf(const std::filesystem::path& file)
    {
        const std::string text = kdtest::readFile(file);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        return lumo::recfile::parseHeader(bytes);
    }

    // Red pixels in the top-right corner of the control's drawing.
    static int redInTopRight(lumo::CLumoCtrl& control)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            control.OnDraw(painter, image.rect());
        }
        int count = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 240; x < 320; ++x) {
                const QRgb p = image.pixel(x, y);
                count += (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ? 1 : 0;
            }
        return count;
    }

    // Records at least `frames` live frames into `folder` and stops the
    // stream; the frames the control announced while recording.
    int recordFrames(lumo::CLumoCtrl& control, const std::filesystem::path& folder, int frames)
    {
        QSignalSpy images(&control, &lumo::CLumoCtrl::NewImage);
        EXPECT_EQ(control.StartRec(folder.string()), 0);
        EXPECT_EQ(control.StartDownloading(), 0);
        EXPECT_TRUE(kdtest::waitFor([&] { return images.count() >= frames; }, 20s)) << images.count();
        EXPECT_EQ(control.StopDownloading(), 0);
        kdtest::pumpEvents(200ms);  // frames already posted are still recorded
        return static_cast<int>(images.count());
    }
};

TEST_F(RecordMethodsTest, RecordedFramesArePlayedBackAndExtracted)
{
    kdtest::TempDir folder;
    lumo::CLumoCtrl& control = controlForType(0);

    EXPECT_EQ(redInTopRight(control), 0);
    const int announced = recordFrames(control, folder.path(), 5);
    EXPECT_TRUE(control.recordPlay().recording());
    const int markWhileRecording = redInTopRight(control);

    std::vector<std::filesystem::path> files = recordingsIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string file = files[0].string();

    // The file being recorded is neither deleted nor played.
    EXPECT_EQ(control.DeleteRec(file), 4);
    std::int32_t count = -1;
    EXPECT_EQ(control.InitPlayRec(file, count), 4);
    EXPECT_EQ(control.StartRec(folder.path().string()), 9) << "one recording at a time";

    ASSERT_EQ(control.StopRec(), 0);
    EXPECT_EQ(control.StopRec(), 6);
    EXPECT_GT(markWhileRecording, 5) << "REC is drawn while recording";
    EXPECT_EQ(redInTopRight(control), 0) << "and goes with the recording";

    const auto header = headerOf(files[0]);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frameCount, static_cast<std::uint32_t>(announced));
    EXPECT_TRUE(lumo::recfile::isFinished(*header));

    // Through the dispatch table, as a host plays it.
    std::vector<Variant> init{Variant(file), Variant(std::int32_t{0})};
    ASSERT_EQ(call(control, "InitPlayRec", init), 0);
    EXPECT_EQ(init[1].asI4(), announced);
    std::vector<Variant> again{Variant(file), Variant(std::int32_t{0})};
    EXPECT_EQ(call(control, "InitPlayRec", again), 9) << "a play file is open";

    std::vector<Variant> none;
    ASSERT_EQ(call(control, "MakeFirstPlayInfo", none), 0);
    int steps = 0;
    while (call(control, "MakeNextPlayInfo", none) == 0 && steps < 10000)
        ++steps;
    ASSERT_EQ(control.playInfos().size(), static_cast<std::size_t>(announced));
    EXPECT_EQ(call(control, "MakeNextPlayInfo", none), 100) << "the failed step closed the play file";
    std::uint64_t offset = lumo::recfile::kHeaderSize;
    for (const auto& info : control.playInfos()) {
        EXPECT_EQ(info.offset, offset);
        EXPECT_EQ(info.file, files[0]);
        EXPECT_NE(info.time.year, 0);
        offset += info.size;
    }
    EXPECT_EQ(offset, std::filesystem::file_size(files[0])) << "the frames fill the file";

    // Extraction: indexes outside 1..count are refused; a valid one gives a
    // decodable JPEG and its 17-digit time.
    for (std::int32_t index : {0, -1, announced + 1}) {
        std::vector<Variant> args{Variant(std::string()), Variant(index), Variant(std::string())};
        EXPECT_EQ(call(control, "MakeJpegTmpfile", args), 100) << index;
    }
    for (std::int32_t index : {1, announced}) {
        std::vector<Variant> args{Variant(std::string()), Variant(index), Variant(std::string())};
        ASSERT_EQ(call(control, "MakeJpegTmpfile", args), 0) << index;
        const std::filesystem::path tmp = args[0].asString();
        const std::string text = kdtest::readFile(tmp);
        const std::vector<std::uint8_t> jpeg(text.begin(), text.end());
        EXPECT_EQ(jpeg.size(), control.playInfos()[static_cast<std::size_t>(index) - 1].size);
        platform::jpeg::PictureInfo picture;
        EXPECT_TRUE(platform::jpeg::GetPictureInfo(jpeg, picture)) << index;
        EXPECT_EQ(picture.width, 320);
        const std::string dateTime = args[2].asString();
        EXPECT_EQ(dateTime.size(), 17u);
        EXPECT_EQ(dateTime.find_first_not_of("0123456789"), std::string::npos) << dateTime;
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
    }

    EXPECT_EQ(call(control, "QuitPlayRec", none), 0);
    EXPECT_TRUE(control.playInfos().empty());
    EXPECT_EQ(call(control, "MakeFirstPlayInfo", none), 100);

    EXPECT_EQ(control.DeleteRec(file), 0);
    EXPECT_FALSE(std::filesystem::exists(files[0]));
    EXPECT_EQ(control.DeleteRec(file), 4) << "already gone";
}

// Real write errors: the recording may not grow past a file-size limit
// (EFBIG), as on a full disk.
TEST_F(RecordMethodsTest, AFailedFrameWriteEndsTheRecordingWithTheStopRecEvent)
{
    kdtest::TempDir folder;
    lumo::CLumoCtrl& control = controlForType(0);
    QSignalSpy stopped(&control, qOverload<std::int32_t, std::int32_t>(&lumo::CLumoCtrl::StopRec));
    ASSERT_EQ(control.StartRec(folder.path().string()), 0);
    {
        // The header fits; not one whole frame does.
        recordingtest::FileSizeLimit limit(lumo::recfile::kHeaderSize + 100);
        ASSERT_TRUE(limit.active());
        ASSERT_EQ(control.StartDownloading(), 0);
        ASSERT_TRUE(kdtest::waitFor([&] { return stopped.count() >= 1; }, 20s));
        EXPECT_EQ(control.StopDownloading(), 0);
        kdtest::pumpEvents(100ms);
    }
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 1);
    EXPECT_EQ(stopped[0][1].toInt(), EFBIG);
    EXPECT_FALSE(control.recordPlay().recording());
    EXPECT_EQ(control.StopRec(), 6);
    EXPECT_EQ(control.recordPlay().recordingEngine().openRecordingCount(), 0u);

    // The cut recording is finished with no frames (none of the part that
    // landed is left).
    const auto files = recordingsIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const auto header = headerOf(files[0]);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frameCount, 0u);
    EXPECT_EQ(std::filesystem::file_size(files[0]), lumo::recfile::kHeaderSize);

    // A header that cannot be written: no recording starts and no file is left.
    {
        recordingtest::FileSizeLimit limit(lumo::recfile::kHeaderSize / 2);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(control.StartRec(folder.path().string()), 4);
    }
    EXPECT_FALSE(control.recordPlay().recording());
    EXPECT_EQ(recordingsIn(folder.path()), files);
    EXPECT_EQ(control.StartRec(folder.path().string()), 0);
    EXPECT_EQ(control.StopRec(), 0);
}

// A decodable 64 x 48 JPEG frame whose comment carries `stamp` as its time
// stamp (none when empty) and its length plus sizeExtra as its size: 0 as
// this control writes it, 6 as cameras of types 11 and 20 write their own
// comments and as older recordings hold every frame.
std::vector<std::uint8_t> commentedFrame(int seed, std::string_view stamp, std::size_t sizeExtra = 0)
{
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor::fromHsv(seed * 47 % 360, 180, 200));
    auto comment = [&](std::size_t size) {
        char text[160];
        std::snprintf(text, sizeof text, "size = %10zu; reverse = 0; %s%.*s%scamera = ;", size,
                      stamp.empty() ? "" : "timestamp = ", static_cast<int>(stamp.size()), stamp.data(),
                      stamp.empty() ? "" : "; ");
        return std::string(text);
    };
    const std::size_t length = platform::jpeg::encode(image, 80, comment(0)).size();
    return platform::jpeg::encode(image, 80, comment(length + sizeExtra));
}

// Recordings of frames from each kind of camera play back frame by frame,
// whoever wrote the frames' comments: the control (types 0 and 13) or the
// camera (types 11 and 20).
TEST_F(RecordMethodsTest, RecordingsOfEveryCameraKindPlayBack)
{
    for (const int type : {0, 11, 13, 20}) {
        SCOPED_TRACE(type);
        kdtest::TempDir folder;
        lumo::CLumoCtrl& control = controlForType(type);
        recordFrames(control, folder.path(), 3);
        ASSERT_EQ(control.StopRec(), 0);
        const auto files = recordingsIn(folder.path());
        ASSERT_EQ(files.size(), 1u);
        const auto header = headerOf(files[0]);
        ASSERT_TRUE(header);
        ASSERT_GE(header->frameCount, 3u);

        std::int32_t count = 0;
        ASSERT_EQ(control.InitPlayRec(files[0].string(), count), 0);
        EXPECT_EQ(count, static_cast<std::int32_t>(header->frameCount));
        ASSERT_EQ(control.MakeFirstPlayInfo(), 0);
        int steps = 0;
        while (control.MakeNextPlayInfo() == 0 && steps < 10000)
            ++steps;
        ASSERT_EQ(control.playInfos().size(), header->frameCount) << "every frame is played";
        std::uint64_t end = lumo::recfile::kHeaderSize;
        for (const auto& info : control.playInfos()) {
            EXPECT_EQ(info.offset, end);
            end += info.size;
        }
        EXPECT_EQ(end, std::filesystem::file_size(files[0]));
        EXPECT_EQ(control.QuitPlayRec(), 0);
        destroy(control);
    }
}

// Recordings whose frames say their length plus 6 (every frame of an older
// recording; frames of cameras that write their own comment) play whole
// through the host's calls, alone or among frames that say their exact
// length.
TEST_F(RecordMethodsTest, FramesSayingTheirLengthPlusSixArePlayedAndExtractedWhole)
{
    struct Case {
        const char* what;
        std::string layout;  // a letter a frame: e exact length, p length + 6
    } cases[] = {
        {"older recording: every frame length + 6", "pppppp"},
        {"camera frames among the control's", "epeepp"},
    };
    lumo::CLumoCtrl& control = makeControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir folder;
        const std::size_t count = c.layout.size();
        lumo::recfile::Header header;
        header.firstFrame = {2002, 12, 0, 13, 12, 0, 5, 0};
        header.lastFrame = {2002, 12, 0, 13, 12, 0, static_cast<std::uint16_t>(5 + count - 1), 0};
        header.names = {""};
        header.frameCount = static_cast<std::uint32_t>(count);
        const auto head = lumo::recfile::headerBytes(header);
        std::string file(head.begin(), head.end());
        std::vector<std::vector<std::uint8_t>> frames;
        std::vector<std::string> stamps;
        for (std::size_t i = 0; i < count; ++i) {
            char stamp[24];
            std::snprintf(stamp, sizeof stamp, "200212131200%02zu%03zu", 5 + i, i * 10);
            stamps.emplace_back(stamp);
            frames.push_back(commentedFrame(static_cast<int>(i), stamps.back(), c.layout[i] == 'p' ? 6 : 0));
            file.append(frames.back().begin(), frames.back().end());
        }
        const std::filesystem::path path = folder / "20021213120005.rec";
        kdtest::writeFile(path, file);

        std::int32_t dataCount = 0;
        ASSERT_EQ(control.InitPlayRec((folder / "*.rec").string(), dataCount), 0);
        EXPECT_EQ(dataCount, static_cast<std::int32_t>(count));
        ASSERT_EQ(control.MakeFirstPlayInfo(), 0);
        int steps = 0;
        while (control.MakeNextPlayInfo() == 0 && steps < 100)
            ++steps;
        ASSERT_EQ(control.playInfos().size(), count);
        EXPECT_EQ(control.MakeNextPlayInfo(), 100) << "the failed step closed the play file";

        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(control.playInfos()[i].size, frames[i].size());
            std::string tmp, dateTime;
            ASSERT_EQ(control.MakeJpegTmpfile(tmp, static_cast<std::int32_t>(i + 1), dateTime), 0);
            const std::string extracted = kdtest::readFile(tmp);
            EXPECT_EQ(std::vector<std::uint8_t>(extracted.begin(), extracted.end()), frames[i]);
            EXPECT_EQ(dateTime, stamps[i]);
            // The extracted frame shows as a picture of its own.
            EXPECT_EQ(control.ShowJpegFile(tmp, 1), 0);
            EXPECT_EQ(control.fileDisplayImage().size(), QSize(64, 48));
            std::error_code ignored;
            std::filesystem::remove(tmp, ignored);
        }
        EXPECT_EQ(control.ShowJpegFile("", 0), 0);
        EXPECT_EQ(control.QuitPlayRec(), 0);
    }
}

// Each recorded frame goes with the time the camera object read from it, also
// when the frame carries none: a recording whose first or last frame has no
// time keeps a zero time in its header, so play lists leave it out; a type-20
// recording is named after its first frame's time as it is.
TEST_F(RecordMethodsTest, FramesWithoutATimeLeaveTheirRecordingOutOfPlayLists)
{
    constexpr std::string_view kStamp = "20021213120005123";
    struct Case {
        const char* what;
        int cameraType;
        std::vector<bool> timed;  // a frame with a time stamp, or none
        bool listed;
        const char* name;         // after StopRec; empty: the start-time name
    } cases[] = {
        {"every frame has a time", 0, {true, true, true}, true, ""},
        {"the first frame has none", 0, {false, true, true}, false, ""},
        {"the last frame has none", 0, {true, true, false}, false, ""},
        {"a frame between has none", 0, {true, false, true}, true, ""},
        {"type 20, every frame timed", 20, {true, true, true}, true, "20021213120005.rec"},
        {"type 20, the first frame has none", 20, {false, true, true}, false, "00000000000000.rec"},
    };
    std::uint16_t sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdtest::TempDir folder;
        lumo::CLumoCtrl& control = makeControl();
        lumo::CLumoCamera& camera = *control.camera();
        camera.setIdentity({12, static_cast<std::int16_t>(c.cameraType), 110});
        QSignalSpy images(&control, &lumo::CLumoCtrl::NewImage);
        ASSERT_EQ(control.StartRec(folder.path().string()), 0);
        const auto started = recordingsIn(folder.path());
        ASSERT_EQ(started.size(), 1u);
        for (std::size_t i = 0; i < c.timed.size(); ++i) {
            const auto file = commentedFrame(static_cast<int>(i), c.timed[i] ? kStamp : std::string_view());
            camera.frameInfo().publish(lumo::Frame::fromFile(file, {64, 48, false, ++sequence}));
            camera.DeliverFrame();
            ASSERT_TRUE(kdtest::waitFor([&] { return images.count() > static_cast<int>(i); }, 5s));
        }
        ASSERT_EQ(control.StopRec(), 0);

        const auto files = recordingsIn(folder.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename(), *c.name ? std::filesystem::path(c.name) : started[0].filename());
        const auto header = headerOf(files[0]);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frameCount, c.timed.size());
        EXPECT_EQ(header->firstFrame.year, c.timed.front() ? 2002 : 0);
        EXPECT_EQ(header->lastFrame.year, c.timed.back() ? 2002 : 0);

        std::int32_t count = -1;
        EXPECT_EQ(control.InitPlayRec((folder / "*.rec").string(), count), c.listed ? 0 : 4);
        EXPECT_EQ(control.QuitPlayRec(), 0);
        destroy(control);
    }
}

TEST_F(RecordMethodsTest, StartRecNeedsAnExistingFolder)
{
    kdtest::TempDir folder;
    kdtest::writeFile(folder / "plain", "x");
    lumo::CLumoCtrl& control = makeControl();
    const struct {
        std::string name;
        int status;
    } cases[] = {
        {"", 101},
        {(folder / "missing").string(), 101},
        {(folder / "plain").string(), 101},
        {folder.path().string(), 0},        // without a trailing separator
        {folder.path().string() + "/", 0},  // with one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Variant> args{Variant(c.name)};
        EXPECT_EQ(call(control, "StartRec", args), c.status);
        if (c.status == 0) {
            EXPECT_TRUE(control.recordPlay().recording());
            std::vector<Variant> none;
            EXPECT_EQ(call(control, "StopRec", none), 0);
        }
        EXPECT_FALSE(control.recordPlay().recording());
    }
    // Recordings without frames stay in the folder (two in the same second
    // get distinct names).
    EXPECT_EQ(recordingsIn(folder.path()).size(), 2u);
}

TEST_F(RecordMethodsTest, PlaybackAndSaveFailures)
{
    kdtest::TempDir folder;
    kdtest::writeFile(folder / "not-a-recording.rec", std::string(9000, 'x'));
    lumo::CLumoCtrl& control = makeControl();

    std::int32_t count = -1;
    EXPECT_EQ(control.InitPlayRec((folder / "not-a-recording.rec").string(), count), 4);
    EXPECT_EQ(control.InitPlayRec((folder / "missing.rec").string(), count), 4);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(control.MakeFirstPlayInfo(), 100);
    EXPECT_EQ(control.MakeNextPlayInfo(), 100);
    std::string file, dateTime;
    EXPECT_EQ(control.MakeJpegTmpfile(file, 1, dateTime), 100);
    EXPECT_EQ(control.QuitPlayRec(), 0);

    // No frame has arrived: nothing to save.
    EXPECT_EQ(control.SaveImage((folder / "still.jpg").string()), 5);
    EXPECT_FALSE(std::filesystem::exists(folder / "still.jpg"));
}

TEST_F(RecordMethodsTest, SaveImageWritesTheCurrentFrame)
{
    kdtest::TempDir folder;
    lumo::CLumoCtrl& control = controlForType(0);
    QSignalSpy images(&control, &lumo::CLumoCtrl::NewImage);
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return images.count() >= 1; }, 20s));
    EXPECT_EQ(control.StopDownloading(), 0);

    const std::filesystem::path still = folder / "still.jpg";
    ASSERT_EQ(control.SaveImage(still.string()), 0);
    const std::string saved = kdtest::readFile(still);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin(), saved.end()), control.camera()->currentPicture());
    EXPECT_EQ(control.SaveImage((folder / "missing" / "still.jpg").string()), 4);
}

// A 320 x 240 JPEG, red above and blue below, whose comment puts the reverse
// flag and time stamp fields where the control's own files have them.
std::vector<std::uint8_t> twoColourJpeg(bool reverse, std::string_view stamp)
{
    QImage image(320, 240, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 0));
    for (int y = 120; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255));
    // Where the comment text starts: after SOI, APP0 and the COM header.
    const std::vector<std::uint8_t> probe = platform::jpeg::encode(image, 90, "x");
    std::size_t commentAt = 0;
    for (std::size_t i = 2; i + 1 < probe.size(); ++i)
        if (probe[i] == 0xFF && probe[i + 1] == 0xFE) {
            commentAt = i + 4;
            break;
        }
    EXPECT_GT(commentAt, 0u);
    EXPECT_LT(commentAt, 43u);
    std::string comment(43 - commentAt, 'p');
    comment += reverse ? "reverse = 1; " : "reverse = 0; ";
    comment += "timestamp = ";
    comment += stamp;
    comment += ";";
    return platform::jpeg::encode(image, 90, comment);
}

TEST_F(RecordMethodsTest, ShowJpegFileReplacesTheLivePictureUntilAnEmptyName)
{
    kdtest::TempDir folder;
    lumo::CLumoCtrl& control = makeControl();
    control.camera()->setFrameSize(352, 240);
    auto topAndBottom = [&] {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        control.OnDraw(painter, image.rect());
        painter.end();
        return std::pair{QColor(image.pixel(160, 40)), QColor(image.pixel(160, 200))};
    };
    const auto live = topAndBottom();

    const struct {
        bool reverse;
        QColor top;
    } cases[] = {{false, QColor(255, 0, 0)}, {true, QColor(0, 0, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reverse);
        const std::vector<std::uint8_t> jpeg = twoColourJpeg(c.reverse, "20021213120005123");
        kdtest::writeFile(folder / "shown.jpg", std::string(jpeg.begin(), jpeg.end()));
        std::vector<Variant> args{Variant((folder / "shown.jpg").string()), Variant(std::int16_t{1})};
        ASSERT_EQ(call(control, "ShowJpegFile", args), 0);
        EXPECT_TRUE(control.fileDisplayShown());
        EXPECT_EQ(control.fileDisplayImage().size(), QSize(320, 240));
        const auto [top, bottom] = topAndBottom();
        EXPECT_LT(qAbs(top.red() - c.top.red()) + qAbs(top.blue() - c.top.blue()), 40) << top.name().toStdString();
        EXPECT_LT(qAbs(bottom.red() - c.top.blue()) + qAbs(bottom.blue() - c.top.red()), 40)
            << bottom.name().toStdString();
    }

    // Files that cannot be shown leave the shown one.
    kdtest::writeFile(folder / "empty.jpg", "");
    kdtest::writeFile(folder / "garbage.jpg", std::string(4000, 'g'));
    const struct {
        std::string name;
        int status;
    } failures[] = {
        {(folder / "missing.jpg").string(), 4},
        {(folder / "empty.jpg").string(), 4},
        {(folder / "garbage.jpg").string(), 5},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(control.ShowJpegFile(f.name, 0), f.status) << f.name;
        EXPECT_TRUE(control.fileDisplayShown());
    }

    EXPECT_EQ(control.ShowJpegFile("", 0), 0);
    EXPECT_FALSE(control.fileDisplayShown());
    EXPECT_EQ(topAndBottom(), live) << "the live picture is back";
}

TEST_F(RecordMethodsTest, AShownFileIsStampedWithItsOwnTimeUnlessAskedNotTo)
{
    kdtest::TempDir folder;
    lumo::CLumoCtrl& control = makeControl();
    lumo::SetTimeStampSettings(1, 255, 255, 255, 0, 0, 0, 0, lumo::kBackOpaque, 10, 5);
    struct ResetOverlays {
        ~ResetOverlays() { lumo::resetOverlaySettings(); }
    } reset;
    auto shown = [&](std::string_view stamp, std::int16_t noTimeStamp) {
        const std::vector<std::uint8_t> jpeg = twoColourJpeg(false, stamp);
        kdtest::writeFile(folder / "shown.jpg", std::string(jpeg.begin(), jpeg.end()));
        EXPECT_EQ(control.ShowJpegFile((folder / "shown.jpg").string(), noTimeStamp), 0);
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter painter(&image);
        control.OnDraw(painter, image.rect());
        painter.end();
        return image;
    };
    const QImage first = shown("20021213120005123", 0);
    EXPECT_EQ(shown("20021213120005123", 0), first) << "the same time draws the same stamp";
    EXPECT_NE(shown("19991231235959000", 0), first) << "the stamp shows the file's time";
    const QImage plain = shown("20021213120005123", 1);
    EXPECT_NE(plain, first);
    EXPECT_EQ(shown("19991231235959000", 1), plain) << "no stamp at all";
}

}  // namespace
}  // namespace lumotest
