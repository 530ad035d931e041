// Showing GOV files and saving pictures: ShowMpegFile switches the graph to
// the GOV's format and shows its pictures; SaveImage writes the shown
// picture as a 24-bit bitmap that ImageMagick reads; SaveMpegImage and
// every refusal of the three methods.

#include "quimbrel_fixture.h"
#include "tools/camsim/rtsp/gov_encoder.h"
#include "tools/camsim/test_pattern.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace streamtest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// GOV number `skipGovs` (from 0) of the simulated camera's encoder: the
// test pattern from frame skipGovs * frames on, `frames` pictures.
Bytes encodedGov(int width, int height, int rateMode, int frames, int skipGovs = 0)
{
    camsim::StreamFormat format;
    format.width = width;
    format.height = height;
    format.rateMode = rateMode;
    format.govFrames = frames;
    camsim::GovEncoder encoder(format);
    std::optional<camsim::Bytes> gov;
    for (int i = 0; i <= skipGovs; ++i)
        gov = encoder.nextGov();
    EXPECT_TRUE(gov) << encoder.error();
    return gov.value_or(Bytes{});
}

std::string identifyPicture(const fs::path& file)
{
    const QString identify = QStandardPaths::findExecutable("identify");
    if (identify.isEmpty())
        return "identify not installed";
    QProcess process;
    process.start(identify, {"-format", "%m %w %h %z %r %A %[channels]", QString::fromStdString(file.string())});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "identify failed: " + process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// Mean absolute difference per channel between a picture and the test
// pattern of a frame.
double differenceFromPattern(const QImage& picture, int frameNumber)
{
    const camsim::RgbImage pattern = camsim::renderTestPattern(picture.width(), picture.height(),
                                                               static_cast<std::uint32_t>(frameNumber));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        const std::uint8_t* expected = &pattern.pixels[static_cast<std::size_t>(y) * rgb.width() * 3];
        for (int x = 0; x < rgb.width() * 3; ++x)
            sum += std::abs(int(row[x]) - int(expected[x]));
    }
    return sum / (double(rgb.width()) * rgb.height() * 3);
}

using ShowingTest = QuimbrelTest;

int callText(CQuimbrelCtrl& control, const char* name, const std::string& text)
{
    std::vector<Variant> args{Variant(text)};
    Variant result;
    EXPECT_EQ(platform::automation::invoke(control, name, MemberKind::Method, args, result), InvokeError::None);
    return result.type() == platform::automation::VarType::I2 ? result.asI2() : -100000;
}

int showMpegFile(CQuimbrelCtrl& control, const std::string& file)
{
    std::vector<Variant> args{Variant(file), Variant(std::int16_t{0})};
    Variant result;
    EXPECT_EQ(platform::automation::invoke(control, "ShowMpegFile", MemberKind::Method, args, result),
              InvokeError::None);
    return result.type() == platform::automation::VarType::I2 ? result.asI2() : -100000;
}

