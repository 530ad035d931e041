// The main control window's menus and service buttons against a simulated
// camera: which items are usable in which session state, which dialog each
// item asks for and how (small stand-ins record it), the camera list's
// choice put back after the camera-file dialogs without a word to the
// camera, the stored-password check as a menu opens, and motion standby
// switched off.

#include "app/core/forms.h"
#include "session_fixture.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <set>

namespace apptest {
namespace {

using app::core::session;
using app::liveview::frm_Main_ControlBig;

// Every dialog the menus and buttons open by name, as other windows build
// them; frm_Mac_Address is the program's own.
const char* const kStandInForms[] = {
    "frmFile_New_Input",    "frmFile_New_Input_P8",     "frmFile_Delete_Input", "frmFile_MotionStandby",
    "frmSet_Quality_P8",    "frmSet_Quality_KD_M5",     "frmSet_Quality_CCD",   "frmQualityNew",
    "frmQuality",           "frmSet_CaptSpeed",         "frmSet_PosTbl",        "frmAlarmW",
    "frmSet_TimeStamp",     "frmFile_Info",             "frm_Default",          "frmSet_FrameSize_MpegCam",
};

// A dialog standing in for a form: it notes each time it is shown modeless
// (a modal showing reaches the presenter as a dialog prompt instead). The
// position-table editor's stand-in has the angle label the menu fills in.
class StandIn : public QDialog {
public:
    StandIn(const QString& name, std::vector<std::string>& shown) : shown_(shown)
    {
        setObjectName(name);
        if (name == QLatin1String("frmSet_PosTbl"))
            (new QLabel(this))->setObjectName(QStringLiteral("lblAngle"));
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        shown_.push_back(objectName().toStdString());
        QDialog::showEvent(event);
    }

private:
    std::vector<std::string>& shown_;
};

std::string joinedText(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& part : parts)
        all += (all.empty() ? "" : " ") + part;
    return all;
}

class MainMenus : public SessionTest {
public:
    using SessionTest::main;
    using SessionTest::writeCameraFile;
    using AppCoreTest::home;

protected:
    std::vector<std::string> shownModeless;

    void SetUp() override
    {
        SessionTest::SetUp();
        shownModeless.clear();
        for (const char* name : kStandInForms)
            app::core::forms::setLoader(QLatin1String(name),
                                        [this, name] { return new StandIn(QLatin1String(name), shownModeless); });
    }

    // A camera of `type` with firmware `version`, connected through the
    // list; `mpeg`: its picture is the MPEG-4 stream.
    void connectCamera(int type, int version, bool mpeg)
    {
        startCamera(type, [&](camsim::CameraState& st) {
            st.identity.programVersion = static_cast<std::int16_t>(version);
            st.imageMode = mpeg ? 1 : 0;
        });
        if (mpeg)
            startRtsp();
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "the camera connects";
        ASSERT_EQ(session().MpegMode, mpeg ? 1 : 0);
        prompts.clear();
        sim->clearLog();
    }

