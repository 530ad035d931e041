// The real program in a real X server, worked with the pointer: the
// recorded-file browser's camera-side button, the camera chosen in the
// standby list (shown to the user), the simulated camera's card listed, and
// OK fetching the first recording into a copy of the program's own and
// playing it in the JPEG player, an operator's file of that name in the
// program folder neither in the way nor touched.

#include "program_fixture.h"
#include "camera_frames.h"
#include "engine_recordings.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/test_pattern.h"
#include "x_input.h"

#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// A recording of the recording engine with `frames` pictures of the test
// pattern, one second apart from hour:00:00.
void recordPictures(const fs::path& file, int hour, int frames, const fs::path& settings)
{
    lumo::recordplay::RecordingEngine engine(settings);
    engine.setFreeSpaceProvider([](const fs::path&) { return 1e12; });
    auto* handle = engine.OpenRecordFile(file);
    ASSERT_NE(handle, nullptr) << file;
    for (int i = 0; i < frames; ++i) {
        const lumo::SystemTime stamp = recordings::at(2026, 12, 17, hour, 0, i);
        const auto jpeg = apptest::cameraFrame(camsim::renderTestPattern(320, 240, static_cast<std::uint32_t>(i)), stamp);
        ASSERT_TRUE(jpeg.has_value());
        ASSERT_EQ(engine.WriteRecordFrame(handle, *jpeg, std::string_view(), stamp, 11), jpeg->size());
    }
    engine.CloseRecordFile(handle, 11);
}

camsim::Bytes bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return camsim::Bytes{std::istreambuf_iterator<char>(in), {}};
}

// The top left corner on the screen of the window titled `title` on the X
// server at `display`, as the server tells it, once it is mapped.
std::optional<QPoint> windowTopLeftOnScreen(const QString& display, const std::string& title)
{
    const QString wanted = QString::fromStdString(title);
    const std::optional<XWindow> window =
        waitForWindow(display, [&](const XWindow& w) { return w.title == wanted; }, 60s);
    if (!window)
        return std::nullopt;
    return window->geometry.topLeft();
}

// The trace so far, for a failure's message.
std::string traceOf(Child& program)
{
    std::string text;
    for (const std::string& line : program.lines())
        text += line + "\n";
    return text + program.errors();
}

