// The players in the real program on a real X server, worked with the
// pointer and keys through XTest: three JPEG recordings of a camera's folder
// chosen together in the recorded-file browser play one after the other and
// the player rests at frame 1 of the third; an MPEG-4 recording of the
// simulated type-11 camera's GOVs plays to its end and rests on item 1. The
// pictures carry the simulator's test pattern, whose counter strip tells
// which frame is on the screen. Screens are kept as artefacts. Every child
// is bounded in time and ended by the test.

#include "engine_recordings.h"
#include "program_fixture.h"
#include "tools/camsim/jpeg_encoder.h"
#include "tools/camsim/rtsp/gov_encoder.h"
#include "tools/camsim/test_pattern.h"
#include "x_input.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// Where the browser stands: centred on the 1024 x 768 screen, 8640 x 6600
// twips (576 x 440 pixels at 15 twips a pixel).
const QPoint kBrowser((1024 - 576) / 2, (768 - 440) / 2);

// A point of the browser given in twips from its top left.
QPoint inBrowser(int x, int y)
{
    return at(kBrowser * 15, QPoint(x, y));
}

// The first line of the browser's file list (4680 x 5160 twips at 3720,
// 600): a few pixels below its top, inside the line whatever the font.
const QPoint kFirstLine = inBrowser(3720 + 2340, 600 + 90);
// Near the list's right edge, where no line's text reaches.
const int kBesideTheText = inBrowser(3720 + 4680 - 240, 0).x();
const QPoint kListFoot(kBesideTheText, inBrowser(0, 600 + 5160 - 90).y());
const QPoint kOkButton = inBrowser(6120 + 570, 6060 + 187);
// The MPEG-4 option of the picture kind (1500 x 300 twips at 240, 5460).
const QPoint kMpegOption = inBrowser(240 + 300, 5460 + 150);
// A point of the screen no window covers: clicking there moves the pointer
// off the players.
const QPoint kOffTheWindows(1014, 758);

// Play (315 x 315 twips) stands at 180, 600 twips from the top left of the
// players' control area (fraControl, 2175 twips high at the window's foot).
constexpr int kPlayLeft = 180;
constexpr int kPlayTopInControl = 600;
constexpr int kPlaySide = 315;
constexpr int kControlHeight = 2175;

// The Play button's rectangle in screen pixels, for a player window at the
// screen's top left whose client area is `height` pixels high.
QRect playButton(int height)
{
    const int controlTop = height * 15 - kControlHeight;
    return QRect(at(QPoint(0, 0), QPoint(kPlayLeft, controlTop + kPlayTopInControl)),
                 QSize(kPlaySide / 15, kPlaySide / 15));
}

// A frame of a JPEG recording as the cameras send it: the test pattern of
// `number`, a JFIF segment, then the comment with the file's size (plus
// the cameras' 6) and its time.
std::optional<camsim::Bytes> cameraJpeg(std::uint32_t number, const lumo::SystemTime& t)
{
    camsim::JpegSettings settings;
    settings.jfifApp0 = true;
    settings.qualityValue = 90;
    std::optional<camsim::Bytes> jpeg;
    std::size_t size = 0;
    for (int pass = 0; pass < 2; ++pass) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "size = %10zu; reverse = 0; timestamp = %04d%02d%02d%02d%02d%02d%03d; camera = ;", size, t.year,
                      t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
        settings.comment.assign(text, text + std::strlen(text));
        jpeg = camsim::encodeJpeg(camsim::renderTestPattern(320, 240, number), settings);
        if (!jpeg)
            return jpeg;
        size = jpeg->size() + 6;
    }
    return jpeg;
}

// Records `frames` frames, one second apart from `hour`:00:00, the test
// pattern numbered from `firstNumber`, through the recording engine.
void recordJpeg(const fs::path& file, int hour, int frames, std::uint32_t firstNumber, const fs::path& settings)
{
    lumo::recordplay::RecordingEngine engine(settings);
    engine.setFreeSpaceProvider([](const fs::path&) { return 1e12; });
    auto* handle = engine.OpenRecordFile(file);
    ASSERT_NE(handle, nullptr) << file;
    for (int i = 0; i < frames; ++i) {
        const lumo::SystemTime stamp = recordings::at(2026, 12, 17, hour, 0, i);
        const auto jpeg = cameraJpeg(firstNumber + static_cast<std::uint32_t>(i), stamp);
        ASSERT_TRUE(jpeg.has_value());
        ASSERT_EQ(engine.WriteRecordFrame(handle, *jpeg, std::string_view(), stamp, 11), jpeg->size());
    }
    engine.CloseRecordFile(handle, 11);
}

