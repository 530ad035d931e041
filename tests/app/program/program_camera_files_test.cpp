// The real program in a real X server, its camera-file dialogs worked as
// the operator works them, with the pointer and keys through XTest: the
// new-camera wizard asks the simulated camera at the typed address and lists
// the new camera; a camera deleted through both deletion pages leaves the
// list and the information dialog saves "record on connect"; the
// information dialog's folder button opens the folder chooser, whose new
// folder becomes the camera's recording folder; in manufacture mode the
// service button runs the factory box against the simulated camera.
//
// The dialogs are modal and reach the trace's script as dialog prompts: the
// program runs with --show-to-user naming them, so they are shown for real.
// Where a control is on the screen follows from the form's layout in twips
// (the pages are centred on the screen); a window counts as drawn once much
// of the area it covers has changed on the screen. Every child is bounded in
// time and ended by the test; screenshots are kept as the run's artefacts.

#include "program_fixture.h"
#include "tools/camsim/commands.h"
#include "x_input.h"

#include <QStandardPaths>

#include <functional>
#include <map>

#include <cstdio>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The X server's screen: 1024 x 768 pixels at 15 twips a pixel.
constexpr QSize kScreenPixels(1024, 768);

// A page of `sizeTwips` centred on the screen, as the dialogs place
// themselves.
struct CentredPage {
    QSize sizeTwips;

    QPoint topLeftTwips() const
    {
        return {(kScreenPixels.width() * 15 - sizeTwips.width()) / 2,
                (kScreenPixels.height() * 15 - sizeTwips.height()) / 2};
    }
    // Screen pixels of a point given in twips from the page's top left.
    QPoint point(QPoint twips) const { return at(topLeftTwips(), twips); }
    // Screen pixels of the centre of a control's rectangle in twips.
    QPoint centre(QRect twips) const { return point(twips.center() + QPoint(1, 1)); }
    QRect pixels() const { return {point({0, 0}), sizeTwips / 15}; }
    // Screen pixels of a control's rectangle in twips.
    QRect rect(QRect twips) const { return {point(twips.topLeft()), twips.size() / 15}; }
};

// The main control window's File menu caption is at 16, 11 of it; the
// camera window, when there is one, opens at the top left.
const char* const kMainWindowAt = "[app]\r\nCtlB=1500,7500\r\n";

constexpr unsigned long kKeyLeft = 0xff51;

// How many pixels of `area` differ between two screens.
int changedPixels(const QImage& before, const QImage& now, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += before.pixel(x, y) != now.pixel(x, y) ? 1 : 0;
    return changed;
}

class CameraFiles : public Program {
protected:
    void SetUp() override
    {
        if (!x.available())
            KD_MISSING_TOOL() << "Xvfb is not installed";
        if (QStandardPaths::findExecutable("import").isEmpty())
            KD_MISSING_TOOL() << "ImageMagick's import is not installed";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not report its display";
        // The test's pointer and keys go to the program's server.
        ::setenv("DISPLAY", x.display().toLocal8Bit().constData(), 1);
        if (!apptest::xInputAvailable())
            KD_MISSING_TOOL() << "no XTest on the X server";
    }

    // The program with the dialogs `shownToUser` left to the user, bounded
    // in time (the test ends it); its main control window at kMainWindow,
    // drawn.
    Child* start(const QString& shownToUser, const QStringList& more = {})
    {
        fs::create_directories(home);
        if (!fs::exists(home / "Lumo.ini"))
            kdtest::writeFile(home / "Lumo.ini", kMainWindowAt);
        running_ = std::make_unique<Child>(
            KDM5U_EXE, QStringList{"--trace", "--show-to-user", shownToUser, "--quit-after", "220000"} + more,
            xEnvironment(x.display()));
        Child* program = running_.get();
        EXPECT_TRUE(program->started());
        EXPECT_TRUE(program->waitForLine("shown frm_Main_ControlBig", 60s)) << program->errors();
        MainMenus menus(x.display(), kMainWindow);
        EXPECT_TRUE(menus.remember()) << "the main control window is drawn";
        return program;
    }

