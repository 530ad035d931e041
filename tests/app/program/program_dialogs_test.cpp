// The real program in a real X server, its dialogs worked with the pointer
// and keys against the camera simulator: the picture dialog of a type-11
// camera (AGC off, Default, Cancel) moves the camera's registers; the
// position-table editor of a type-0 and a type-3 camera memorises a
// position and Cancel puts the camera's table back. Every child is bounded
// in time and ended by the test; screenshots are kept as the run's
// artefacts.

#include "program_fixture.h"
#include "x_input.h"

#include <QColor>
#include <QStandardPaths>

#include <array>
#include <map>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The screen of the X server is 1024 x 768 pixels at 15 twips a pixel.
constexpr QSize kScreenTwips(1024 * 15, 768 * 15);

// Screen pixels of `twips` inside a window of `sizeTwips` centred on the
// screen.
QPoint inCentredWindow(QSize sizeTwips, QPoint twips)
{
    const QPoint topLeft((kScreenTwips.width() - sizeTwips.width()) / 2,
                         (kScreenTwips.height() - sizeTwips.height()) / 2);
    return at(topLeft, twips);
}

bool black(const QImage& screen, QPoint p)
{
    return screen.pixelColor(p) == QColor(Qt::black);
}

// Waits until the window that is to cover the black root window at
// `inside` has been drawn there.
bool waitUntilDrawn(const QString& display, QPoint inside)
{
    return kdtest::waitFor(
        [&] {
            const QImage screen = grabScreen(display);
            return !screen.isNull() && !black(screen, inside);
        },
        30s);
}

// Waits until no window covers the black root window at `p`.
bool waitUntilUncovered(const QString& display, QPoint p)
{
    return kdtest::waitFor(
        [&] {
            const QImage screen = grabScreen(display);
            return !screen.isNull() && black(screen, p);
        },
        30s);
}

// ---- The picture dialog of a type-11 camera ----

// The dialog's size and controls, in twips (the controls from the dialog's
// top left, through the frames they sit in).
constexpr QSize kPictureDialog(7320, 6240);
const QPoint kAgcBox(120 + 3600 + 120 + 100, 1440 + 1200 + 300 + 150);  // its tick box
const QPoint kPictureCancel = centreOf({4920, 5700, 1080, 420});
const QPoint kPictureDefault = centreOf({6120, 5700, 1080, 420});
// Compression levels 5 and 2 as the camera's scale factor.
constexpr std::uint16_t kScaleOfLevel5 = 24;
constexpr std::uint16_t kScaleOfLevel2 = 36;

TEST_F(Program, InARealXServerThePictureDialogOfAType11CameraSendsAgcDefaultAndCancelToTheCamera)
{
    Xvfb x;
    if (const auto missing = missingXTool(x))
        KD_MISSING_TOOL() << *missing;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";

    // AGC, BLC and AES on; the factory column of the camera differs from
    // what it holds in every register but 8, 22, 23, 24, 25 and 30.
    const Registers start = {{5, 1},   {8, 1},   {9, 1},   {10, 1},  {20, 20}, {21, 40},
                             {22, 60}, {23, 30}, {24, 24}, {25, 5},  {30, 150}};
    const Registers factory = {{5, 1},   {8, 1},   {9, 0},   {20, 25}, {21, 25},
                               {22, 60}, {23, 30}, {24, 24}, {25, 5},  {30, 150}};
    std::string address;
    const std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(11, address);
    ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
    camera->updateState([&](camsim::CameraState& st) {
        for (const auto& [reg, value] : start)
            st.cameraInfo[reg] = value;
        st.cameraInfoDefaults = st.cameraInfo;
        for (const auto& [reg, value] : factory)
            st.cameraInfoDefaults[reg] = value;
        st.scaleFactor = kScaleOfLevel5;
    });
    const fs::path cameraFile = writeSimulatorCameraFile(home, address);
    // The main control window below the camera window, clear of the dialog's
    // upper half.
    kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,7500\r\n");
    MainMenus menus(x.display(), QPoint(100, 500));

    Child program(KDM5U_EXE, {"--trace", "--quit-after", "180000", QString::fromStdString(cameraFile.string())},
                  xEnvironment(x.display()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLine("shown frmCamW_P8", 60s)) << program.errors();
    ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 0; }, 30s)) << "the camera is connected";

    // Setting, picture quality (its first item).
    ASSERT_TRUE(menus.remember());
    ASSERT_TRUE(menus.openSetting());
    ASSERT_TRUE(chooseItem(0));
    ASSERT_TRUE(program.waitForLine("shown frmSet_Quality_KD_M5", 60s)) << program.errors();
    ASSERT_TRUE(waitUntilDrawn(x.display(), inCentredWindow(kPictureDialog, {7000, 3000})));

    // AGC off: BLC and AES go off with it.
    ASSERT_TRUE(apptest::xClick(inCentredWindow(kPictureDialog, kAgcBox)));
    const Registers agcOff = [&] {
        Registers r = registersOf(*camera, start);
        r[5] = 0;
        r[9] = 0;
        r[10] = 0;
        return r;
    }();
    EXPECT_TRUE(kdtest::waitFor([&] { return registersOf(*camera, start) == agcOff; }, 30s))
        << "AGC, BLC and AES are off in the camera";
    EXPECT_TRUE(saveScreen(x.display(), "picture_dialog_agc_off.png"));

    // Default: the camera's factory column and compression level 2.
    ASSERT_TRUE(apptest::xClick(inCentredWindow(kPictureDialog, kPictureDefault)));
    EXPECT_TRUE(kdtest::waitFor(
        [&] { return registersOf(*camera, factory) == factory && camera->state().scaleFactor == kScaleOfLevel2; },
        30s))
        << "the factory values";
    EXPECT_TRUE(saveScreen(x.display(), "picture_dialog_default.png"));

    // Cancel writes back what Default read: the factory values stay.
    ASSERT_TRUE(apptest::xClick(inCentredWindow(kPictureDialog, kPictureCancel)));
    ASSERT_TRUE(program.waitForLine("hidden frmSet_Quality_KD_M5", 30s));
    EXPECT_EQ(registersOf(*camera, factory), factory);
    EXPECT_EQ(camera->state().scaleFactor, kScaleOfLevel2);
    EXPECT_FALSE(contains(program.lines(), "prompt ")) << "no message";
    program.terminate();
}

