// Creation and destruction of the camera control, its messages, and the
// module's self-registration.

#include "lumo_ctrl_fixture.h"
#include "platform/automation/registration.h"
#include "platform/registry/registry.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <thread>

namespace lumotest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Two controls live side by side, since sharing a tag, a file or a lock would only show with more
// than one instance.
TEST_F(LumoCtrlTest, InstancesHaveTheirOwnTagsLocksAndTemporaryFiles)
{
    lumo::CLumoCtrl& first = makeControl();
    lumo::CLumoCtrl& second = makeControl();

    for (lumo::CLumoCtrl* c : {&first, &second}) {
        // rfind with start position 0 can match only at the beginning, so this tests for the
        // prefix "KDM".
        EXPECT_EQ(c->instanceTag().rfind("KDM", 0), 0u) << c->instanceTag();
        ASSERT_FALSE(c->tempFilePath().empty());
        // The tag names the temporary file and also forms the middle part of both lock names, so
        // different tags keep all three apart.
        EXPECT_EQ(c->tempFilePath().filename().string(), c->instanceTag());
        EXPECT_EQ(c->tempFilePath().parent_path(), platform::paths::privateTempFolder());
        EXPECT_TRUE(fs::is_regular_file(c->tempFilePath()));
        EXPECT_EQ(fs::file_size(c->tempFilePath()), 0u);
        EXPECT_EQ(c->camera()->lockName(), "Packet/" + c->instanceTag() + "/LockPackSemaphore");
        EXPECT_EQ(c->camera()->pictureLockName(), "Packet/" + c->instanceTag() + "/LockJPEGSemaphore");
    }
    EXPECT_NE(first.instanceTag(), second.instanceTag());

    // The picture locks are separate semaphores of count 1.
    EXPECT_TRUE(first.camera()->LockPictureSemaphore(1));
    // Argument 1 took the only unit, which leaves 0 here, while the other control's lock still has
    // its 1.
    EXPECT_EQ(first.camera()->pictureLockCount(), 0);
    EXPECT_EQ(second.camera()->pictureLockCount(), 1);
    // Argument 2 gives the unit back. A second release would raise the count above its maximum of
    // 1 and must be refused.
    EXPECT_TRUE(first.camera()->LockPictureSemaphore(2));
    EXPECT_FALSE(first.camera()->LockPictureSemaphore(2)) << "released past its maximum";

    // The path is copied first, because the control can no longer be asked once it is destroyed.
    const fs::path firstFile = first.tempFilePath();
    destroy(first);
    EXPECT_FALSE(fs::exists(firstFile));
    EXPECT_TRUE(fs::exists(second.tempFilePath()));
}

// A new control is already on its camera object's client list, under the id of its message target.
// The list refuses a duplicate and the id 0, and a second removal reports false.
TEST_F(LumoCtrlTest, TheControlIsAClientOfItsCameraObject)
{
    lumo::CLumoCtrl& control = makeControl();
    const platform::TargetId id = control.messageTarget().id();
    EXPECT_EQ(control.camera()->clients(), std::vector<platform::TargetId>{id});
    EXPECT_FALSE(control.camera()->AddClient(id)) << "a client is listed once";
    EXPECT_FALSE(control.camera()->AddClient(0));
    EXPECT_TRUE(control.camera()->RemoveClient(id));
    EXPECT_FALSE(control.camera()->RemoveClient(id));
    // Puts the control back on the list, so that it is torn down in the same state as it was
    // created.
    EXPECT_TRUE(control.camera()->AddClient(id));
}

TEST_F(LumoCtrlTest, TheWidgetIsNamedLumoAndStartsAtTheLocalDisplaySize)
{
    lumo::CLumoCtrl& control = makeControl();
    ASSERT_NE(control.widget(), nullptr);
    EXPECT_EQ(control.widget()->objectName(), "Lumo");
    EXPECT_EQ(control.widget()->sizeHint(), QSize(320, 240));
    EXPECT_EQ(control.fileDisplayImage().size(), QSize(320, 240));
    EXPECT_EQ(control.fileDisplayImage().depth(), 24);
    EXPECT_FALSE(control.recordPlay().recording());
    EXPECT_FALSE(control.recordPlay().playFileOpen());
}