// Records `govs` GOVs of the simulated type-11 camera's MPEG-4 stream
// (320 x 240, 30 pictures a second, `govFrames` pictures each) as the
// streaming control records them: one GOV a frame, camera type 11.
void recordMpeg(const fs::path& file, int govs, int govFrames, const fs::path& settings)
{
    camsim::StreamFormat format;
    format.govFrames = govFrames;
    format.quantiser = 2;
    camsim::GovEncoder encoder(format);
    ASSERT_TRUE(encoder.valid()) << encoder.error();
    lumo::recordplay::RecordingEngine engine(settings);
    engine.setFreeSpaceProvider([](const fs::path&) { return 1e12; });
    auto* handle = engine.OpenRecordFile(file);
    ASSERT_NE(handle, nullptr) << file;
    for (int i = 0; i < govs; ++i) {
        const auto gov = encoder.nextGov();
        ASSERT_TRUE(gov.has_value()) << encoder.error();
        ASSERT_EQ(engine.WriteRecordFrame(handle, *gov, std::string_view(), recordings::at(2026, 12, 17, 10, 0, i), 11),
                  gov->size());
    }
    engine.CloseRecordFile(handle, 11);
}

// The mapped top-level window whose top left is the screen's, as the X
// server knows it (xwininfo): its client area.
std::optional<QRect> windowAtTopLeft(const QString& display)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {"-display", display, "-root", "-children"});
    if (!tree.waitForFinished(20000))
        return std::nullopt;
    for (const QString& line : QString::fromLocal8Bit(tree.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3 || !fields.front().startsWith(QLatin1String("0x")) || fields.back() != "+0+0")
            continue;
        const QString geometry = fields[fields.size() - 2];
        const qsizetype x = geometry.indexOf(QLatin1Char('x'));
        const qsizetype plus = geometry.indexOf(QLatin1Char('+'));
        if (x < 0 || plus < x)
            continue;
        const QSize size(geometry.left(x).toInt(), geometry.mid(x + 1, plus - x - 1).toInt());
        if (size.width() < 100 || size.height() < 100 || size == QSize(1024, 768))
            continue;
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {"-display", display, "-id", fields.front()});
        if (info.waitForFinished(20000) && info.readAllStandardOutput().contains("Map State: IsViewable"))
            return QRect(QPoint(0, 0), size);
    }
    return std::nullopt;
}

// The test pattern within `area` of the screen; nullopt when it is not
// (yet) there.
std::optional<PictureOnScreen> patternIn(const QImage& screen, const QRect& area)
{
    if (screen.isNull())
        return std::nullopt;
    return findTestPattern(screen.copy(area));
}

class Player : public Program {
protected:
    void SetUp() override
    {
        if (!x.available())
            KD_MISSING_TOOL() << "Xvfb is not installed";
        if (QStandardPaths::findExecutable("import").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty())
            KD_MISSING_TOOL() << "ImageMagick's import or xwininfo is not installed";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
        ::setenv("DISPLAY", x.display().toLocal8Bit().constData(), 1);
        ASSERT_TRUE(apptest::xInputAvailable()) << "XTest is available";
        fs::create_directories(folder);
        fs::create_directories(home);
        // The main window at 100, 100 (1500 twips); the camera "Gate"
        // records into `folder`.
        kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,1500\r\n");
        kdtest::writeFile(home / "lumo1.dat", deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=Gate\r\nFOLDER=" +
                                                  folder.string() + "\r\n");
    }

