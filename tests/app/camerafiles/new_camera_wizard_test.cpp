// The new-camera wizard: the address and name entries, the recording path,
// both variants against simulated cameras on loopback addresses (the
// confirm page's labels and the file written, read back with
// configparser), the file numbering, and the flow between the pages.

#include "app/core/camera_file.h"
#include "app/camerafiles/camera_file_forms.h"
#include "app/camerafiles/frmFile_New.h"
#include "app/camerafiles/new_camera_entries.h"
#include "app/core/session_close.h"
#include "camera_file_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

namespace apptest {
namespace {

using app::core::frmFile_New_Confirm;
using app::core::frmFile_New_Input;
using app::core::session;
namespace forms = app::core::forms;
namespace new_camera = app::core::new_camera;

TEST(NewCameraEntries, AddressPartsAreCheckedLeftToRight)
{
    // `firstBad` is the index of the box, 0 to 3, or -1 when all four are accepted. The address is
    // given only for accepted boxes, and dottedAddress is called only for those.
    struct Case {
        new_camera::AddressBoxes boxes;
        int firstBad;
        const char* address;  // when accepted
    };
    // The last part must be 1 to 254 and the others 0 to 255. Leading zeros are dropped and the
    // number is read as decimal: "010" becomes 10, not the 8 an octal reading would give. Signs,
    // blanks and letters are refused.
    const Case cases[] = {
        {{"192", "168", "0", "1"}, -1, "192.168.0.1"},
        {{"0", "0", "0", "1"}, -1, "0.0.0.1"},
        {{"255", "255", "255", "1"}, -1, "255.255.255.1"},
        {{"007", "010", "0", "254"}, -1, "7.10.0.254"},
        {{"192", "168", "0", "0"}, 3, nullptr},
        {{"192", "168", "0", "255"}, 3, nullptr},
        {{"256", "168", "0", "1"}, 0, nullptr},
        {{"192", "168", "0", "256"}, 3, nullptr},
        {{"192", "", "0", "1"}, 1, nullptr},
        {{"192", "168", "0", ""}, 3, nullptr},
        {{"1", "300", "999", "1"}, 1, nullptr},  // two bad parts: the first is reported
        {{"1a", "1", "1", "1"}, 0, nullptr},
        {{"a", "1", "1", "1"}, 0, nullptr},
        {{"1", "-1", "1", "1"}, 1, nullptr},
        {{"1", " 1", "1", "1"}, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes[0].toStdString() + "." + c.boxes[1].toStdString() + "." + c.boxes[2].toStdString() + "."
                     + c.boxes[3].toStdString());
        EXPECT_EQ(new_camera::firstBadOctet(c.boxes), c.firstBad);
        if (c.address) {
            EXPECT_EQ(new_camera::dottedAddress(c.boxes), QLatin1String(c.address));
        }
    }
}

TEST(NewCameraEntries, TheRecordingPathJoinsFolderAndNameWithOneSlash)
{
    // A folder that already ends in a slash, the root included, must not get a second one; one
    // without must get it.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/", "Gate", "/Gate"},
        {"/rec", "Gate", "/rec/Gate"},
        {"/rec/", "Gate", "/rec/Gate"},
    };
    for (const auto& [folder, name, path] : cases)
        EXPECT_EQ(new_camera::recordingPath(QLatin1String(folder), QLatin1String(name)), QLatin1String(path));
}

class NewCameraWizard : public CameraFileDialogs {
protected:
    // Held by pointer, so that a reference handed out by cameraAt stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<camsim::Simulator>> others;

    // Both variants are the same class under two form names. Only the P8 page has a controller
    // list; on the other one cmbExApparatus is null.
    frmFile_New_Input* openInput(bool withControllers)
    {
        auto* input = forms::get<frmFile_New_Input>(withControllers ? "frmFile_New_Input_P8" : "frmFile_New_Input");
        EXPECT_NE(input, nullptr);
        return input;
    }