// The message is posted from a worker thread, and the event must still be raised on the GUI
// thread, exactly once, both as a signal and as an automation event.
TEST_F(LumoCtrlTest, RecordingStoppedMessageFiresStopRecOnTheGuiThread)
{
    lumo::CLumoCtrl& control = makeControl();
    struct Fired {
        std::int32_t errorCode;
        std::int32_t moreInfo;
        bool onGuiThread;
    };
    std::vector<Fired> fired;
    // The signal shares its name with the StopRec method.
    QObject::connect(&control, qOverload<std::int32_t, std::int32_t>(&lumo::CLumoCtrl::StopRec),
                     [&](std::int32_t code, std::int32_t more) {
                         // The connection names no context object, so Qt runs this lambda directly
                         // on the emitting thread. The thread recorded here is thus the one that
                         // really raised the event.
                         fired.push_back(
                             {code, more, QThread::currentThread() == QCoreApplication::instance()->thread()});
                     });
    std::vector<std::pair<QString, std::vector<Variant>>> events;
    QObject::connect(&control, &platform::automation::AutomationObject::eventFired,
                     [&](std::int32_t, const QString& name, const std::vector<Variant>& args) {
                         events.emplace_back(name, args);
                     });

    // The worker gets only the id, so it never touches the control itself from its own thread.
    const platform::TargetId target = control.messageTarget().id();
    std::thread poster([target] {
        // The warning notice and the other hooks fire nothing.
        platform::MessageTarget::post(target, lumo::kMsgRecordingWarning, 1, 2);
        platform::MessageTarget::post(target, lumo::kMsgRecordingStopped, 1, -7);
    });
    // Both messages are posted before the wait starts, and the warning was posted ahead of the one
    // that counts.
    poster.join();

    ASSERT_TRUE(kdtest::waitFor([&] { return !fired.empty(); }, 5s));
    // Keeps handling events a little longer, so that a second StopRec would arrive before the
    // count is checked.
    kdtest::pumpEvents(50ms);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].errorCode, 1);
    EXPECT_EQ(fired[0].moreInfo, -7);
    EXPECT_TRUE(fired[0].onGuiThread);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "StopRec");
    // Compares whole Variants, so the arguments must be 32-bit integers and not merely have the
    // values 1 and -7.
    EXPECT_EQ(events[0].second, (std::vector<Variant>{Variant(std::int32_t{1}), Variant(std::int32_t{-7})}));
}

TEST_F(LumoCtrlTest, MessageResultsFollowTheTable)
{
    lumo::CLumoCtrl& control = makeControl();
    platform::MessageTarget& target = control.messageTarget();
    // The multicast socket message is the exception with result 1; the others in this test answer
    // 0.
    EXPECT_EQ(target.send(lumo::kMsgMulticastSocket), 1);
    for (unsigned msg : {lumo::kMsgAlarmSocket, lumo::kMsgRecordingWarning, lumo::kMsgNewFrame,
                         lumo::kMsgCameraNotice})
        EXPECT_EQ(target.send(msg), 0) << msg;
}

TEST_F(LumoCtrlTest, EventTableNamesTheEventsWithTheirParameters)
{
    lumo::CLumoCtrl& control = makeControl();
    // Looks up one event by name and another by DISPID, as the table offers both. The StopRec
    // event is number 14 here, while the method of the same name has its own number in the
    // dispatch table.
    const auto* stopRec = control.eventTable().find("StopRec");
    ASSERT_NE(stopRec, nullptr);
    EXPECT_EQ(stopRec->dispid, 14);
    ASSERT_EQ(stopRec->params.size(), 2u);
    EXPECT_EQ(stopRec->params[0].type, platform::automation::VarType::I4);
    EXPECT_EQ(stopRec->params[1].type, platform::automation::VarType::I4);
    const auto* panTilt = control.eventTable().find(9);
    ASSERT_NE(panTilt, nullptr);
    EXPECT_EQ(panTilt->name, "ChangePanTilt");
    // Sixteen events of the control itself and five stock mouse events.
    EXPECT_EQ(control.eventTable().events().size(), 21u);
}

// ---- module ----

constexpr const char* kClasses = "Software\\Classes\\";

// Reads below the per-user classes key, so the tests can write keys in their short form. An
// optional result lets a missing entry fail a comparison instead of passing as empty text.
std::optional<std::string> userString(const std::string& key, const std::string& value = "")
{
    return platform::registry::readString(platform::RegistryHive::CurrentUser, std::string(kClasses) + key, value);
}