    // The program folder without camera files (the folder outlives the
    // cases of a table).
    void removeCameraFiles()
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(home))
            if (entry.path().extension() == ".dat")
                fs::remove(entry.path());
    }

    // The requests logged other than the running JPEG picture's.
    std::string requestsBesideThePicture() const
    {
        std::vector<std::string> names;
        for (const camsim::LogEntry& entry : sim->log())
            if (entry.command != camsim::code::kGetCompData && entry.command != camsim::code::kGetCompData2
                && entry.command != camsim::code::kBlockData && entry.command != camsim::code::kResendPage)
                names.push_back(entry.commandName);
        return joinedText(names);
    }

    // Opens the File menu, as the operator does, and closes it again.
    void openFileMenu()
    {
        main->Mn_Main_File->popup(main->mapToGlobal(QPoint(0, 0)));
        main->Mn_Main_File->hide();
    }

    // The items among those that depend on the session that are usable,
    // and the checked ones.
    std::string usableItems() const
    {
        std::vector<std::string> usable;
        for (QAction* item : {main->Mn_Standby, main->Mn_Quality, main->Mn_CaptSpeed, main->Mn_Pos,
                              main->Mn_AlarmReg, main->Mn_Alarm, main->Mn_FileInfo})
            if (item->isEnabled())
                usable.push_back(item->objectName().toStdString());
        return joinedText(usable);
    }

    std::string checkedItems() const
    {
        std::vector<std::string> checked;
        for (QAction* item : {main->Mn_Standby, main->Mn_AlarmReg})
            if (item->isChecked())
                checked.push_back(item->objectName().toStdString());
        return joinedText(checked);
    }

    // The forms asked for: "name" shown modeless, "name modal" shown modal.
    std::string formsAskedFor() const
    {
        std::vector<std::string> asked = shownModeless;
        for (const Prompt& prompt : prompts)
            if (prompt.kind == platform::presenter::PromptKind::Dialog)
                asked.push_back(prompt.text.toStdString() + " modal");
        return joinedText(asked);
    }
};

struct MenuCase {
    const char* what;
    int type = -1;  // -1: no camera connected
    int version = 110;
    bool mpeg = false;
    int files = 1;  // camera files in the program folder (without a camera)
    std::function<void(MainMenus&)> state;  // more session state, set after the load or connect
    std::function<void(frm_Main_ControlBig&)> act;
    std::string usable;
    std::string checked;
    std::string asked;
    std::vector<int> messages;
};