    static void enter(frmFile_New_Input* input, const new_camera::AddressBoxes& boxes, const QString& name)
    {
        for (std::size_t i = 0; i < 4; ++i)
            input->txtIP[i]->setText(boxes[i]);
        input->txtFileName->setText(name);
    }

    // A simulated camera of `type` at `address`, on the port of the first
    // one (the camera window is aimed at that port).
    camsim::Simulator& cameraAt(const std::string& address, int type)
    {
        camsim::SimulatorOptions options;
        options.startFlagSet = false;
        options.bindAddress = address;
        // The second number is the camera's type, from which the wizard finds the model name. The
        // 110 is the version that the confirm page shows and the file stores.
        options.identity = {12, static_cast<std::int16_t>(type), 110};
        if (sim)
            options.port = sim->port();
        auto camera = std::make_unique<camsim::Simulator>(options);
        EXPECT_TRUE(camera->start()) << camera->lastError();
        // The first camera goes to the fixture's `sim`, and from then on its port is used for the
        // others. It therefore has to be started before any further one is made.
        if (!sim) {
            sim = std::move(camera);
            return *sim;
        }
        others.push_back(std::move(camera));
        return *others.back();
    }

    // The input page's entries for a camera that did not answer.
    app::core::NewCameraEntries cameraNotAnswering(const char* name) const
    {
        // A confirm page given these entries reports cameraInfoKnown() as false. The recording
        // folder is not made here, so a test can tell whether saving made it.
        app::core::NewCameraEntries entries;
        entries.NewIpAddress = QStringLiteral("127.0.0.9");
        entries.NewCamName = QLatin1String(name);
        entries.NewCamVer = QStringLiteral("0");
        entries.NewRecDir = path(home / name);
        return entries;
    }