// The fixture points the user registry at a file in its temporary folder, so registering here does
// not touch the entries of the real user.
TEST_F(LumoCtrlTest, RegisterServerWritesTheEntriesAndUnregisterRemovesThem)
{
    const std::string ctrlKey = std::string("CLSID\\") + lumo::kLumoCtrlClsid;
    const std::string pageKey = std::string("CLSID\\") + lumo::kLumoPropPageClsid;
    const std::string libKey = std::string("TypeLib\\") + lumo::kLumoLibId;

    ASSERT_EQ(DllRegisterServer(), 0);
    // The path the module reports for itself is the expected value for the server entry and for
    // the look-up by ProgID below.
    const std::string module = lumo::modulePath();
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(fs::exists(module));

    EXPECT_EQ(userString(ctrlKey), "Lumo Control");
    EXPECT_EQ(userString(ctrlKey + "\\ProgID"), "LUMO.LumoCtrl.1");
    EXPECT_EQ(userString(ctrlKey + "\\InprocServer32"), module);
    EXPECT_EQ(userString(ctrlKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    // The flags are stored as decimal text: 0x20191 is written as "131473".
    EXPECT_EQ(userString(ctrlKey + "\\MiscStatus"), std::to_string(0x20191));
    EXPECT_EQ(userString(ctrlKey + "\\TypeLib"), lumo::kLumoLibId);
    EXPECT_EQ(userString("LUMO.LumoCtrl.1\\CLSID"), lumo::kLumoCtrlClsid);
    EXPECT_EQ(userString(pageKey), "Lumo Property Page");
    EXPECT_EQ(userString("LUMO.PropPage.1\\CLSID"), lumo::kLumoPropPageClsid);
    EXPECT_EQ(userString(libKey + "\\1.0"), "LUMOLib");
    EXPECT_EQ(platform::automation::lookupModule("LUMO.LumoCtrl.1"), module);

    ASSERT_EQ(DllUnregisterServer(), 0);
    // These are the top keys of each entry, so ProgID, CLSID and the version key below them must
    // be gone as well. A subkey left behind would keep its parent in place.
    for (const std::string& key : {ctrlKey, pageKey, libKey, std::string("LUMO.LumoCtrl.1"),
                                   std::string("LUMO.PropPage.1")})
        EXPECT_FALSE(platform::registry::keyExists(platform::RegistryHive::CurrentUser, kClasses + key)) << key;
    EXPECT_EQ(platform::automation::lookupModule("LUMO.LumoCtrl.1"), std::nullopt);
}

TEST_F(LumoCtrlTest, RegisterServerReportsAStoreThatCannotBeWritten)
{
    // The store's folder is a plain file: nothing can be written there.
    kdtest::writeFile(home() / "not-a-folder", "x");
    ::setenv("KDM5U_REGISTRY_USER", (home() / "not-a-folder" / "registry.ini").c_str(), 1);
    // Failure must come back as this result code. The variable is changed before the call and
    // after the fixture's own set-up, which had pointed it at a writable file; the fixture's
    // tear-down removes it again.
    EXPECT_EQ(DllRegisterServer(), static_cast<long>(0x80040200L));
}

// The table is the one makeControl() creates its controls from, so a wrong entry here would also
// break the fixture.
TEST_F(LumoCtrlTest, TheFactoryMakesBothClasses)
{
    auto& table = platform::automation::ClassFactoryTable::instance();
    const auto ctrl = table.find(lumo::kLumoCtrlClsid);
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->progId, "LUMO.LumoCtrl.1");
    // The same flags that registration writes as text; the two tests must be changed together.
    EXPECT_EQ(ctrl->miscStatus, 0x20191u);
    EXPECT_EQ(ctrl->typeName, "Lumo Control");

    // The page is created by ProgID, whereas the control's entry above was found by class id. It
    // is only a widget to the host: its dispatch table has no members.
    auto page = table.create("LUMO.PropPage.1");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->widget(), nullptr);
    EXPECT_EQ(page->widget()->windowTitle(), "General");
    EXPECT_TRUE(page->dispatchTable().members().empty());
}

}  // namespace
}  // namespace lumotest