    // Opens the main window's File menu with the pointer (and Setting from
    // there with the keyboard) and chooses `item` with the pointer where the
    // program says it is.
    bool chooseFromMenu(Child& program, bool setting, const std::string& item)
    {
        std::size_t before = program.lines().size();
        if (!apptest::xClick(kMainWindow + QPoint(16, 11)))
            return false;
        if (!program.waitForLineStarting("menu Mn_Main_File: ", 60s, before))
            return false;
        std::string menu = "Mn_Main_File";
        if (setting) {
            before = program.lines().size();
            if (!apptest::xKey(kKeyLeft) || !apptest::xKey(kKeyLeft))  // round past Help
                return false;
            menu = "Mn_Main_Set";
        }
        const std::optional<QPoint> where = menuItemOnScreen(program, menu, item, 60s, before);
        return where && apptest::xClick(*where);
    }

    // The screen now, to tell a window that is about to open by its drawing.
    QImage screen()
    {
        QImage shot;
        EXPECT_TRUE(kdtest::waitFor(
            [&] {
                shot = grabScreen(x.display());
                return !shot.isNull();
            },
            30s));
        return shot;
    }

    // Waits until more than `pixels` of `area` (a quarter of it by
    // default) differ from `before`: the window that opens or closes there
    // has been drawn or is gone.
    bool waitUntilChanged(const QImage& before, const QRect& area, int pixels = -1)
    {
        const int enough = pixels >= 0 ? pixels : area.width() * area.height() / 4;
        return kdtest::waitFor(
            [&] {
                const QImage now = grabScreen(x.display());
                return !now.isNull() && changedPixels(before, now, area) > enough;
            },
            60s);
    }

    // Clicks into the text box at `box` and waits until it looks other than
    // `unfocused`, a picture of an empty box of its size without the focus:
    // it shows the focus, and the program has taken the change of focus.
    bool focusBox(const QRect& box, const QImage& unfocused)
    {
        if (!apptest::xClick(box.center()))
            return false;
        return kdtest::waitFor(
            [&] {
                const QImage now = grabScreen(x.display());
                return !now.isNull() && changedPixels(unfocused, now.copy(box), unfocused.rect()) > 40;
            },
            60s);
    }

    // Runs `action` and waits for the form `name` to be shown and drawn over
    // `area`.
    bool opens(Child& program, const std::function<bool()>& action, const std::string& name, const QRect& area)
    {
        const QImage before = screen();
        const std::size_t lines = program.lines().size();
        if (!action())
            return false;
        return program.waitForLineStarting("shown " + name, 60s, lines) && waitUntilChanged(before, area);
    }

    bool saveScreen(const char* name)
    {
        const QImage shot = screen();
        return !shot.isNull() && shot.save(QString::fromStdString(freshArtefact(name).string()), "PNG");
    }

    // Ends the program.
    void end(Child& program) { program.terminate(); }