    // Starts the program and opens the browser on the camera's folder with
    // the playback button (2400, 1800, 570 x 390 twips of the main window).
    std::unique_ptr<Child> openBrowser()
    {
        auto program = std::make_unique<Child>(KDM5U_EXE, QStringList{"--trace", "--quit-after", "180000"},
                                               xEnvironment(x.display()));
        EXPECT_TRUE(program->started());
        EXPECT_TRUE(program->waitForLine("shown frm_Main_ControlBig", 60s)) << program->errors();
        // The button takes the click once the window is on the screen.
        const QPoint button = at(QPoint(1500, 1500), QPoint(2400 + 285, 1800 + 195));
        EXPECT_TRUE(kdtest::waitFor([&] { return grabScreen(x.display()).pixelColor(button) != QColor(Qt::black); },
                                    60s));
        EXPECT_TRUE(apptest::xClick(button));
        EXPECT_TRUE(program->waitForLine("shown frmVideo_Playback", 60s)) << program->errors();
        // The browser takes clicks once it is on the screen, over the black
        // root window below the main window.
        EXPECT_TRUE(kdtest::waitFor(
            [&] { return grabScreen(x.display()).pixelColor(kOkButton) != QColor(Qt::black); }, 60s));
        return program;
    }

    // Once the browser's first line is highlighted: the middle of the third
    // line, a line being as high as the highlight.
    std::optional<int> thirdLine()
    {
        std::optional<int> middle;
        kdtest::waitFor(
            [&] {
                const QImage screen = grabScreen(x.display());
                if (screen.isNull())
                    return false;
                const QColor background = screen.pixelColor(kListFoot);
                const QColor highlight = screen.pixelColor(kBesideTheText, kFirstLine.y());
                if (highlight == background)
                    return false;
                const auto lit = [&](int y) {
                    const QColor c = screen.pixelColor(kBesideTheText, y);
                    return std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                               std::abs(c.blue() - highlight.blue()) <
                           48;
                };
                int top = kFirstLine.y(), bottom = kFirstLine.y();
                while (top > 0 && lit(top - 1))
                    --top;
                while (bottom + 1 < screen.height() && lit(bottom + 1))
                    ++bottom;
                const int height = bottom - top + 1;
                middle = top + 2 * height + height / 2;
                return true;
            },
            60s);
        return middle;
    }

    // Waits until the screen shows the test pattern within `area` with a
    // frame number that `wanted` accepts; the screen then, or a null image.
    QImage waitForPicture(const QRect& area, const std::function<bool(const QImage&, int)>& wanted)
    {
        QImage found, last;
        kdtest::waitFor(
            [&] {
                last = grabScreen(x.display());
                const auto picture = patternIn(last, area);
                if (!picture || !wanted(last, picture->frameNumber))
                    return false;
                found = last;
                return true;
            },
            90s);
        if (found.isNull())
            last.save(QString::fromStdString(freshArtefact("player_screen_when_the_wait_ended.png").string()));
        return found;
    }

    // Waits until the player within `area` shows the picture numbered
    // `number` with Play at rest again (as `playAtRest` shows it), keeps
    // that screen as `artefact`, and ends the program, which ran on without
    // a message.
    void expectRestOn(Child& program, const QRect& area, const QRect& play, const QImage& playAtRest, int number,
                      const char* artefact)
    {
        const QImage rested = waitForPicture(area, [&](const QImage& screen, int shown) {
            return shown == number && screen.copy(play) == playAtRest;
        });
        EXPECT_FALSE(rested.isNull()) << "the player rests on the picture numbered " << number;
        EXPECT_TRUE(rested.save(QString::fromStdString(freshArtefact(artefact).string())));
        EXPECT_TRUE(program.running()) << program.errors();
        EXPECT_FALSE(contains(program.lines(), "prompt ")) << "no message on the way";
        program.terminate();
    }

    Xvfb x;
    fs::path folder = dir / "recordings";
};