    void TearDown() override
    {
        // The further cameras are stopped before the base class takes the session and the first
        // camera down.
        others.clear();
        CameraFileDialogs::TearDown();
    }
};

TEST_F(NewCameraWizard, TheNewCommandOpensTheVariantOfTheRegisteredControllers)
{
    // Runs without controllers first, as a registered one stays in the store for the rest of the
    // test.
    for (const bool controllers : {false, true}) {
        SCOPED_TRACE(controllers);
        if (controllers)
            registerController("Pilot");
        app::core::openNewCameraWizard();
        QWidget* shown = forms::loaded(controllers ? "frmFile_New_Input_P8" : "frmFile_New_Input");
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(forms::loaded(controllers ? "frmFile_New_Input" : "frmFile_New_Input_P8"), nullptr);
        shown->close();
        EXPECT_EQ(forms::loaded(controllers ? "frmFile_New_Input_P8" : "frmFile_New_Input"), nullptr);
    }
}

TEST_F(NewCameraWizard, TypedAndPastedTextKeepsOnlyWhatTheBoxesTake)
{
    auto* input = openInput(false);
    ASSERT_NE(input, nullptr);
    app::core::showPage(input);
    // QApplication::focusWidget() is of use only while the window is active, so the focus checks
    // below would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(input, 5000));

    input->txtIP[0]->setFocus();
    // Only the two digits are kept. The refused keys must not count as input, or the focus would
    // move on before the third digit.
    QTest::keyClicks(input->txtIP[0], "1a-2 ");
    EXPECT_EQ(input->txtIP[0]->text(), "12");
    EXPECT_EQ(QApplication::focusWidget(), input->txtIP[0]);
    QTest::keyClicks(input->txtIP[0], "7");
    EXPECT_EQ(input->txtIP[0]->text(), "127");
    EXPECT_EQ(QApplication::focusWidget(), input->txtIP[1]) << "the third digit moves on";
    // insert() brings the text in as one piece, as pasting does. The outcome differs from typing,
    // where "4x" would have left the 4.
    input->txtIP[1]->insert(QStringLiteral("4x"));
    EXPECT_EQ(input->txtIP[1]->text(), "") << "pasted text with a letter empties the box";
    input->txtIP[3]->setFocus();
    // The box is full after 254 and the focus moves on, but keyClicks sends to the widget it is
    // given. The 9 therefore still reaches the full box, which has to refuse it.
    QTest::keyClicks(input->txtIP[3], "2549");
    EXPECT_EQ(input->txtIP[3]->text(), "254");
    EXPECT_EQ(QApplication::focusWidget(), input->txtFileName) << "the last box moves on to the name";

    QTest::keyClicks(input->txtFileName, "G/a\\t:e,;*?\"<>| 1");
    EXPECT_EQ(input->txtFileName->text(), "Gate 1");
    input->txtFileName->insert(QStringLiteral("/Po<r>ch|"));
    EXPECT_EQ(input->txtFileName->text(), "Gate 1Porch") << "pasting drops what typing drops";
    // The limit of 40 holds for text set by the program too, not just for keys.
    input->txtFileName->setText(QString(45, QLatin1Char('n')));
    EXPECT_EQ(input->txtFileName->text().size(), 40);

    // Entering a box selects its text once the event loop runs; keys typed
    // before that are kept, not selected and overwritten by the next key.
    input->txtFileName->setText(QStringLiteral("Gate"));
    input->txtIP[0]->setFocus();
    // Lets whatever the focus changes have queued run out, so that the next entry into the name
    // box starts from a settled state.
    kdtest::pumpEvents(std::chrono::milliseconds(50));
    input->txtFileName->setFocus();
    // Sent before the event loop has run. If the text were selected after this key, the Y below
    // would replace "GateX" and leave only "Y".
    QTest::keyClicks(input->txtFileName, "X");
    kdtest::pumpEvents(std::chrono::milliseconds(50));
    QTest::keyClicks(input->txtFileName, "Y");
    EXPECT_EQ(input->txtFileName->text(), "GateXY") << "a fast typist's keys are all kept";
    input->txtIP[0]->setFocus();
    kdtest::pumpEvents(std::chrono::milliseconds(50));
    input->txtFileName->setFocus();
    kdtest::pumpEvents(std::chrono::milliseconds(50));
    QTest::keyClicks(input->txtFileName, "Z");
    EXPECT_EQ(input->txtFileName->text(), "Z") << "entering the box selected its text";
}

TEST_F(NewCameraWizard, BadEntriesAreReportedAtTheirBox)
{
    struct Case {
        new_camera::AddressBoxes boxes;
        const char* name;
        int message;
        int focusBox;  // 4: the name box
    };
    // The address is checked before the name: with both wrong, as in the sixth case, only 219
    // appears and the focus goes to the address. The name ".." is refused because, joined to the
    // recording folder, it would mean the folder above it.
    const Case cases[] = {
        {{"", "0", "0", "1"}, "Gate", 219, 0},
        {{"127", "0", "0", "0"}, "Gate", 219, 3},
        {{"127", "0", "0", "255"}, "Gate", 219, 3},
        {{"256", "0", "0", "1"}, "Gate", 219, 0},
        {{"127", "300", "999", "1"}, "Gate", 219, 1},
        {{"127", "0", "0", ""}, "", 219, 3},
        {{"127", "0", "0", "12"}, "", 220, 4},
        {{"127", "0", "0", "12"}, "..", 220, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.boxes[0].toStdString() + "." + c.boxes[3].toStdString());
        prompts.clear();
        auto* input = openInput(false);
        ASSERT_NE(input, nullptr);
        app::core::showPage(input);
        ASSERT_TRUE(QTest::qWaitForWindowActive(input, 5000));
        enter(input, c.boxes, QLatin1String(c.name));
        // Puts the focus on the button first, so that finding it in the bad box afterwards shows
        // that the page moved it there.
        input->cmdOk->setFocus();
        input->cmdOk->click();
        EXPECT_EQ(messages(), std::vector<int>{c.message});
        QWidget* box = c.focusBox < 4 ? static_cast<QWidget*>(input->txtIP[static_cast<std::size_t>(c.focusBox)])
                                      : input->txtFileName;
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_TRUE(input->isVisible()) << "the page stays";
        EXPECT_EQ(forms::loaded("frmFile_New_Confirm"), nullptr);
        // This is the window the wizard loads to query a camera, so its absence shows that the
        // entries were checked first.
        EXPECT_EQ(forms::loaded("frmCamW_P8"), nullptr) << "no camera is asked";
        forms::unload("frmFile_New_Input");
    }
}

TEST_F(NewCameraWizard, BothVariantsWriteWhatTheCameraAnswered)
{
    const QString unknown = uiText("FILE_NEW_A", "3");
    const QString none = uiText("FILE_CAMINFO_A", "19");
    registerController("Pilot");
    registerController("Rover");
    cameraAt("127.0.0.11", 3);
    cameraAt("127.0.0.12", 11);
    cameraAt("127.0.0.13", 20);
    // This camera is there and accepts connections but never replies, so the wizard has to go on
    // with its type, version and ID unknown.
    cameraAt("127.0.0.14", 3).dropReplies(camsim::kAlways);
    const fs::path recordings = home / "rec";
    fs::create_directories(recordings);

    struct Case {
        bool controllers;
        const char* last;  // of 127.0.0.x
        const char* name;
        const char* modelKey;  // PROP_A; nullptr: the camera did not answer
        int controller = 0;
        bool record = false;
        bool chooseFolder = false;
    };
    // The text keys are not the type numbers: type 3 has key 8, type 11 has key 12 and type 20 has
    // key 11. In the controller rows the fifth value is the list position: 0 for none, 1 for
    // Pilot, 2 for Rover.
    const Case cases[] = {
        {false, "11", "Gate", "8"},
        {false, "12", "Yard", "12", 0, true},
        {false, "13", "Hall", "11", 0, false, true},
        {false, "14", "Dark", nullptr},
        {true, "11", "Gate2", "8", 1},
        {true, "12", "Yard2", "12", 0, true},
        {true, "13", "Hall2", "11", 2, false, true},
        {true, "14", "Dark2", nullptr},
    };
    showMainWindow();
    // There is no camera file yet; the first one saved below has to switch this item on.
    ASSERT_FALSE(main->Mn_FileInfo->isEnabled());
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        prompts.clear();
        chosenFolder = QString::fromStdString(recordings.string());
        auto* input = openInput(c.controllers);
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(input->cmbExApparatus != nullptr, c.controllers);
        if (c.controllers) {
            ASSERT_EQ(input->cmbExApparatus->count(), 3);
            EXPECT_EQ(input->cmbExApparatus->itemText(0), none);
            EXPECT_EQ(session().ExtCtrlCount, 2);
            input->cmbExApparatus->setCurrentIndex(c.controller);
        }
        EXPECT_EQ(input->txtRecDir->text(), path(home)) << "the program folder is the preset";
        // The third part is given as "00" and has to come out as 0 in the label and in the file.
        enter(input, {"127", "0", "00", QLatin1String(c.last)}, QLatin1String(c.name));
        if (c.record)
            input->optRec[1]->click();
        if (c.chooseFolder)
            input->cmdConfer->click();
        // The camera's name is added to the chosen folder or to the preset one, so each camera
        // records into a folder of its own.
        const fs::path folder = (c.chooseFolder ? recordings : home) / c.name;
        input->cmdOk->click();

        auto* confirm = forms::loaded<frmFile_New_Confirm>(c.controllers ? "frmFile_New_Confirm_P8" : "frmFile_New_Confirm");
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(dialogsShown(c.controllers ? "frmFile_New_Confirm_P8" : "frmFile_New_Confirm"), 1);
        EXPECT_EQ(confirm->lblIP->text(), QStringLiteral("127.0.0.") + c.last);
        EXPECT_EQ(confirm->lblFileName->text(), QLatin1String(c.name));
        // A camera that did not answer gets the "unknown" text in all three labels. One that
        // answered without an ID gets an empty ID label instead, which keeps the two cases apart.
        EXPECT_EQ(confirm->lblCamType->text(), c.modelKey ? uiText("PROP_A", c.modelKey) : unknown);
        EXPECT_EQ(confirm->lblCamVer->text(), c.modelKey ? QStringLiteral("110") : unknown);
        EXPECT_EQ(confirm->lblCameraID->text(), c.modelKey ? QString() : unknown);
        EXPECT_EQ(confirm->txtRecDir->text(), path(folder));
        EXPECT_TRUE(confirm->optRec[c.record ? 1 : 0]->isChecked());
        // The option that was not chosen is disabled, so the confirm page shows the recording
        // choice without letting it be changed.
        EXPECT_FALSE(confirm->optRec[c.record ? 0 : 1]->isEnabled());
        if (c.controllers) {
            EXPECT_EQ(confirm->cmbExApparatus->currentIndex(), c.controller);
        }
        confirm->cmdOk->click();

        EXPECT_EQ(forms::loaded(c.controllers ? "frmFile_New_Input_P8" : "frmFile_New_Input"), nullptr);
        EXPECT_EQ(forms::loaded(c.controllers ? "frmFile_New_Confirm_P8" : "frmFile_New_Confirm"), nullptr);
        EXPECT_TRUE(messages().empty());
        // Counts across both variants, as they share one numbering: the first controller row is
        // the fifth pass and writes lumo5.dat.
        ++number;
        const fs::path file = home / ("lumo" + std::to_string(number) + ".dat");
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(session().CameraFileCount, number);
        EXPECT_EQ(main->cmbCam->count(), number);
        EXPECT_EQ(main->cmbCam->itemText(number - 1), QLatin1String(c.name));
        EXPECT_TRUE(main->Mn_FileInfo->isEnabled());
        EXPECT_EQ(iniValue(home / "Lumo.ini", "App", "Cnt"), std::to_string(number));
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << "the recording folder is made";
        // The mask leaves only the permission bits: the folder is open to its owner and to nobody
        // else.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // The golden [camera] section, as an independent reader sees it.
        const std::string address = std::string("127.0.0.") + c.last;
        // The pairs are compared in file order and with the exact spelling of the keys, so even
        // the mixed case of "IPAd" is part of what is checked.
        IniPairs camera = {{"NAME", c.name}, {"IPAd", address}};
        // Two blanks (plain, read as empty) for a type not learned. The controller variant
        // takes the type only from a query that succeeded outright, and the
        // query at a fresh address opens the camera channel for itself
        // (status 5 with the values): its files list as type 99 until the
        // first connect.
        const std::string blanks;
        const std::string key = c.modelKey ? c.modelKey : "";
        // A type is written with at least two digits, so type 3 becomes "03". It is blank when the
        // camera did not answer, and in the controller variant even when it did.
        const std::string type = !c.modelKey || c.controllers ? blanks : key == "8" ? "03" : key == "12" ? "11" : "20";
        camera.emplace_back("TYPE", type);
        // The version is written in both variants once the camera has answered, but the ID key
        // only in the variant without controllers, where it is empty here.
        if (c.modelKey) {
            camera.emplace_back("Version", "110");
            if (!c.controllers)
                camera.emplace_back("ID", "");
        }
        camera.emplace_back("FOLDER", folder.string());
        camera.emplace_back("REC", c.record ? "1" : "0");
        if (c.controllers)
            camera.emplace_back("ExternalControl", c.controller == 0 ? none.toStdString() : c.controller == 1 ? "Pilot" : "Rover");
        const std::optional<IniSections> read = readWithConfigparser(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->at("camera"), camera);
        // The two variants spell this key differently, and the comparison of the whole section
        // also rules out any further key.
        EXPECT_EQ(read->at("connection"), (IniPairs{{c.controllers ? "DIALUP" : "dialup", "0"}}));
        EXPECT_EQ(read->count("dialup"), 0u);
        EXPECT_EQ(read->at("Alarm").size(), 28u);
        EXPECT_EQ(read->at("step"), (IniPairs{{"pantil", "10"}}));
        const std::string text = kdtest::readFile(file);
        EXPECT_EQ(text.substr(0, text.find("\r\n")), uiText("comment", "1").toStdString());
        // configparser strips blanks around a value, so the two blanks can be seen only in the raw
        // text. The program's own reader has to treat them as empty as well.
        if (type == blanks) {
            EXPECT_NE(text.find("TYPE=  \r\n"), std::string::npos);
            EXPECT_EQ(text.find('"'), std::string::npos) << "no value in quotes";
            EXPECT_EQ(app::core::camera_file::readValue(file, "camera", "TYPE"), "");
        }
    }
}