    // After a failure the program's trace goes to the test's output and
    // the screen to an artefact named after the test.
    void TearDown() override
    {
        if (!HasFailure() || !running_)
            return;
        for (const std::string& line : running_->lines())
            std::printf("trace: %s\n", line.c_str());
        const std::string name =
            std::string("failed_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        grabScreen(x.display()).save(QString::fromStdString(freshArtefact(name.c_str()).string()), "PNG");
    }

    // The index line of every camera file the program listed.
    std::string index() { return kdtest::readFile(home / "inf.$$$"); }

    Xvfb x;
    std::unique_ptr<Child> running_;  // ended before the X server
};

// ---- The new-camera wizard ----

// The wizard's pages inside: the form's height less its title bar and borders.
const CentredPage kNewInput{{6480, 4185 - 375}};
const QRect kOctetBox(1680, 120, 600, 330);  // box 0; each next one 720 to the right
const QRect kNameBox(1680, 540, 3480, 330);
const QRect kNewInputOk(1800, 3240, 1200, 390);
const CentredPage kNewConfirm{{6480, 4005 - 375}};
const QRect kNewConfirmOk(1800, 3120, 1200, 390);
// The input page's white address and name boxes, which the confirm page
// covers with its labels.
const QRect kNewInputBoxes(1680, 120, 3480, 750);
// The main window's camera list.
const QRect kCameraList(150, 705, 3000, 360);

TEST_F(CameraFiles, TheWizardAsksTheCameraAtTheTypedAddressAndListsTheNewCamera)
{
    std::string address;
    const std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(3, address);
    ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
    Child* const program = start("frmFile_New_Input,frmFile_New_Confirm");

    ASSERT_TRUE(opens(
        *program, [&] { return chooseFromMenu(*program, false, "Mn_New"); }, "frmFile_New_Input", kNewInput.pixels()))
        << program->errors();

    // The address, box by box, then the name. A box that takes the focus
    // selects its text a moment later, which would take keys typed before
    // that; so each box is clicked and typed into once it shows the focus
    // (three digits move the focus on by themselves: the click then finds
    // the box focused already).
    const QImage unfocused = screen();
    const QStringList octets = QString::fromStdString(address).split(QLatin1Char('.'));
    ASSERT_EQ(octets.size(), 4);
    const QRect secondBox = kNewInput.rect(kOctetBox.translated(720, 0));
    for (int i = 0; i < 4; ++i) {
        const QRect box = kNewInput.rect(kOctetBox.translated(720 * i, 0));
        ASSERT_TRUE(focusBox(box, unfocused.copy(secondBox))) << "box " << i;
        ASSERT_TRUE(typeText(octets[i].toStdString()));
    }
    ASSERT_TRUE(focusBox(kNewInput.rect(kNameBox), unfocused.copy(kNewInput.rect(kNameBox))));
    ASSERT_TRUE(typeText("gate"));

    // OK asks the camera and shows the confirm page over the input page.
    ASSERT_TRUE(opens(
        *program, [&] { return apptest::xClick(kNewInput.centre(kNewInputOk)); }, "frmFile_New_Confirm",
        kNewInput.rect(kNewInputBoxes)))
        << program->errors();
    EXPECT_FALSE(contains(program->lines(), "prompt message")) << "the address and the name were taken";
    EXPECT_TRUE(kdtest::waitFor(
        [&] {
            for (const camsim::LogEntry& entry : camera->log())
                if (entry.command == camsim::code::kGetVersion)
                    return true;
            return false;
        },
        10s))
        << "the camera at the typed address was asked for its type";
    EXPECT_TRUE(saveScreen("new_camera_confirm_page.png"));

    // OK writes the file and closes both pages.
    ASSERT_TRUE(apptest::xClick(kNewConfirm.centre(kNewConfirmOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmFile_New_Confirm", 60s));
    ASSERT_TRUE(program->waitForLine("hidden frmFile_New_Input", 60s));
    const std::string file = kdtest::readFile(home / "lumo1.dat");
    EXPECT_NE(file.find("NAME=gate\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("IPAd=" + address + "\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("TYPE=03\r\n"), std::string::npos) << "the camera's type: " << file;
    EXPECT_NE(file.find("FOLDER=" + (home / "gate").string() + "\r\n"), std::string::npos) << file;
    EXPECT_TRUE(fs::is_directory(home / "gate")) << "the recording folder is made";
    EXPECT_EQ(index().rfind("[filename]\r\n1=gate,lumo1.dat,", 0), 0u) << index();
    EXPECT_NE(kdtest::readFile(home / "Lumo.ini").find("Cnt=1"), std::string::npos);

    // The main window's camera list, opened, shows the new camera (its
    // drop-down opens over the list's box, no camera chosen).
    const QRect cameraList(at(kMainWindow * 15, kCameraList.topLeft()), kCameraList.size() / 15);
    const QImage before = screen();
    ASSERT_TRUE(apptest::xClick(at(kMainWindow * 15, kCameraList.center())));
    EXPECT_TRUE(waitUntilChanged(before, cameraList, 30)) << "the list drops down";
    EXPECT_TRUE(saveScreen("new_camera_listed.png"));

    EXPECT_FALSE(contains(program->lines(), "prompt message")) << "no message";
    end(*program);
}

// ---- Deleting a camera file; the information dialog ----

const CentredPage kDeleteChoice{{4800, 2160}};
const QRect kDeleteChoiceOk(1920, 1560, 1200, 390);
const QRect kDeleteChoiceLabel(120, 120, 4560, 300);
const CentredPage kDeleteConfirm{{4800, 2760}};
const QRect kDeleteConfirmOk(1920, 2160, 1200, 390);
const CentredPage kFileInfo{{5400, 4635}};
// The second recording option's round box, at the left of its control.
const QRect kFileInfoSecondOption(120 + 2640, 2940 + 240, 210, 300);
const QRect kFileInfoFolderButton(120 + 3960, 2280 + 210, 1080, 360);  // in its frame
const QRect kFileInfoOk(1800, 3705, 1200, 390);

// A camera connection file named `name` for the camera at `address`,
// recording into `folder`, not recording on connect.
void writeCameraFile(const fs::path& file, const std::string& name, const std::string& address,
                     const fs::path& folder)
{
    kdtest::writeFile(file, deliveredText("comment", "1") + "\r\n[CAMERA]\r\nNAME=" + name + "\r\nIPAD=" + address
                                + "\r\nID=" + name + "-id\r\nFOLDER=" + folder.string() + "\r\nREC=0\r\n");
}

TEST_F(CameraFiles, ACameraDeletedThroughBothPagesLeavesTheListAndTheInformationDialogSavesRecordOnConnect)
{
    fs::create_directories(home);
    writeCameraFile(home / "lumo1.dat", "gate", "127.0.0.11", home / "gate");
    writeCameraFile(home / "lumo2.dat", "yard", "127.0.0.12", home / "yard");
    writeCameraFile(home / "lumo3.dat", "door", "127.0.0.13", home / "door");
    Child* const program = start("frmFile_Delete_Input,frmFile_Delete_Confirm,frmFile_Info");
    ASSERT_TRUE(program->waitForLine("list frm_Main_ControlBig.cmbCam: gate | yard | door", 30s));

    // The choice page lists the cameras; Down chooses the second one.
    ASSERT_TRUE(opens(
        *program, [&] { return chooseFromMenu(*program, false, "mn_Delete"); }, "frmFile_Delete_Input",
        kDeleteChoice.pixels()))
        << program->errors();
    EXPECT_TRUE(program->waitForLine("list frmFile_Delete_Input.cmbDelete: gate | yard | door", 30s));
    ASSERT_TRUE(apptest::xClick(kDeleteChoice.centre(kDeleteChoiceLabel)));  // the page under the pointer
    ASSERT_TRUE(apptest::xKey(0xff54));                                     // Down

    // The confirm page, taller than the choice page, shows the camera; its
    // OK deletes the file and closes both pages.
    const QRect aboveTheChoice = kDeleteConfirm.pixels().adjusted(0, 0, 0, -(kDeleteConfirm.pixels().height() - 18));
    ASSERT_TRUE(opens(
        *program, [&] { return apptest::xClick(kDeleteChoice.centre(kDeleteChoiceOk)); }, "frmFile_Delete_Confirm",
        aboveTheChoice))
        << program->errors();
    EXPECT_TRUE(saveScreen("delete_camera_confirm_page.png"));
    ASSERT_TRUE(apptest::xClick(kDeleteConfirm.centre(kDeleteConfirmOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmFile_Delete_Confirm", 60s));
    ASSERT_TRUE(program->waitForLine("hidden frmFile_Delete_Input", 60s));
    EXPECT_FALSE(fs::exists(home / "lumo2.dat")) << "the second camera's file is deleted";
    EXPECT_TRUE(fs::exists(home / "lumo1.dat"));
    EXPECT_TRUE(fs::exists(home / "lumo3.dat"));
    EXPECT_EQ(index().rfind("[filename]\r\n1=gate,lumo1.dat,99,\r\n2=door,lumo3.dat,99,\r\n", 0), 0u) << index();
    EXPECT_EQ(index().find("yard"), std::string::npos) << index();

    // The information dialog lists what is left and shows the first camera;
    // the second option, then OK, saves it.
    ASSERT_TRUE(opens(
        *program, [&] { return chooseFromMenu(*program, true, "Mn_FileInfo"); }, "frmFile_Info", kFileInfo.pixels()))
        << program->errors();
    EXPECT_TRUE(program->waitForLine("list frmFile_Info.cmbFileName: gate | door", 30s));
    ASSERT_TRUE(apptest::xClick(kFileInfo.centre(kFileInfoSecondOption)));
    ASSERT_TRUE(apptest::xClick(kFileInfo.centre(kFileInfoOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmFile_Info", 60s));
    const std::string saved = kdtest::readFile(home / "lumo1.dat");
    EXPECT_NE(saved.find("REC=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("FOLDER=" + (home / "gate").string() + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(kdtest::readFile(home / "lumo3.dat").find("REC=0\r\n"), std::string::npos) << "the other file is as it was";
    EXPECT_FALSE(contains(program->lines(), "prompt message")) << "no message";
    end(*program);
}

// ---- The folder chooser from the information dialog ----

const CentredPage kChooser{{6000, 4440}};
const QRect kChooserMakeFolder(3720, 2040, 2160, 375);
const QRect kChooserOk(3720, 3480, 2160, 375);
const CentredPage kNewFolder{{5000, 1260}};
const QRect kNewFolderName(120 + 120, 60 + 540, 3240, 330);  // in its frame
const QRect kNewFolderOk(3720, 150, 1140, 375);

TEST_F(CameraFiles, TheFolderButtonOpensTheChooserAndAFolderMadeThereIsTheRecordingFolderAfterOk)
{
    const fs::path recordings = dir / "recordings";
    fs::create_directories(recordings);
    fs::create_directories(home);
    writeCameraFile(home / "lumo1.dat", "gate", "127.0.0.11", recordings);
    Child* const program = start("frmFile_Info,frmWork_ChoiceDir,frmWork_MakeNewDir");

    ASSERT_TRUE(opens(
        *program, [&] { return chooseFromMenu(*program, true, "Mn_FileInfo"); }, "frmFile_Info", kFileInfo.pixels()))
        << program->errors();

    // The chooser, wider than the dialog, opens on the camera's folder.
    const QRect leftOfTheDialog(kChooser.pixels().left(), kChooser.pixels().top(),
                                kFileInfo.pixels().left() - kChooser.pixels().left(), kChooser.pixels().height());
    ASSERT_TRUE(opens(
        *program, [&] { return apptest::xClick(kFileInfo.centre(kFileInfoFolderButton)); }, "frmWork_ChoiceDir",
        leftOfTheDialog))
        << program->errors();

    // A new folder, named with the keys.
    ASSERT_TRUE(opens(
        *program, [&] { return apptest::xClick(kChooser.centre(kChooserMakeFolder)); }, "frmWork_MakeNewDir",
        kNewFolder.pixels()))
        << program->errors();
    ASSERT_TRUE(apptest::xClick(kNewFolder.centre(kNewFolderName)));
    ASSERT_TRUE(typeText("clips"));
    ASSERT_TRUE(apptest::xClick(kNewFolder.centre(kNewFolderOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmWork_MakeNewDir", 60s));
    EXPECT_TRUE(kdtest::waitFor([&] { return fs::is_directory(recordings / "clips"); }, 30s)) << "the folder is made";

    // The chooser's OK hands the new folder to the dialog, whose OK saves it.
    const QImage withChooser = screen();
    ASSERT_TRUE(apptest::xClick(kChooser.centre(kChooserOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmWork_ChoiceDir", 60s));
    ASSERT_TRUE(waitUntilChanged(withChooser, leftOfTheDialog)) << "the chooser is gone from the screen";
    EXPECT_TRUE(saveScreen("file_information_new_recording_folder.png"));
    ASSERT_TRUE(apptest::xClick(kFileInfo.centre(kFileInfoOk)));
    ASSERT_TRUE(program->waitForLine("hidden frmFile_Info", 60s));
    const std::string saved = kdtest::readFile(home / "lumo1.dat");
    EXPECT_NE(saved.find("FOLDER=" + (recordings / "clips").string() + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("REC=0\r\n"), std::string::npos) << saved;
    EXPECT_FALSE(contains(program->lines(), "prompt message")) << "no message";
    end(*program);
}

// ---- The factory box in manufacture mode ----

// The box, to the right of the 320-pixel camera window at the top, and its
// OK button.
const QPoint kFactoryBoxTwips(320 * 15 + 500, 0);
const QRect kFactoryOk(2100, 4740, 1200, 390);
// The service button on the main control window.
const QRect kServiceButton(7620, 3270, 2010, 360);

TEST_F(CameraFiles, InManufactureModeTheServiceButtonRunsTheFactoryBoxAgainstTheCamera)
{
    // A type-11 camera whose registers go to their factory values with the
    // picture defaults; compression and frame rate elsewhere. Its frame size
    // stays 320 x 240: the camera window's width at the box's loading
    // places the box.
    using Registers = std::map<std::size_t, std::int16_t>;
    const Registers factory = {{5, 1},   {8, 1},   {9, 0},  {20, 25}, {21, 25},
                               {22, 60}, {23, 30}, {24, 24}, {25, 5}};
    std::string address;
    const std::unique_ptr<camsim::Simulator> camera = cameraOnItsOwnPort(11, address);
    ASSERT_TRUE(camera) << "no loopback address with a free port 4000";
    camera->updateState([&](camsim::CameraState& st) {
        st.cameraInfoDefaults = st.cameraInfo;
        for (const auto& [reg, value] : factory) {
            st.cameraInfoDefaults[reg] = value;
            st.cameraInfo[reg] = static_cast<std::int16_t>(value + 3);
        }
        st.cameraInfo[30] = 99;
        st.scaleFactor = 24;
        st.frameRateCode = 3;
    });
    const fs::path cameraFile = writeSimulatorCameraFile(home, address);
    kdtest::writeFile(home / "Lumo.ini", std::string(kMainWindowAt) + "[Mode]\r\nManufactureMode=1\r\n");
    Child* const program = start("frm_Default", {QString::fromStdString(cameraFile.string())});
    ASSERT_TRUE(program->waitForLine("shown frmCamW_P8", 60s)) << program->errors();
    ASSERT_TRUE(kdtest::waitFor([&] { return camera->framesServed() > 0; }, 60s)) << "the camera is connected";

    const QRect box(at(kFactoryBoxTwips, {0, 0}), QSize(5400, 5400) / 15);
    ASSERT_TRUE(opens(
        *program, [&] { return apptest::xClick(at(kMainWindow * 15, kServiceButton.center())); }, "frm_Default", box))
        << program->errors();
    EXPECT_TRUE(contains(program->lines(), "prompt dialog \"" + std::string("工場出荷設定") + "\" \"frm_Default\" -> shown"));

    // The run starts from the box's timer and ends with the frame rate.
    EXPECT_TRUE(kdtest::waitFor([&] { return camera->state().frameRateCode == 1; }, 60s)) << "15 frames a second";
    const camsim::CameraState st = camera->state();
    EXPECT_EQ(st.frameSize, (camsim::FrameSize{320, 240}));
    EXPECT_EQ(st.scaleFactor, 36) << "compression 2";
    for (const auto& [reg, value] : factory)
        EXPECT_EQ(st.cameraInfo[reg], value) << "register " << reg;
    EXPECT_EQ(st.cameraInfo[30], 150) << "the DC iris";
    int reads = 0;
    for (const camsim::LogEntry& entry : camera->log())
        reads += entry.command == camsim::code::kGetCameraInfo ? 1 : 0;
    EXPECT_GE(reads, 10) << "the registers were read back";

    // OK is enabled once the run has ended; a click before that reaches a
    // disabled button, so it is pressed until the box goes.
    bool closed = false;
    for (int attempt = 0; attempt < 12 && !closed; ++attempt) {
        if (attempt == 0) {
            EXPECT_TRUE(saveScreen("factory_box_in_the_program.png"));
        }
        ASSERT_TRUE(apptest::xClick(at(kFactoryBoxTwips, kFactoryOk.center())));
        closed = program->waitForLine("hidden frm_Default", 5s);
    }
    EXPECT_TRUE(closed) << "OK closes the box";
    EXPECT_FALSE(contains(program->lines(), "prompt message")) << "no failure box";
    end(*program);
}

}  // namespace