// Three recordings chosen together (the first line clicked, the third
// double-clicked with Shift)
// play one after the other from Play; the player rests at frame 1 of the
// third, Play at rest again.
TEST_F(Player, InARealXServerThreeRecordingsChosenTogetherPlayAndRestAtFrame1OfTheThird)
{
    recordJpeg(folder / "20261217090000.rec", 9, 3, 100, dir / "LUMO.INI");
    recordJpeg(folder / "20261217110000.rec", 11, 4, 200, dir / "LUMO.INI");
    recordJpeg(folder / "20261217140000.rec", 14, 3, 300, dir / "LUMO.INI");
    const std::unique_ptr<Child> program = openBrowser();
    ASSERT_TRUE(program->running()) << program->errors();

    // Every line: the first clicked, then the third (found from the first
    // line's highlight) double-clicked with Shift held, which takes in the
    // lines between and opens them as OK does.
    ASSERT_TRUE(apptest::xClick(kFirstLine));
    const std::optional<int> third = thirdLine();
    ASSERT_TRUE(third) << "the first line is highlighted";
    ASSERT_TRUE(apptest::xDoubleClick(QPoint(kFirstLine.x(), *third), true));
    ASSERT_TRUE(program->waitForLine("shown frmWork_Playback_Jpeg", 60s)) << program->errors();
    const std::string between = deliveredText("UNIT_A", "2");
    const auto line = [&](int hour, int lastSecond) {
        char text[96];
        std::snprintf(text, sizeof text, "2026/12/17 %02d:00:00 %s 2026/12/17 %02d:00:%02d", hour, between.c_str(),
                      hour, lastSecond);
        return std::string(text);
    };
    EXPECT_TRUE(program->waitForLine("list frmWork_Playback_Jpeg.lstFileList: " + line(9, 2) + " | " + line(11, 3) +
                                         " | " + line(14, 2),
                                     30s))
        << "the three lines in list order";

    // Frame 1 of the first recording on show, Play at rest.
    std::optional<QRect> window;
    ASSERT_TRUE(kdtest::waitFor([&] { return (window = windowAtTopLeft(x.display())).has_value(); }, 60s));
    const QRect play = playButton(window->height());
    const QImage opened = waitForPicture(*window, [](const QImage&, int number) { return number == 100; });
    ASSERT_FALSE(opened.isNull()) << "frame 1 of the first recording is shown";
    const QImage playAtRest = opened.copy(play);

    ASSERT_TRUE(apptest::xClick(play.center()));
    ASSERT_TRUE(apptest::xClick(kOffTheWindows));
    expectRestOn(*program, *window, play, playAtRest, 300, "player_rests_on_the_third_recording.png");
}

// An MPEG-4 recording of the simulated type-11 camera, chosen with the
// MPEG-4 kind, plays to its end from Play and rests on item 1: the first
// GOV's last picture, Play at rest again.
TEST_F(Player, InARealXServerAnMpegRecordingPlaysToItsEndAndRestsOnItem1)
{
    constexpr int kGovFrames = 15;
    constexpr int kGovs = 12;  // six seconds of pictures
    recordMpeg(folder / "20261217100000.m4r", kGovs, kGovFrames, dir / "LUMO.INI");
    const std::unique_ptr<Child> program = openBrowser();
    ASSERT_TRUE(program->running()) << program->errors();

    ASSERT_TRUE(apptest::xClick(kMpegOption));
    ASSERT_TRUE(apptest::xClick(kFirstLine));
    ASSERT_TRUE(apptest::xClick(kOkButton));
    ASSERT_TRUE(program->waitForLine("shown frmWork_Playback_Mpeg", 60s)) << program->errors();

    // The window's one fit: the control area at 3850 twips, 5300 wide.
    const QRect window(0, 0, 5300 / 15, (3850 + kControlHeight) / 15);
    const QRect play = playButton(window.height());
    const int item1 = kGovFrames - 1;
    const QImage opened = waitForPicture(window, [&](const QImage&, int number) { return number == item1; });
    ASSERT_FALSE(opened.isNull()) << "item 1 is shown";
    const QImage playAtRest = opened.copy(play);

    ASSERT_TRUE(apptest::xClick(play.center()));
    ASSERT_TRUE(apptest::xClick(kOffTheWindows));
    // Items go by at the recording's pace (half a second each): a later
    // one is seen on the way.
    EXPECT_FALSE(waitForPicture(window, [&](const QImage&, int number) { return number > item1; }).isNull())
        << "the recording plays";
    expectRestOn(*program, window, play, playAtRest, item1, "mpeg_player_rests_on_item_1.png");
}

}  // namespace
