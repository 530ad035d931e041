// The motion-standby camera list against a simulated camera: the standby
// road (identification, password, alarm registration) and the camera-card
// road, each outcome told by the messages, the list left open or closed,
// standby armed or not, the camera's list of alarm receivers and the type
// written into the camera file.

#include "app/core/camera_file.h"
#include "app/core/camera_passwords.h"
#include "app/camerafiles/frmFile_MotionStandby.h"
#include "session_fixture.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace apptest {
namespace {

using app::core::session;
using app::core::frmFile_MotionStandby;

// Runs the list's OK and Cancel handlers inside a live main window and checks the session, the
// simulated camera and the camera file afterwards. Each table row is a full cycle: openList resets
// the shared session fields and starts a fresh camera, the row's script alters that camera, OK
// runs, and the expectations read the result. showMainWindow has to come before openList, which
// works on main's menu and status label. The rows share one camera file, so what a row writes
// there is still present in the next unless it is reset.
class StandbyList : public SessionTest {
public:
    using SessionTest::typed;
    // Public because the row scripts reach it through a StandbyList reference, which C++ refuses
    // for a protected member when the code sits in the class TEST_F derives.
    fs::path cameraFile;

protected:

    // A fresh camera of `type` and the list opened on the road `browser`
    // chooses, its first camera selected.
    frmFile_MotionStandby* openList(int type, bool browser)
    {
        // Both forms go, and the events are pumped, before the new camera starts, so that no
        // window of the previous row is still working while the session fields below are reset.
        app::core::forms::unload("frmCamW_P8");
        app::core::forms::unload(app::core::kMotionStandbyForm);
        kdtest::pumpEvents(0ms);
        startCamera(type);
        app::core::SessionState& s = session();
        s.BrowserOpen = browser;
        s.StandbyIndex = -1;
        s.LocalRecMode = false;
        s.CameraType = 0;
        // One row ends with "secret" stored for the shared camera file, and the next expects a
        // prompt for that same word, so nothing may be carried over.
        s.PasswordsByFile.clear();
        s.PasswordRetry = false;
        main->Mn_Standby->setChecked(!browser);
        main->lblCamStatus->clear();
        auto* list = app::core::forms::get<frmFile_MotionStandby>(app::core::kMotionStandbyForm);
        list->lvTalmyre->setCurrentRow(0);
        // Cleared last, so that messages and dialogsShown count what OK brings up and not what the
        // opening did.
        prompts.clear();
        return list;
    }