TEST_F(Program, InARealXServerTheCameraSideButtonListsTheCardAndOkPlaysARecording)
{
    Xvfb x;
    if (!x.available())
        KD_MISSING_TOOL() << "Xvfb is not installed";
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
    if (QStandardPaths::findExecutable("import").isEmpty())
        KD_MISSING_TOOL() << "ImageMagick's import is not installed";
    if (QStandardPaths::findExecutable("xwininfo").isEmpty())
        KD_MISSING_TOOL() << "xwininfo (x11-utils) is not installed";
    qputenv("DISPLAY", x.display().toLocal8Bit());
    ASSERT_TRUE(apptest::xInputAvailable()) << "the X test extension is needed for pointer input";

    // The card: two recordings and another file.
    const fs::path made = dir / "made";
    fs::create_directories(made);
    recordPictures(made / "a.rec", 10, 3, dir / "LUMO.INI");
    recordPictures(made / "b.rec", 11, 2, dir / "LUMO.INI");
    std::string address;
    auto camera = cameraOnItsOwnPort(20, address);
    ASSERT_NE(camera, nullptr);
    camera->updateState([&](camsim::CameraState& s) {
        s.cardFiles = {camsim::cardFileOf("a.rec", bytesOf(made / "a.rec")),
                       camsim::cardFileOf("notes.txt", camsim::Bytes(50, 'n')),
                       camsim::cardFileOf("b.rec", bytesOf(made / "b.rec"))};
    });
    writeSimulatorCameraFile(home, address);
    kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,1500\r\n");
    kdtest::writeFile(home / "a.rec", "operator's file");

    Child program(KDM5U_EXE, {"--trace", "--quit-after", "180000", "--show-to-user", "frmFile_MotionStandby"},
                  xEnvironment(x.display()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frm_Main_ControlBig", 60s)) << program.errors();

    // The playback button of the main window (2400, 1800 twips, 570 x 390).
    const auto main = windowTopLeftOnScreen(x.display(), deliveredText("TITLE_BROWSER", "1"));
    ASSERT_TRUE(main) << "the main window is on the screen";
    ASSERT_TRUE(apptest::xClick(*main + QPoint(2400 + 285, 1800 + 195) / 15));
    ASSERT_TRUE(program.waitForLine("shown frmVideo_Playback", 60s)) << program.errors();
    const auto browser = windowTopLeftOnScreen(x.display(), deliveredText("VIDEO_PLAYBACK_A", "1"));
    ASSERT_TRUE(browser) << "the browser is on the screen";
    // The camera-side button (240, 810, 3120 x 375).
    ASSERT_TRUE(apptest::xClick(*browser + QPoint(240 + 1560, 810 + 187) / 15));
    // The standby list: its first camera (the list at 120, 420) double-clicked
    // once the list holds it and is on the screen.
    ASSERT_TRUE(program.waitForLine("list frmFile_MotionStandby.lvTalmyre: Simulator", 60s)) << traceOf(program);
    const auto standby = windowTopLeftOnScreen(x.display(), deliveredText("FILE_MOTIONSTANDBY_A", "3"));
    ASSERT_TRUE(standby) << "the standby list is on the screen\n" << traceOf(program);
    ASSERT_TRUE(apptest::xDoubleClick(*standby + QPoint(120 + 600, 420 + 120) / 15, false));

    const std::string between = deliveredText("UNIT_A", "2");
    const auto line = [&](int hour, int last) {
        char text[64];
        std::snprintf(text, sizeof text, "2026/12/17 %02d:00:00 %s 2026/12/17 %02d:00:%02d", hour, between.c_str(),
                      hour, last);
        return std::string(text);
    };
    ASSERT_TRUE(program.waitForLine("list frmVideo_Playback.lstFile: " + line(10, 2) + " | " + line(11, 1), 60s))
        << traceOf(program);

    // The first line (the list at 3720, 600) chosen, then OK (6120, 6060,
    // 1140 x 375): the recording fetched into a folder of the program's own
    // and played.
    // The browser was hidden while the list came: on the screen again first.
    const auto listing = windowTopLeftOnScreen(x.display(), deliveredText("VIDEO_PLAYBACK_A", "1"));
    ASSERT_TRUE(listing) << "the browser is back on the screen";
    ASSERT_TRUE(apptest::xClick(*listing + QPoint(3720 + 600, 600 + 120) / 15));
    ASSERT_TRUE(apptest::xClick(*listing + QPoint(6120 + 570, 6060 + 187) / 15));
    ASSERT_TRUE(program.waitForLine("shown frmWork_Playback_Jpeg", 60s)) << traceOf(program);
    std::vector<fs::path> copies;
    for (const auto& entry : fs::recursive_directory_iterator(home / "tmp"))
        if (entry.is_regular_file() && entry.path().extension() == ".rec")
            copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "a.rec");
    EXPECT_EQ(bytesOf(copies[0]), bytesOf(made / "a.rec"));
    EXPECT_EQ(kdtest::readFile(home / "a.rec"), "operator's file");
    EXPECT_FALSE(fs::exists(home / "b.rec"));

    ASSERT_TRUE(windowTopLeftOnScreen(x.display(), deliveredText("WORK_PLAYBACK_JPEG_A", "1"))) << "the player is on the screen";
    const fs::path shot = freshArtefact("card_recording_playing.png");
    const auto drawn = [&] {
        const QImage screen = grabScreen(x.display());
        return !screen.isNull() && screen.save(QString::fromStdString(shot.string()), "PNG");
    };
    EXPECT_TRUE(kdtest::waitFor(drawn, 60s)) << shot;
    program.terminate();
}

}  // namespace