TEST_F(NewCameraWizard, TheNewFileTakesTheNextFreeNumber)
{
    for (int n = 1; n <= 3; ++n)
        writeCameraFile(n, "Cam" + std::to_string(n));
    // This file takes the number after the count of 3 without being a camera file, so the main
    // window still lists three.
    kdtest::writeFile(home / "lumo4.dat", "not a camera file\r\n");
    showMainWindow();
    ASSERT_EQ(session().CameraFileCount, 3);

    auto* confirm = forms::get<frmFile_New_Confirm>("frmFile_New_Confirm");
    ASSERT_NE(confirm, nullptr);
    // The confirm page is filled directly, without an input page or a query, and has to save on
    // its own.
    confirm->setEntries(cameraNotAnswering("Porch"));
    EXPECT_FALSE(confirm->cameraInfoKnown());
    confirm->cmdOk->click();

    EXPECT_EQ(kdtest::readFile(home / "lumo4.dat"), "not a camera file\r\n");
    // Number 4 is taken, so the file becomes lumo5.dat while the count goes from 3 to 4. From here
    // on the count is no longer the highest file number.
    EXPECT_EQ(iniValue(home / "lumo5.dat", "camera", "NAME"), "Porch");
    EXPECT_EQ(session().CameraFileCount, 4);
    EXPECT_EQ(main->cmbCam->count(), 4);
    EXPECT_EQ(iniValue(home / "Lumo.ini", "App", "Cnt"), "4");
}