// Each format of GOV file switches the graph and is shown; the saved
// bitmap is the shown picture, read back by ImageMagick and by Qt.
TEST_F(ShowingTest, AGovFileIsShownAndItsPictureSaved)
{
    if (QStandardPaths::findExecutable("identify").isEmpty())
        KD_MISSING_TOOL() << "identify not installed";
    struct Case {
        int width, height, rateMode;
        int graphMode, windowSize;
        std::array<std::uint8_t, 3> configuration;
    };
    const Case cases[] = {
        {160, 120, 1, 5, 3, {0x7D, 5, 15}},
        {320, 240, 0, 1, 2, {0xF5, 10, 30}},
        {320, 240, 2, 3, 2, {0x3D, 10, 30}},
        {160, 120, 0, 4, 3, {0xF5, 5, 15}},
    };
    kdtest::TempDir folder;
    CQuimbrelCtrl& control = makeControl();
    EXPECT_EQ(callText(control, "SaveImage", (folder / "none.bmp").string()), 200) << "no picture shown yet";
    EXPECT_FALSE(fs::exists(folder / "none.bmp"));
    // Every picture the graph passes on, counted by the test itself: a
    // rebuilt graph has a grabber of its own, so the grabber's count cannot
    // tell pictures of one GOV from those of the one before.
    auto shownPictures = std::make_shared<std::atomic<std::uint64_t>>(0);
    control.decodingGraph().setPictureCallback(
        [shownPictures](const stream::graph::MediaSample&) { ++*shownPictures; });
    constexpr int kFrames = 3;
    int govNumber = 0;
    std::uint64_t shownSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " rate mode " << c.rateMode);
        // A later GOV of the stream, so that its pictures differ from the
        // ones shown before.
        const Bytes gov = encodedGov(c.width, c.height, c.rateMode, kFrames, govNumber);
        const int lastFrame = govNumber * kFrames + kFrames - 1;
        ++govNumber;
        const fs::path file = folder / ("gov" + std::to_string(govNumber) + ".m4v");
        writeBytes(file, gov);

        EXPECT_EQ(shownPictures->load(), shownSoFar) << "no picture shown between two files";
        ASSERT_EQ(showMpegFile(control, file.string()), 0);
        EXPECT_EQ(control.graphModeIndex(), c.graphMode);
        EXPECT_EQ(control.decodingGraph().configuredMode(), c.graphMode);
        EXPECT_EQ(control.GetWindowSize(), c.windowSize);
        EXPECT_EQ(control.streamConfiguration(), c.configuration);
        const stream::graph::SampleGrabber* const grabber = control.decodingGraph().grabber();
        ASSERT_NE(grabber, nullptr);
        // The show returns once the GOV's pictures have all been decoded:
        // what is saved next is its last picture, with no wait.
        ASSERT_GE(shownPictures->load(), shownSoFar + kFrames)
            << shownPictures->load() << " pictures (" << shownSoFar << " before)";
        shownSoFar += kFrames;
        EXPECT_EQ(shownPictures->load(), shownSoFar) << "every picture of the GOV, no more";

        const fs::path bitmap = folder / ("shown" + std::to_string(govNumber) + ".bmp");
        ASSERT_EQ(callText(control, "SaveImage", bitmap.string()), 0);
        EXPECT_EQ(identifyPicture(bitmap), "BMP3 " + std::to_string(c.width) + " " + std::to_string(c.height) +
                                               " 8 DirectClass sRGB  False srgb");
        EXPECT_EQ(fs::file_size(bitmap),
                  54 + static_cast<std::uintmax_t>((c.width * 3 + 3) / 4 * 4) * static_cast<std::uintmax_t>(c.height));
        const QImage read(QString::fromStdString(bitmap.string()));
        ASSERT_FALSE(read.isNull());
        const QImage shown = control.decodingGraph().lastPicture();
        ASSERT_EQ(read.size(), shown.size());
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB888), shown.convertToFormat(QImage::Format_RGB888))
            << "the bitmap is the shown picture, rows and colours in place";
        // The GOV's last picture: close to its pattern, closer than to the
        // picture before it; turned upside down it is far off.
        const double last = differenceFromPattern(read, lastFrame);
        EXPECT_LT(last, 6.0);
        EXPECT_LT(last, differenceFromPattern(read, lastFrame - 1));
        EXPECT_GT(differenceFromPattern(read.mirrored(false, true), lastFrame), 4 * last);
    }

    EXPECT_EQ(shownPictures->load(), shownSoFar) << "every picture of the last GOV, no more";

    // Saving again overwrites the file the host names.
    const fs::path again = folder / "again.bmp";
    kdtest::writeFile(again, std::string(100000, 'x'));
    ASSERT_EQ(callText(control, "SaveImage", again.string()), 0);
    EXPECT_EQ(fs::file_size(again), 54u + 480u * 120u);
}

