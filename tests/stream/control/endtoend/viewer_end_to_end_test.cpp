// End to end on a real X server: the automation host shows the streaming
// control in panel mode with the simulated stream server as its server and
// AutoPlay 1. The picture on the screen moves; a click on the capture button
// writes an ASF capture that ffprobe reads; the server's capture trigger
// starts and stops a capture while the capture trigger is armed, the
// control answers the server's requests, and the trigger arms itself again.
// The pictures are kept in the build tree's test-artefacts folder.

#include "viewer_fixture.h"
#include "x_input.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStandardPaths>

namespace viewertest {
namespace {

bool haveFfprobe()
{
    return !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

// The local time a capture's name gives ("%02d%02d%02d-%02d%02d%02d.asf",
// a clash adds "-1", "-2" ...); invalid when the name has another form.
QDateTime nameTime(const fs::path& file)
{
    static const QRegularExpression form(R"(^(\d{6})-(\d{6})(-\d+)?\.asf$)");
    const QRegularExpressionMatch m = form.match(QString::fromStdString(file.filename().string()));
    if (!m.hasMatch())
        return {};
    return QDateTime::fromString("20" + m.captured(1) + m.captured(2), "yyyyMMddHHmmss");
}

// A whole second before `t` (capture names have whole seconds).
QDateTime secondBefore(const QDateTime& t)
{
    const QDateTime whole = t.addMSecs(-t.time().msec());
    return whole.addSecs(-1);
}

// A capture runs this long: four steps of 0.9 s, growing in each.
constexpr int kCaptureSteps = 4;
constexpr auto kCaptureStep = 900ms;

// What ffprobe makes of a finished capture of kCaptureSteps * kCaptureStep:
// an MPEG-4 video stream and a duration (the file's header counts whole
// seconds of the capture, so at least 2 s of the 3.6 s).
void expectReadableCapture(const fs::path& file)
{
    const Probe p = probe(file);
    EXPECT_EQ(p.exitCode, 0) << file << "\n" << p.output;
    EXPECT_TRUE(p.hasMpeg4Video()) << file << "\n" << p.output;
    EXPECT_GE(p.duration, 2.0) << file << "\n" << p.output;
}

TEST_F(ViewerEndToEnd, ThePictureInTheVideoAreaMoves)
{
    // Three looks a second apart: the picture changes from each to the next
    // (it does not stop after a first change), and is a picture each time.
    fs::create_directories(artefact("").parent_path());
    std::vector<QImage> looks;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            kdtest::pumpEvents(1000ms);
        looks.push_back(grab(kVideoArea));
        looks.back().save(QString::fromStdString(artefact("video" + std::to_string(i + 1) + ".png").string()), "PNG");
    }
    for (std::size_t i = 0; i < looks.size(); ++i)
        EXPECT_TRUE(hasContent(looks[i])) << "look " << i + 1 << " is flat";
    for (std::size_t i = 1; i < looks.size(); ++i)
        EXPECT_GT(changedShare(looks[i - 1], looks[i]), 0.05) << "looks " << i << " and " << i + 1;

    // The whole panel on the screen, and the host's own picture of its window.
    EXPECT_TRUE(grab(kPanel).save(QString::fromStdString(artefact("panel.png").string()), "PNG"));
    EXPECT_TRUE(run("screenshot \"" + artefact("axhost_window.png").string() + "\"", "screenshot -> "));
}

TEST_F(ViewerEndToEnd, TheCaptureButtonWritesAnAsfFileThatFfprobeReads)
{
    if (!haveFfprobe())
        KD_MISSING_TOOL() << "ffprobe (Debian package ffmpeg) is not installed";
    ASSERT_TRUE(apptest::xInputAvailable()) << "the X test extension is needed for pointer input";
    const std::vector<fs::path> before = captureFiles();

    const QDateTime from = secondBefore(QDateTime::currentDateTime());
    click(kCaptureButton);
    const std::optional<fs::path> file = waitForNewCapture(before, 15s);
    ASSERT_TRUE(file) << "no capture file in " << captures.path() << "\n" << host.out();
    const QDateTime to = QDateTime::currentDateTime().addSecs(1);
    // Named after the local time the capture started.
    const QDateTime named = nameTime(*file);
    EXPECT_TRUE(named.isValid()) << *file;
    EXPECT_GE(named, from) << *file;
    EXPECT_LE(named, to) << *file;
    EXPECT_TRUE(waitForButtons(kCaptureBit | kViewBit, kCaptureBit | kViewBit, 10s)) << host.out();
    EXPECT_TRUE(keepsGrowing(*file, kCaptureSteps, kCaptureStep)) << "the capture does not grow";

    // The second click finishes the file; the view goes on.
    click(kCaptureButton);
    EXPECT_TRUE(waitForButtons(kCaptureBit | kViewBit, kViewBit, 10s)) << host.out();
    EXPECT_TRUE(waitUntilSettled(*file, 10s)) << "the capture still grows";
    expectReadableCapture(*file);
    EXPECT_EQ(captureFiles().size(), before.size() + 1);
}

TEST_F(ViewerEndToEnd, TheServersTriggerStartsAndStopsACaptureAndTheTriggerArmsAgain)
{
    if (!haveFfprobe())
        KD_MISSING_TOOL() << "ffprobe (Debian package ffmpeg) is not installed";
    // The view runs all along: bit 0 stays set.
    const std::int32_t mask = kViewBit | kCaptureBit | kTriggerCaptureBit;
    const std::int32_t armed = kViewBit | kTriggerCaptureBit;
    const std::int32_t fired = kViewBit | kCaptureBit | kTriggerCaptureBit;
    EXPECT_EQ(run("call SetTriggerCapture true", "SetTriggerCapture -> "), "SetTriggerCapture -> true (Bool)");
    ASSERT_TRUE(waitForButtons(mask, armed, 10s)) << "armed, not capturing\n" << host.out();
    EXPECT_TRUE(captureFiles().empty());

    // Twice: the trigger that armed itself again fires again.
    std::vector<fs::path> finished;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<fs::path> before = captureFiles();
        server.send("rec-trigger 1");
        const std::optional<fs::path> file = waitForNewCapture(before, 15s);
        ASSERT_TRUE(file) << "no capture file\n" << host.out() << server.err();
        EXPECT_TRUE(nameTime(*file).isValid()) << *file;
        EXPECT_TRUE(waitForButtons(mask, fired, 10s)) << "capturing, trigger fired\n" << host.out();
        EXPECT_TRUE(keepsGrowing(*file, kCaptureSteps, kCaptureStep)) << "the capture does not grow";

        server.send("rec-trigger 0");
        EXPECT_TRUE(waitForButtons(mask, armed, 10s)) << "capture stopped, trigger armed\n" << host.out();
        EXPECT_TRUE(waitUntilSettled(*file, 10s)) << "the capture still grows";
        expectReadableCapture(*file);
        finished.push_back(*file);
    }
    EXPECT_EQ(captureFiles(), finished);

    // The control answered each start 501 and each stop 601.
    const std::vector<int> expected{501, 601, 501, 601};
    EXPECT_TRUE(server.waitUntil([&](const std::string&, const std::string&) { return respStatuses() == expected; },
                                 5s))
        << server.err();
    EXPECT_EQ(respStatuses(), expected);
}

}  // namespace
}  // namespace viewertest