TEST_F(NewCameraWizard, AFileThatCannotBeMadeIsReportedAndNothingElseIsWritten)
{
    // A program folder that is a file: no file can be made in it (also
    // for root).
    const fs::path notAFolder = home / "program";
    kdtest::writeFile(notAFolder, "x");
    session().AppPath = notAFolder;
    // A count other than 0 shows that a failed save neither raises nor resets it.
    session().CameraFileCount = 2;

    auto* confirm = forms::get<frmFile_New_Confirm>("frmFile_New_Confirm");
    ASSERT_NE(confirm, nullptr);
    confirm->setEntries(cameraNotAnswering("Porch"));
    confirm->cmdOk->click();

    EXPECT_EQ(messages(), std::vector<int>{328});
    ASSERT_FALSE(prompts.empty());
    EXPECT_TRUE(prompts.back().text.contains(path(notAFolder)));
    EXPECT_EQ(session().CameraFileCount, 2);
    EXPECT_EQ(iniValue(home / "Lumo.ini", "App", "Cnt"), std::nullopt);
    // The recording folder must not be left behind when the camera file could not be made.
    EXPECT_FALSE(fs::exists(home / "Porch"));
    EXPECT_NE(forms::loaded("frmFile_New_Confirm"), nullptr) << "the page stays for Cancel";
}