// ---- The position-table editor ----

// The editor, centred at its full height before it takes the height of the
// camera's table; the memorise button of the first entry, and Cancel where
// the six-entry and the ten-entry tables put it.
constexpr QSize kPositionEditor(11700, 7275 - 375);
const QPoint kMemoriseFirst = QPoint(3840, 60) + centreOf({3780, 540 + 15, 570, 390});
const QPoint kEditorCancelSix = centreOf({10080, 5490, 1200, 390});
const QPoint kEditorCancelTen = centreOf({10080, 6420, 1200, 390});

struct PositionTables {
    std::array<std::uint16_t, camsim::kMotorTableValues> motor{};
    std::array<std::uint8_t, camsim::kExMotorTableBytes> extended{};
    friend bool operator==(const PositionTables&, const PositionTables&) = default;
};

PositionTables tablesOf(const camsim::Simulator& camera)
{
    const camsim::CameraState state = camera.state();
    return {state.motorTable, state.exMotorTable};
}

TEST_F(Program, InARealXServerThePositionEditorMemorisesAPositionAndCancelPutsTheCamerasTableBack)
{
    Xvfb x;
    if (const auto missing = missingXTool(x))
        KD_MISSING_TOOL() << *missing;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";

    // Six positions in the table of type 0, ten records with lens settings
    // in the extended table of type 3.
    const struct Case {
        std::int16_t type;
        QPoint cancel;
        const char* shot;
    } cases[] = {
        {0, kEditorCancelSix, "position_editor_type_0.png"},
        {3, kEditorCancelTen, "position_editor_type_3.png"},
    };
    const fs::path folder = home;
    for (const Case& c : cases) {
        SCOPED_TRACE("camera type " + std::to_string(c.type));
        home = folder / std::to_string(c.type);
        std::string address;
        const std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(c.type, address);
        ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
        // A table in which no entry is where the camera stands.
        PositionTables before;
        for (std::size_t i = 0; i < before.motor.size(); ++i)
            before.motor[i] = static_cast<std::uint16_t>(10 + i);
        for (std::size_t i = 0; i < before.extended.size(); ++i)
            before.extended[i] = static_cast<std::uint8_t>(7 * i + 1);
        camera->updateState([&](camsim::CameraState& st) {
            st.motorTable = before.motor;
            st.exMotorTable = before.extended;
            st.pan = 100;
            st.tilt = -50;
        });
        const fs::path cameraFile = writeSimulatorCameraFile(home, address);
        kdtest::writeFile(home / "Lumo.ini", "[app]\r\nCtlB=1500,7500\r\n");
        MainMenus menus(x.display(), QPoint(100, 500));

        Child program(KDM5U_EXE, {"--trace", "--quit-after", "180000", QString::fromStdString(cameraFile.string())},
                      xEnvironment(x.display()));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitForLine("shown frmCamW_P8", 60s)) << program.errors();
        ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 0; }, 30s)) << "the camera is connected";
        ASSERT_EQ(tablesOf(*camera), before);

        // Setting: picture quality, frame rate, position table.
        ASSERT_TRUE(menus.remember());
        ASSERT_TRUE(menus.openSetting());
        ASSERT_TRUE(chooseItem(2));
        ASSERT_TRUE(program.waitForLine("shown frmSet_PosTbl", 60s)) << program.errors();
        ASSERT_TRUE(waitUntilDrawn(x.display(), inCentredWindow(kPositionEditor, {11000, 600})));
        EXPECT_TRUE(saveScreen(x.display(), c.shot));

        // The first entry memorised: the camera's table changes.
        ASSERT_TRUE(apptest::xClick(inCentredWindow(kPositionEditor, kMemoriseFirst)));
        EXPECT_TRUE(kdtest::waitFor([&] { return tablesOf(*camera) != before; }, 30s)) << "the position is memorised";

        // Cancel writes the table the editor read back.
        ASSERT_TRUE(apptest::xClick(inCentredWindow(kPositionEditor, c.cancel)));
        ASSERT_TRUE(program.waitForLine("hidden frmSet_PosTbl", 30s));
        EXPECT_EQ(tablesOf(*camera), before);
        EXPECT_FALSE(contains(program.lines(), "prompt ")) << "no message";
        program.terminate();
        // The editor's window is gone with the program: the next case's
        // editor is told by its own drawing.
        ASSERT_TRUE(waitUntilUncovered(x.display(), inCentredWindow(kPositionEditor, {11000, 600})));
    }
}

}  // namespace