    QString typeInFile() const
    {
        return app::core::camera_file::readValue(cameraFile, app::core::camera_file::kCameraSection, "TYPE");
    }
};

TEST_F(StandbyList, ListsTheCamerasOfTheIndexWithTheirKindsIcon)
{
    const struct {
        const char* field;
        int icon;
    } icons[] = {{"01", 1}, {"00", 2}, {"02", 2}, {"-1", 2}, {"03", 3}, {"13", 4},
                 {"20", 5}, {"11", 7}, {"99", 6}, {"05", 6}, {"", 2}};
    // 99 and 05 both give icon 6, while -1 and an empty field are drawn like type 00, with icon 2.
    for (const auto& c : icons)
        EXPECT_EQ(app::core::standbyIconNumber(QLatin1String(c.field)), c.icon) << c.field;

    writeCameraFile(1, "Gate");
    app::core::camera_file::writeValue(writeCameraFile(2, "Yard"), app::core::camera_file::kCameraSection, "TYPE",
                                       QStringLiteral("20"));
    showMainWindow();
    auto* list = app::core::forms::get<frmFile_MotionStandby>(app::core::kMotionStandbyForm);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(session().StandbyListOpen);
    ASSERT_EQ(list->lvTalmyre->count(), 2);
    EXPECT_EQ(list->lvTalmyre->item(1)->text(), "Yard");
    EXPECT_EQ(list->lvTalmyre->item(1)->data(Qt::UserRole).toInt(), 5);
    EXPECT_FALSE(list->cmdOk->isEnabled()) << "a click in the list enables OK";
    // CameraFiles counts from 0, so camera file number 2 stands at index 1.
    EXPECT_EQ(session().CameraFiles[1], "lumo2.dat");

    // Cancel disarms and clears both paths.
    session().StandbyIndex = 2;
    session().CameraFilePath = "x";
    session().ConnectedCameraFile = "x";
    main->Mn_Standby->setChecked(true);
    // The index, both paths and the menu were given values that differ from the expected ones; on
    // an untouched session the checks below could pass with Cancel doing nothing.
    list->cmdCancel_Click();
    kdtest::pumpEvents(0ms);
    EXPECT_EQ(session().StandbyIndex, -1);
    EXPECT_TRUE(session().CameraFilePath.isEmpty());
    EXPECT_TRUE(session().ConnectedCameraFile.isEmpty());
    EXPECT_FALSE(main->Mn_Standby->isChecked());
    EXPECT_FALSE(session().StandbyListOpen);
    EXPECT_EQ(app::core::forms::loaded(app::core::kMotionStandbyForm), nullptr);
}

TEST_F(StandbyList, EachRoadsOutcomeAgainstTheCamera)
{
    cameraFile = writeCameraFile(1, "Gate");
    showMainWindow();
    struct Case {
        const char* what;
        int type;
        bool browser;
        std::function<void(StandbyList&)> script;
        std::deque<QString> typed;
        std::vector<int> messages;
        int passwordDialogs;
        bool closed;        // the list unloaded
        bool armed;         // standby (or the card listing) prepared
        // The unanswered registration expects 1 although standby is not armed: the camera carries
        // out the command and just its reply is lost. A refused or failed registration leaves 0.
        std::size_t receivers;
        const char* type_;  // [camera] TYPE afterwards
    } const cases[] = {
        {"standby: no password needed", 20, false, {}, {}, {401}, 0, true, true, 1, "20"},
        {"standby: type 11", 11, false, {}, {}, {401}, 0, true, true, 1, "11"},
        {"standby: the stored password is wrong, the typed one is taken", 20, false,
         [](StandbyList& t) {
             t.sim->setPassword(camsim::kAdministratorLevel, "secret");
             // The connected file is set first because storePassword is given a password but no
             // file. The wrong word is then tried without a dialog, "nope" brings message 206 and
             // "secret" message 401, which makes two dialogs.
             session().ConnectedCameraFile = app::core::pathText(t.cameraFile);
             app::core::storePassword("wrong   ");
         },
         {"nope", "secret"}, {206, 401}, 2, true, true, 1, "20"},
        {"standby: the prompt given up ends it silently", 20, false,
         [](StandbyList& t) { t.sim->setPassword(camsim::kAdministratorLevel, "secret"); }, {}, {}, 1, false, false,
         0, "20"},
        {"standby: registration refused, the prompt comes back and is given up", 20, false,
         [](StandbyList& t) { t.sim->refuseCommand(camsim::code::kAlarmRegister); }, {}, {}, 1, false, false, 0,
         "20"},
        {"standby: registration unanswered (1)", 20, false,
         [](StandbyList& t) { t.sim->dropReplies(camsim::kAlways, camsim::code::kAlarmRegister); }, {}, {316}, 0,
         false, false, 1, "20"},
        {"standby: the camera reports an error (3)", 20, false,
         [](StandbyList& t) { answerRegistrationWith(*t.sim, 2); }, {}, {305}, 0, false, false, 0, "20"},
        {"standby: another failure (6)", 20, false, [](StandbyList& t) { answerRegistrationWith(*t.sim, 3); }, {},
         {316}, 0, false, false, 0, "20"},
        {"standby: type 3 cannot watch", 3, false, {}, {}, {313}, 0, false, false, 0, "03"},
        {"standby: a silent camera", 20, false, [](StandbyList& t) { t.sim->dropReplies(camsim::kAlways); }, {},
         {216}, 0, false, false, 0, ""},
        {"card: type 20", 20, true, {}, {}, {}, 0, true, true, 0, "20"},
        {"card: type 3", 3, true, {}, {}, {313}, 0, false, false, 0, "03"},
        {"card: a silent camera", 20, true, [](StandbyList& t) { t.sim->dropReplies(camsim::kAlways); }, {}, {216},
         0, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blanked for each row, so a TYPE found afterwards was written by this row; the silent
        // cameras expect it to stay empty.
        app::core::camera_file::writeValue(cameraFile, app::core::camera_file::kCameraSection, "TYPE", QString());
        frmFile_MotionStandby* list = openList(c.type, c.browser);
        ASSERT_NE(list, nullptr);
        // Scripts run after openList because it starts the camera they act on.
        if (c.script)
            c.script(*this);
        typed = c.typed;
        // The handler is called directly, so whether the button is enabled plays no part here.
        list->cmdOk_Click();
        kdtest::pumpEvents(0ms);
        const app::core::SessionState& s = session();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(dialogsShown("frmWork_Password_Cport"), c.passwordDialogs);
        EXPECT_EQ(app::core::forms::loaded(app::core::kMotionStandbyForm) == nullptr, c.closed);
        EXPECT_EQ(typeInFile(), c.type_);
        EXPECT_EQ(sim->state().alarmTargets.size(), c.receivers);
        EXPECT_FALSE(s.Connected) << "no road connects";
        // On the card road LocalRecMode takes the place of the standby index as the sign of
        // success. RecCameraIndex is expected to be 1 even in the rows that fail.
        if (c.browser) {
            EXPECT_EQ(s.LocalRecMode, c.armed);
            EXPECT_EQ(s.RecCameraIndex, 1);
            continue;
        }
        EXPECT_EQ(s.StandbyIndex, c.armed ? 1 : -1);
        // In these rows closed and armed agree, so the menu is expected to stay checked
        // throughout: success keeps it, and a failure leaves the list open with the check openList
        // set.
        EXPECT_EQ(main->Mn_Standby->isChecked(), c.armed || !c.closed);
        EXPECT_EQ(main->lblCamStatus->text(), c.armed ? uiText("PLAYSTATUS_A", "4") : QString());
        if (c.armed) {
            EXPECT_EQ(s.ConnectedCameraFile, app::core::pathText(cameraFile));
            // The accepted password is kept by the camera's file.
            if (c.passwordDialogs > 0) {
                EXPECT_EQ(app::core::storedPassword().trimmed(), "secret");
            }
        }
    }
}

}  // namespace
}  // namespace apptest