TEST_F(NewCameraWizard, ARecordingFolderTheFileCannotHoldIsNamedAndNothingIsWritten)
{
    session().CameraFileCount = 2;
    auto* confirm = forms::get<frmFile_New_Confirm>("frmFile_New_Confirm");
    ASSERT_NE(confirm, nullptr);
    app::core::NewCameraEntries entries = cameraNotAnswering("Porch");
    // An INI value ends at the line break, so written as it stands this folder would be cut short
    // and "NAME=Other" would become a second name key in the file.
    entries.NewRecDir = path(home) + QStringLiteral("/rec\nNAME=Other");
    confirm->setEntries(entries);
    confirm->cmdOk->click();

    EXPECT_EQ(messages(), std::vector<int>{304}) << "the recording folder, not the program folder";
    ASSERT_FALSE(prompts.empty());
    EXPECT_TRUE(prompts.back().text.endsWith(entries.NewRecDir));
    EXPECT_FALSE(prompts.back().text.contains(uiText("MSG_CRITICAL", "328")));
    EXPECT_EQ(session().CameraFileCount, 2);
    EXPECT_EQ(iniValue(home / "Lumo.ini", "App", "Cnt"), std::nullopt);
    // With a count of 2 the next file would have been lumo3.dat; the entry has to be refused
    // before that file is made.
    EXPECT_FALSE(fs::exists(home / "lumo3.dat"));
    EXPECT_NE(forms::loaded("frmFile_New_Confirm"), nullptr) << "the page stays for Cancel";
}