TEST_F(MainMenus, ItemsAreUsableAsTheSessionAllowsAndAskForTheirDialog)
{
    const auto trigger = [](QAction* frm_Main_ControlBig::*item) {
        return [item](frm_Main_ControlBig& w) { (w.*item)->trigger(); };
    };
    const auto call = [](void (frm_Main_ControlBig::*click)()) {
        return [click](frm_Main_ControlBig& w) { (w.*click)(); };
    };
    const std::string allCameraItems = "Mn_Quality Mn_CaptSpeed Mn_Pos Mn_AlarmReg Mn_Alarm Mn_FileInfo";
    const MenuCase cases[] = {
        // Without a camera.
        {.what = "no camera: the camera items do nothing, even called directly",
         .act = [](frm_Main_ControlBig& w) {
             w.Mn_Quality_Click();
             w.Mn_CaptSpeed_Click();
             w.Mn_Pos_Click();
             w.Mn_Alarm_Click();
             w.Mn_Main_Display_Click();
         },
         .usable = "Mn_Standby Mn_FileInfo"},
        {.what = "no camera files: no file information; the time stamp dialog opens modeless",
         .files = 0,
         .act = trigger(&frm_Main_ControlBig::Mn_TimeStamp),
         .usable = "Mn_Standby",
         .asked = "frmSet_TimeStamp"},
        {.what = "browser open: no standby; file information opens modal",
         .state = [](MainMenus&) { session().BrowserOpen = true; },
         .act = trigger(&frm_Main_ControlBig::Mn_FileInfo),
         .usable = "Mn_FileInfo",
         .asked = "frmFile_Info modal"},
        {.what = "a recording opened for playback: no standby; the plain wizard",
         .state = [](MainMenus&) { session().PlaybackBusy = true; },
         .act = trigger(&frm_Main_ControlBig::Mn_New),
         .usable = "Mn_FileInfo",
         .asked = "frmFile_New_Input modal"},
        {.what = "external controllers registered: their wizard",
         .state = [](MainMenus&) { session().ExtCtrlCount = 2; },
         .act = trigger(&frm_Main_ControlBig::Mn_New),
         .usable = "Mn_Standby Mn_FileInfo",
         .asked = "frmFile_New_Input_P8 modal"},
        {.what = "256 camera files: message 305 and no wizard",
         .files = 256,
         .act = trigger(&frm_Main_ControlBig::Mn_New),
         .usable = "Mn_Standby Mn_FileInfo",
         .messages = {305}},
        {.what = "delete a camera file",
         .act = trigger(&frm_Main_ControlBig::mn_Delete),
         .usable = "Mn_Standby Mn_FileInfo",
         .asked = "frmFile_Delete_Input modal"},
        {.what = "standby on: checked, the standby list modal",
         .act = trigger(&frm_Main_ControlBig::Mn_Standby),
         .usable = "Mn_Standby Mn_FileInfo",
         .checked = "Mn_Standby",
         .asked = "frmFile_MotionStandby modal"},
        {.what = "standby without its list: stays off",
         .state = [](MainMenus&) { app::core::forms::setLoader(QStringLiteral("frmFile_MotionStandby"), {}); },
         .act = trigger(&frm_Main_ControlBig::Mn_Standby),
         .usable = "Mn_Standby Mn_FileInfo"},
        {.what = "the factory-default box, modal",
         .act = [](frm_Main_ControlBig& w) { w.cmdIni->click(); },
         .usable = "Mn_Standby Mn_FileInfo",
         .asked = "frm_Default modal"},
        // Quality dialogs by type and firmware.
        {.what = "type 3, 1.9", .type = 3, .version = 19, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = allCameraItems, .asked = "frmQuality"},
        {.what = "type 3, 2.0", .type = 3, .version = 20, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = allCameraItems, .asked = "frmQualityNew"},
        {.what = "type 2, 3.9", .type = 2, .version = 39, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = "Mn_Quality Mn_CaptSpeed Mn_Pos Mn_FileInfo", .asked = "frmQuality"},
        {.what = "type 2, 4.0", .type = 2, .version = 40, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = "Mn_Quality Mn_CaptSpeed Mn_Pos Mn_FileInfo", .asked = "frmQualityNew"},
        {.what = "type 15: no quality dialog", .type = 15, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = allCameraItems},
        {.what = "type 13", .type = 13, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = allCameraItems, .asked = "frmSet_Quality_CCD"},
        {.what = "type 20", .type = 20, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = "Mn_Quality Mn_CaptSpeed Mn_AlarmReg Mn_Alarm Mn_FileInfo", .asked = "frmSet_Quality_P8"},
        {.what = "type 11 in MPEG-4 mode", .type = 11, .mpeg = true, .act = trigger(&frm_Main_ControlBig::Mn_Quality),
         .usable = "Mn_Quality Mn_AlarmReg Mn_Alarm Mn_FileInfo", .asked = "frmSet_Quality_KD_M5"},
        // The other items with a camera.
        {.what = "a connected camera: no standby; capture speed", .type = 3,
         .act = trigger(&frm_Main_ControlBig::Mn_CaptSpeed), .usable = allCameraItems, .asked = "frmSet_CaptSpeed"},
        {.what = "alarm settings", .type = 3, .act = trigger(&frm_Main_ControlBig::Mn_Alarm),
         .usable = allCameraItems, .asked = "frmAlarmW"},
        {.what = "position table", .type = 3, .act = trigger(&frm_Main_ControlBig::Mn_Pos),
         .usable = allCameraItems, .asked = "frmSet_PosTbl"},
        {.what = "display: the frame size", .type = 3, .act = call(&frm_Main_ControlBig::Mn_Main_Display_Click),
         .usable = allCameraItems, .asked = "frmSet_FrameSize_MpegCam"},
        {.what = "position table without its editor: the typed step waits", .type = 3,
         .state = [](MainMenus& t) {
             app::core::forms::setLoader(QStringLiteral("frmSet_PosTbl"), {});
             t.main->lblAngle_Click();
         },
         .act = [](frm_Main_ControlBig& w) {
             w.Mn_Pos->trigger();
             EXPECT_TRUE(w.txtAngle->isVisible());
         },
         .usable = allCameraItems},
        {.what = "display from the menu bar", .type = 3, .act = trigger(&frm_Main_ControlBig::Mn_Main_Display),
         .usable = allCameraItems, .asked = "frmSet_FrameSize_MpegCam"},
        {.what = "the MAC-address box, modal", .type = 3, .act = [](frm_Main_ControlBig& w) { w.cmdGetMac->click(); },
         .usable = allCameraItems, .asked = "frm_Mac_Address modal"},
        {.what = "a dialog without a loader: nothing",
         .state = [](MainMenus&) { app::core::forms::setLoader(QStringLiteral("frmSet_TimeStamp"), {}); },
         .act = trigger(&frm_Main_ControlBig::Mn_TimeStamp),
         .usable = "Mn_Standby Mn_FileInfo"},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        removeCameraFiles();
        kdtest::writeFile(home / "Lumo.ini", "[Mode]\r\nManufactureMode=1\r\n");
        if (c.type >= 0) {
            connectCamera(c.type, c.version, c.mpeg);
        } else {
            for (int n = 1; n <= c.files; ++n)
                writeCameraFile(n, "Camera " + std::to_string(n));
            showMainWindow();
        }
        if (c.state)
            c.state(*this);
        openFileMenu();
        EXPECT_EQ(usableItems(), c.usable);
        c.act(*main);
        EXPECT_EQ(checkedItems(), c.checked);
        EXPECT_EQ(formsAskedFor(), c.asked);
        EXPECT_EQ(messages(), c.messages);
        if (c.type >= 0)
            EXPECT_TRUE(session().Connected);
        TearDown();
        SetUp();
    }
}