TEST_F(ShowingTest, ShowMpegFileRefusesWhatIsNotAGovOfTheSixFormats)
{
    kdtest::TempDir folder;
    const Bytes gov = encodedGov(320, 240, 0, 2);
    ASSERT_FALSE(gov.empty());
    auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes bytes = gov;
        bytes[at] = value;
        return bytes;
    };
    auto padded = [&](std::size_t size) {
        Bytes bytes = gov;
        bytes.resize(size, 0x55);
        return bytes;
    };
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    struct Case {
        const char* what;
        std::optional<Bytes> content;  // nothing: the name given as it is
        std::string name;
        int expected;
    };
    const Case cases[] = {
        {"no name", std::nullopt, "", 101},
        {"a missing file", std::nullopt, (folder / "missing.m4v").string(), 4},
        {"a folder", std::nullopt, (folder / "folder").string(), 4},
        {"a pipe (never waited on)", std::nullopt, (folder / "pipe").string(), 4},
        {"an empty file", Bytes{}, "", 4},
        {"one byte over 65536", padded(65537), "", 4},
        {"width byte 7", changed(14, 7), "", 4},
        {"height of the other size", changed(16, 15), "", 4},
        {"an unknown rate byte", changed(13, 0x11), "", 4},
        {"a broken object start code", changed(2, 2), "", 4},
        {"a broken layer start code", changed(6, 0), "", 4},
        {"the header cut short", Bytes(gov.begin(), gov.begin() + 20), "", 4},
        {"exactly 65536 bytes", padded(65536), "", 0},
        {"a GOV", gov, "", 0},
    };
    CQuimbrelCtrl& control = makeControl();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = c.name;
        if (c.content) {
            name = (folder / ("case" + std::to_string(++n))).string();
            writeBytes(name, *c.content);
        }
        const auto configuration = control.streamConfiguration();
        EXPECT_EQ(showMpegFile(control, name), c.expected);
        if (c.expected != 0)
            EXPECT_EQ(control.streamConfiguration(), configuration) << "a refused file changes nothing";
        else
            EXPECT_EQ(control.streamConfiguration(), (std::array<std::uint8_t, 3>{0xF5, 10, 30}));
    }
}

TEST_F(ShowingTest, SavesAreRefusedWithoutAPictureAGovOrAWritableFile)
{
    kdtest::TempDir folder;
    CQuimbrelCtrl& control = makeControl();
    const std::string unwritable = (folder / "missing" / "file").string();
    struct Case {
        const char* method;
        std::string name;
        int expected;
    };
    const Case before[] = {
        {"SaveImage", "", 101},
        {"SaveImage", (folder / "a.bmp").string(), 200},
        {"SaveMpegImage", (folder / "a.m4v").string(), 5},
        {"SaveMpegImage", "", 5},
    };
    for (const Case& c : before) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.name);
        EXPECT_EQ(callText(control, c.method, c.name), c.expected);
    }
    EXPECT_FALSE(fs::exists(folder / "a.bmp"));
    EXPECT_FALSE(fs::exists(folder / "a.m4v"));

    // With a GOV received and its picture shown.
    startCamera();
    CQuimbrelCtrl& streaming = cameraControl();
    int govs = 0;
    streaming.setGovObserver([&](std::span<const std::uint8_t>) { ++govs; });
    ASSERT_EQ(call(streaming, "StartStreaming"), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return govs >= 1 && !streaming.decodingGraph().lastPicture().isNull(); }, 20s));
    EXPECT_EQ(call(streaming, "StopStreaming"), 0);
    const Case after[] = {
        {"SaveImage", "", 101},
        {"SaveImage", unwritable, 4},
        {"SaveMpegImage", unwritable, 4},
        {"SaveMpegImage", "", 4},
        {"SaveImage", (folder / "b.bmp").string(), 0},
        {"SaveMpegImage", (folder / "b.m4v").string(), 0},
    };
    for (const Case& c : after) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.name);
        EXPECT_EQ(callText(streaming, c.method, c.name), c.expected);
    }
    EXPECT_EQ(kdtest::readFile(folder / "b.m4v"),
              std::string(streaming.govCopy(streaming.latestGov()).begin(),
                          streaming.govCopy(streaming.latestGov()).end()));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "b.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace streamtest