TEST_F(NewCameraWizard, OkEndsTheLiveCameraEvenWhenTheEntriesAreThenRefused)
{
    startCamera(3);
    writeCameraFile(1, "Live");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    ASSERT_NE(forms::loaded("frmCamW_P8"), nullptr);

    auto* input = openInput(false);
    ASSERT_NE(input, nullptr);
    // The address boxes were not filled in, so the entries are refused with 219. The checks below
    // show that the live camera had already been closed by then, and a refusal does not bring it
    // back.
    input->cmdOk->click();
    EXPECT_EQ(messages(), std::vector<int>{219});
    EXPECT_FALSE(session().Connected);
    EXPECT_EQ(session().CurrentCamera, 0);
    EXPECT_EQ(forms::loaded("frmCamW_P8"), nullptr) << "the live camera window is closed";
}

TEST_F(NewCameraWizard, WithAnMpegCameraLiveItsWindowClosesAndTheJpegWindowAsks)
{
    startCamera(11, [](camsim::CameraState& st) { st.imageMode = 1; });
    startRtsp();
    writeCameraFile(1, "Yard");
    showMainWindow();
    choose(0);
    ASSERT_TRUE(session().Connected);
    ASSERT_EQ(session().MpegMode, 1);
    // Waiting for the stream to run gives the last check its meaning: a stream that had never
    // started would also count as stopped.
    ASSERT_TRUE(kdtest::waitFor([&] { return rtsp->streaming(); }, 10s));
    // The version may already have been asked for during the connect, so only a count higher than
    // this one proves a new question.
    const int asked = requests(camsim::code::kGetVersion);

    auto* input = openInput(false);
    ASSERT_NE(input, nullptr);
    // The address is that of the camera which is live now, so its connection has to be closed and
    // the same camera asked again through the other window.
    enter(input, {"127", "0", "0", "1"}, QStringLiteral("Yard2"));
    input->cmdOk->click();
    EXPECT_EQ(forms::loaded("frmCamW_Mpeg4"), nullptr);
    EXPECT_FALSE(session().Connected);
    EXPECT_NE(forms::loaded("frmCamW_P8"), nullptr) << "loaded for the question, hidden";
    EXPECT_GT(requests(camsim::code::kGetVersion), asked);
    auto* confirm = forms::loaded<frmFile_New_Confirm>("frmFile_New_Confirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->lblCamType->text(), uiText("PROP_A", "12"));
    // The stream's end reaches the server some time after the window is closed, so it is waited
    // for rather than checked at once.
    EXPECT_TRUE(kdtest::waitFor([&] { return !rtsp->streaming(); }, 10s));
}

TEST_F(NewCameraWizard, CancelAndTheCloseBoxGoBackWithTheEntriesKept)
{
    cameraAt("127.0.0.11", 20);
    // The three ways out have to do the same, so they run in turn against one input page whose
    // entries are never typed again.
    const std::function<void(frmFile_New_Confirm*)> leaves[] = {
        [](frmFile_New_Confirm* confirm) { confirm->cmdCancel->click(); },
        [](frmFile_New_Confirm* confirm) { confirm->close(); },
        [](frmFile_New_Confirm* confirm) { QTest::keyClick(confirm, Qt::Key_Escape); },
    };
    auto* input = openInput(false);
    ASSERT_NE(input, nullptr);
    app::core::showPage(input);
    enter(input, {"127", "0", "0", "11"}, QStringLiteral("Gate"));
    input->optRec[1]->click();
    for (const auto& leave : leaves) {
        // Each pass asks the camera again and gets a new confirm page, because leaving the page
        // unloads it.
        input->cmdOk->click();
        auto* confirm = forms::loaded<frmFile_New_Confirm>("frmFile_New_Confirm");
        ASSERT_NE(confirm, nullptr);
        EXPECT_FALSE(input->isVisible()) << "hidden behind its confirm page";
        EXPECT_EQ(confirm->lblFileName->text(), "Gate");
        // The auto-dial box cannot be changed here.
        confirm->connection.chkAutoDialUp->setEnabled(true);
        // Even when the box is enabled and clicked it has to spring back to unchecked, so it does
        // not rely on being disabled.
        confirm->connection.chkAutoDialUp->click();
        EXPECT_FALSE(confirm->connection.chkAutoDialUp->isChecked());
        leave(confirm);
        EXPECT_EQ(forms::loaded("frmFile_New_Confirm"), nullptr);
        EXPECT_TRUE(input->isVisible());
        EXPECT_EQ(input->txtIP[3]->text(), "11");
        EXPECT_EQ(input->txtFileName->text(), "Gate");
        EXPECT_TRUE(input->optRec[1]->isChecked());
    }
    input->close();
    EXPECT_EQ(forms::loaded("frmFile_New_Input"), nullptr);
    kdtest::pumpEvents(0ms);
    // Pressing OK on the input page three times must have written nothing: no camera file, no
    // count and no recording folder. Only OK on the confirm page saves.
    for (const fs::directory_entry& item : fs::directory_iterator(home))
        EXPECT_NE(item.path().extension(), ".dat") << item.path();
    EXPECT_EQ(iniValue(home / "Lumo.ini", "App", "Cnt"), std::nullopt);
    EXPECT_FALSE(fs::exists(home / "Gate"));
}


TEST_F(NewCameraWizard, ACallerWaitingForTheInputPageSeesTheWholeWizard)
{
    cameraAt("127.0.0.11", 3);
    showMainWindow();
    // The casts are not checked at run time, so each one may be used only in a step that names the
    // matching page.
    const auto input = [](QWidget& page) { return static_cast<frmFile_New_Input*>(&page); };
    const auto confirm = [](QWidget& page) { return static_cast<frmFile_New_Confirm*>(&page); };
    // The first round is cancelled on the confirm page and the second is saved. The steps act from
    // inside the pages' own event loops, and the call returns only once the last OK has closed
    // both pages.
    openAndWait("frmFile_New_Input",
                {{"frmFile_New_Input",
                  [&](QWidget& page) {
                      enter(input(page), {"127", "0", "0", "11"}, QStringLiteral("Gate"));
                      input(page)->cmdOk->click();
                  }},
                 {"frmFile_New_Confirm",
                  [&](QWidget& page) {
                      EXPECT_FALSE(forms::loaded("frmFile_New_Input")->isVisible()) << "hidden behind its confirm page";
                      confirm(page)->cmdCancel->click();
                  }},
                 {"frmFile_New_Input",
                  [&](QWidget& page) {
                      EXPECT_EQ(input(page)->txtFileName->text(), "Gate") << "the entries are kept";
                      input(page)->cmdOk->click();
                  }},
                 {"frmFile_New_Confirm", [&](QWidget& page) { confirm(page)->cmdOk->click(); }}});
    EXPECT_TRUE(messages().empty());
    // The cancelled round used up no number, so the camera is saved as lumo1.dat.
    EXPECT_EQ(iniValue(home / "lumo1.dat", "camera", "NAME"), "Gate");
    EXPECT_EQ(main->cmbCam->count(), 1);
    EXPECT_EQ(forms::loaded("frmFile_New_Input"), nullptr);
    EXPECT_EQ(forms::loaded("frmFile_New_Confirm"), nullptr);
}

}  // namespace
}  // namespace apptest