TEST_F(MainMenus, ThePositionEditorGetsAStepStillBeingTyped)
{
    connectCamera(3, 110, false);
    main->lblAngle_Click();
    ASSERT_TRUE(main->txtAngle->isVisible());
    main->txtAngle->setText(QStringLiteral("42"));
    main->Mn_Pos->trigger();
    EXPECT_FALSE(main->txtAngle->isVisible()) << "the typed step is taken";
    EXPECT_EQ(session().PanTiltStep, 42);
    QWidget* editor = app::core::forms::loaded("frmSet_PosTbl");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->findChild<QLabel*>("lblAngle")->text(), main->lblAngle->text());
    EXPECT_TRUE(main->lblAngle->text().startsWith("42"));
}

// A camera-file dialog that rebuilds the camera list, as the real ones do,
// leaves the connected camera chosen again without connecting it anew.
TEST_F(MainMenus, TheCameraFileDialogsPutTheChoiceBackWithoutAWordToTheCamera)
{
    struct Case {
        const char* what;
        QAction* frm_Main_ControlBig::*item;
        const char* dialog;
        std::function<void(MainMenus&)> work;  // what the dialog does to the folder
    } const cases[] = {
        {"new", &frm_Main_ControlBig::Mn_New, "frmFile_New_Input",
         [](MainMenus& t) { t.writeCameraFile(3, "Added"); }},
        {"delete", &frm_Main_ControlBig::mn_Delete, "frmFile_Delete_Input",
         [](MainMenus& t) { fs::remove(t.home / "lumo2.dat"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera(3);
        writeCameraFile(1, "Gate");
        writeCameraFile(2, "Yard");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected);
        sim->clearLog();
        std::optional<platform::presenter::ScopedScript> dialog;
        dialog.emplace([&](const Prompt& prompt) {
            prompts.push_back(prompt);
            if (prompt.kind == platform::presenter::PromptKind::Dialog && prompt.text == QLatin1String(c.dialog)) {
                c.work(*this);
                main->AddCameraFile();
                EXPECT_EQ(main->cmbCam->currentIndex(), -1) << "the rebuilt list chooses nothing";
                return Answer{Button::Ok, {}};
            }
            return platform::presenter::defaultAnswer(prompt);
        });
        (main->*c.item)->trigger();
        dialog.reset();
        EXPECT_EQ(dialogsShown(c.dialog), 1);
        EXPECT_EQ(main->cmbCam->currentIndex(), 0);
        EXPECT_EQ(main->cmbCam->currentText(), "Gate");
        EXPECT_FALSE(session().CamComboGuard);
        EXPECT_TRUE(session().Connected);
        kdtest::pumpEvents(0ms);
        EXPECT_EQ(requestsBesideThePicture(), "") << "nothing is sent to the camera";
        EXPECT_TRUE(messages().empty());
        TearDown();
        SetUp();
    }
}

// The stored password checked as a menu opens: refused in JPEG mode nothing
// follows; refused in MPEG-4 mode message 207, once the menu has closed, and
// a fresh connect of the chosen camera.
TEST_F(MainMenus, ARefusedPasswordAsAMenuOpensReconnectsOnlyAnMpegCamera)
{
    struct Case {
        const char* what;
        bool mpeg;
        QMenu* frm_Main_ControlBig::*menu;  // nullptr: the Display item
        bool reconnects;
        const char* asked;
    } const cases[] = {
        {"JPEG, File", false, &frm_Main_ControlBig::Mn_Main_File, false, ""},
        {"JPEG, Setting", false, &frm_Main_ControlBig::Mn_Main_Set, false, ""},
        {"JPEG, Display: the dialog opens all the same", false, nullptr, false, "frmSet_FrameSize_MpegCam"},
        {"MPEG-4, File", true, &frm_Main_ControlBig::Mn_Main_File, true, ""},
        {"MPEG-4, Setting", true, &frm_Main_ControlBig::Mn_Main_Set, true, ""},
        {"MPEG-4, Display: no dialog", true, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.mpeg ? 11 : 3, 110, c.mpeg);
        sim->refuseCommand(camsim::code::kCheckPasswd);
        bool menuOpenAtMessage = false;
        platform::presenter::ScopedScript watch([&](const Prompt& prompt) {
            prompts.push_back(prompt);
            if (c.menu)
                menuOpenAtMessage = menuOpenAtMessage || (main->*c.menu)->isVisible();
            return platform::presenter::defaultAnswer(prompt);
        });
        // The camera control may identify the camera as it opens its channel
        // for the check: only identifications after the check count.
        int identified = 0;
        if (c.menu) {
            (main->*c.menu)->popup(main->mapToGlobal(QPoint(0, 0)));
            EXPECT_EQ(requests(camsim::code::kCheckPasswd), 1) << "the check runs as the menu opens";
            EXPECT_TRUE(messages().empty()) << "nothing more while the menu is being opened";
            identified = requests(camsim::code::kGetVersion);
        } else {
            main->Mn_Main_Display->trigger();
            EXPECT_EQ(requests(camsim::code::kCheckPasswd), c.reconnects ? 2 : 1) << "the connect checks again";
        }
        if (c.reconnects) {
            EXPECT_TRUE(kdtest::waitFor([&] { return requests(camsim::code::kGetVersion) > identified; }, 20s))
                << "the camera is identified afresh";
            ASSERT_FALSE(messages().empty());
            EXPECT_EQ(messages().front(), 207);
            EXPECT_FALSE(menuOpenAtMessage) << "the menu closed before the message";
        } else {
            kdtest::pumpEvents(0ms);
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(requests(camsim::code::kGetVersion), identified);
            EXPECT_TRUE(session().Connected);
            if (c.menu)
                (main->*c.menu)->hide();
        }
        EXPECT_EQ(joinedText(shownModeless), c.asked);
        TearDown();
        SetUp();
    }
}

// The camera list ends motion standby before it connects a chosen camera,
// also while the standby item is greyed (the File menu was opened during a
// playback).
TEST_F(MainMenus, ChoosingACameraDuringStandbyEndsItEvenWithTheItemGreyed)
{
    startCamera(3);
    writeCameraFile(1, "Gate");
    showMainWindow();
    app::core::SessionState& s = session();
    s.StandbyIndex = 1;
    main->Mn_Standby->setChecked(true);
    s.PlaybackBusy = true;
    openFileMenu();
    ASSERT_FALSE(main->Mn_Standby->isEnabled());
    s.PlaybackBusy = false;
    answers.push_back(Answer{Button::Ok, {}});  // 115: end standby?
    choose(0);
    EXPECT_EQ(messages(), std::vector<int>{115});
    EXPECT_EQ(s.StandbyIndex, -1);
    EXPECT_FALSE(main->Mn_Standby->isChecked());
    EXPECT_TRUE(s.Connected);
}

// A modal form that is a plain window, not a dialog: the item waits until
// the operator closes it, and the form is unloaded afterwards.
TEST_F(MainMenus, AModalFormThatIsNoDialogHoldsTheItemUntilItCloses)
{
    struct Window : QWidget {
        std::vector<std::string>& seen;
        explicit Window(std::vector<std::string>& log) : seen(log) { setObjectName(QStringLiteral("frmFile_Info")); }
        void showEvent(QShowEvent*) override
        {
            seen.push_back(isModal() ? "shown modal" : "shown");
            // The operator closes it as soon as it is up.
            QTimer::singleShot(0, this, [this] { close(); });
        }
        void hideEvent(QHideEvent*) override { seen.push_back("closed"); }
    };
    std::vector<std::string> seen;
    app::core::forms::setLoader(QStringLiteral("frmFile_Info"), [&] { return new Window(seen); });
    writeCameraFile(1, "Gate");
    showMainWindow();
    main->Mn_FileInfo->trigger();
    seen.push_back("item done");
    EXPECT_EQ(joinedText(seen), "shown modal closed item done");
    EXPECT_EQ(app::core::forms::loaded("frmFile_Info"), nullptr);
}

TEST_F(MainMenus, StandbyOffWithdrawsTheRegistrationAndEmptiesStatusAndFile)
{
    // A standby camera the program is registered with; no session runs.
    startCamera(3);
    showMainWindow();
    app::core::HostedControl* lumo = app::core::Lumo1();
    ASSERT_NE(lumo, nullptr);
    lumo->put("RemoteIPAddress", std::string("127.0.0.1"));
    ASSERT_EQ(app::core::CallLumo1("AlarmRegister", {}), 0);
    ASSERT_EQ(sim->state().alarmTargets.size(), 1u);
    app::core::SessionState& s = session();
    s.StandbyIndex = 1;
    s.BrowserOpen = true;
    s.CameraFilePath = QString::fromStdString((home / "lumo1.dat").string());
    s.ConnectedCameraFile = s.CameraFilePath;
    main->Mn_Standby->setChecked(true);
    main->lblCamStatus->setText(QStringLiteral("standby"));
    sim->clearLog();

    main->Mn_Standby->trigger();
    EXPECT_FALSE(main->Mn_Standby->isChecked());
    EXPECT_EQ(requests(camsim::code::kAlarmDeregister), 1);
    EXPECT_EQ(sim->state().alarmTargets.size(), 0u);
    EXPECT_TRUE(main->lblCamStatus->text().isEmpty());
    EXPECT_EQ(s.StandbyIndex, -1);
    EXPECT_TRUE(s.CameraFilePath.isEmpty());
    EXPECT_TRUE(s.ConnectedCameraFile.isEmpty());
    EXPECT_FALSE(s.BrowserOpen);
    EXPECT_EQ(formsAskedFor(), "") << "no standby list when turning it off";

    // Without a standby camera the camera is not asked.
    main->Mn_Standby->setChecked(true);
    sim->clearLog();
    main->Mn_Standby_Click();
    EXPECT_FALSE(main->Mn_Standby->isChecked());
    kdtest::pumpEvents(0ms);
    EXPECT_EQ(requestsBesideThePicture(), "");
}

}  // namespace
}  // namespace apptest
