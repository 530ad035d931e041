// Local recording and playback through the camera control, fed by live
// frames from the simulated camera: StartRec / StopRec / DeleteRec, then
// InitPlayRec, the play-info walk and frame extraction, as a host calls them.

#include "camera_method_fixture.h"
#include "lumo/picture/overlays.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "platform/jpeg/jpeg.h"

#include <QPainter>
#include <QSignalSpy>

#include <cerrno>
#include <chrono>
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
    EXPECT_EQ(control.recordingHandle(), 1);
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

TEST_F(RecordMethodsTest, AFailedFrameWriteEndsTheRecordingWithTheStopRecEvent)
{
    kdtest::TempDir folder;
    lumo::CLumoCtrl& control = controlForType(0);
    QSignalSpy stopped(&control, qOverload<std::int32_t, std::int32_t>(&lumo::CLumoCtrl::StopRec));
    ASSERT_EQ(control.StartRec(folder.path().string()), 0);
    control.recordingEngine().setFrameWriter([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return stopped.count() >= 1; }, 20s));
    EXPECT_EQ(control.StopDownloading(), 0);
    kdtest::pumpEvents(100ms);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 1);
    EXPECT_EQ(stopped[0][1].toInt(), ENOSPC);
    EXPECT_EQ(control.recordingHandle(), 0);
    EXPECT_EQ(control.StopRec(), 6);
    EXPECT_EQ(control.recordingEngine().openRecordingCount(), 0u);

    // The cut recording is finished with no frames, and a new one can start.
    const auto files = recordingsIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const auto header = headerOf(files[0]);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frameCount, 0u);
    EXPECT_EQ(std::filesystem::file_size(files[0]), lumo::recfile::kHeaderSize);
    EXPECT_EQ(control.StartRec(folder.path().string()), 0);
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
            EXPECT_EQ(control.recordingHandle(), 1);
            std::vector<Variant> none;
            EXPECT_EQ(call(control, "StopRec", none), 0);
        }
        EXPECT_EQ(control.recordingHandle(), 0);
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
