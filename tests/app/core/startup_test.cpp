// Program start-up in process: the order of its steps, the state it leaves,
// the files it writes and deletes, the registered external controllers it
// counts, the time stamp it hands to the real camera control, and the
// refusal of a second instance.

#include "app/workforms/workforms.h"
#include "app/core/external_controllers.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app/core/hosted_control.h"
#include "app/core/instance_lock.h"
#include "app/core/start_up.h"
#include "app_core_fixture.h"

#include <QLabel>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace apptest {
namespace {

using app::core::HostedControl;
using app::core::InstanceLock;
using app::core::session;
using app::core::StartupResult;
using platform::automation::Variant;

// Reads an expected text straight from the delivered file, not through the program's own lookup. A
// missing entry comes back as an empty string, so tests that compare against it also check that
// the text is not empty; otherwise two missing texts would pass as equal.
QString deliveredText(const char* section, const char* key)
{
    return QString::fromStdString(iniValue(deliveredUiTextFile(), section, key).value_or(""));
}

class Startup : public AppCoreTest {
protected:
    // The stub window loaders append here as they run, so the vector shows which windows were
    // created and in what order. It stays empty when a start is refused.
    std::vector<std::string> events;
    // Passed to Main by the tests and still held after a successful start, which is why TearDown
    // releases it.
    InstanceLock lock;

    void SetUp() override
    {
        AppCoreTest::SetUp();
        app::workforms::registerWorkForms();
        namespace forms = app::core::forms;
        // The stub notes whether the splash is visible at the moment the camera window is created,
        // because that cannot be found out after Main has returned. The lambda captures the
        // fixture, so it must not run once the test object is gone.
        forms::setLoader("frmCamW_P8", [this] {
            events.push_back(splashShown() ? "camera window (splash shown)" : "camera window");
            auto* window = new QWidget;
            window->setObjectName("frmCamW_P8");
            new HostedControl(window, "Lumo1", app::core::kCameraControlProgId, app::core::kCameraControlLibrary);
            return window;
        });
        // Stands in for the main window with just the status label that the start-up touches. The
        // label begins with a non-empty text, so a test can tell a label that was cleared from one
        // that was never written.
        forms::setLoader("frm_Main_ControlBig", [this] {
            events.push_back("main window");
            auto* window = new QWidget;
            window->setObjectName("frm_Main_ControlBig");
            auto* status = new QLabel("left over", window);
            status->setObjectName("lblCamStatus");
            // A camera named on the command line connects while this window
            // loads; its password lands in the table.
            session().CameraPasswords[1] = "secret12";
            return window;
        });
    }

    void TearDown() override
    {
        lock.release();
        AppCoreTest::TearDown();
    }

    // A splash that is not loaded gives a null pointer and counts as not shown.
    static bool splashShown()
    {
        QWidget* splash = app::core::forms::loaded("frmWork_OpeningSplash");
        return splash && splash->isVisible();
    }

    void writeMachineRegistry(const std::string& content)
    {
        kdtest::writeFile(dir / "machine-registry.ini", content);
    }

    // The control fills the eleven slots in place: slot 0 is the on/off flag and slots 1 to 10 are
    // the numbers. Without a control the expectation fails, but eleven default values still come
    // back, so the caller does not dereference null.
    std::vector<Variant> timeStampOfLumo1()
    {
        std::vector<Variant> values(11);
        HostedControl* lumo = app::core::Lumo1();
        EXPECT_NE(lumo, nullptr);
        if (lumo)
            EXPECT_EQ(lumo->call("GetTimeStamp", values), 0);
        return values;
    }
};

TEST_F(Startup, AnEmptyProgramFolderStartsWithDefaultsInTheDocumentedOrder)
{
    ASSERT_EQ(app::core::Main({}, lock), StartupResult::Started);
    const app::core::SessionState& s = session();

    // The first entry proves that the splash was already visible when the camera window loaded;
    // the second proves that the main window came after it.
    EXPECT_EQ(events, (std::vector<std::string>{"camera window (splash shown)", "main window"}));
    QWidget* main = app::core::forms::loaded("frm_Main_ControlBig");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isVisible());  // shown by the splash when it ends
    // The loader wrote "left over" here. With no camera connected, the start has to blank it.
    EXPECT_EQ(main->findChild<QLabel*>("lblCamStatus")->text(), QString());

    EXPECT_EQ(s.AppPath, home);
    // The start also makes the program folder the working directory of the process, so relative
    // paths resolve there afterwards.
    EXPECT_EQ(fs::current_path(), home);
    EXPECT_EQ(s.SettingsIni, home / "Lumo.ini");
    EXPECT_EQ(s.DefaultRecFolder, QString::fromStdString(home.string()));
    EXPECT_EQ(s.CamListIndex, -1);
    EXPECT_EQ(s.StandbyIndex, -1);
    EXPECT_EQ(s.CurrentCamera, 0);
    EXPECT_EQ(s.ExtCtrlCount, 0);
    EXPECT_TRUE(s.CommandLine.isEmpty());
    // Nothing in the empty program folder supplies this text, so it has to match the delivered
    // one. The next check rules out that both are merely empty.
    EXPECT_EQ(s.DegreeUnit, deliveredText("UNIT_A", "1"));
    EXPECT_FALSE(s.DegreeUnit.isEmpty());
    // An unused entry is eight blanks, not an empty string. Entry 1 was set to "secret12" while
    // the main window loaded, so this holds only if the passwords are blanked after that load.
    for (const QString& password : s.CameraPasswords)
        ASSERT_EQ(password, QString(8, QLatin1Char(' ')));

    const fs::path ini = home / "Lumo.ini";
    // There was no settings file before the start, so finding these keys shows that the defaults
    // are written to disk and not just kept in memory.
    for (const char* key : {"TimeStampType", "RedText", "GreenText", "BlueText", "RedBack", "GreenBack", "BlueBack",
                            "TimeStampStyle", "BackMode_Flg", "TimeStampLeftPos", "TimeStampTopPos"})
        EXPECT_TRUE(iniValue(ini, "TimeStamp", key)) << key;
    EXPECT_EQ(iniValue(ini, "TimeStamp", "TimeStampType"), "False");
    for (const char* key : {"LatticeR", "LatticeG", "LatticeB", "SettingR", "SettingG", "SettingB", "DetectR",
                            "DetectG", "DetectB"})
        EXPECT_TRUE(iniValue(ini, "MotionDetection", key)) << key;
    const std::string content = kdtest::readFile(ini);
    // These sections must not appear in a fresh settings file after a plain start.
    for (const char* absent : {"[timeout]", "[Step]", "[Local]", "[Alarm]"})
        EXPECT_EQ(content.find(absent), std::string::npos) << absent;

    // The instance lock is kept in the runtime folder, private.
    struct stat st {};
    // The name of the lock file is computed from the program folder, so the test asks for it with
    // the same folder that Main used.
    ASSERT_EQ(::stat((runtime / app::core::instanceLockName(home)).c_str(), &st), 0);
    // The mask keeps only the permission bits; 0600 means that the owner may read and write and
    // nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Startup, TheTimeStampReadFromTheSettingsReachesTheCameraControl)
{
    // The upper-case file name differs from the default "Lumo.ini", and each number is different,
    // so two swapped fields would show up.
    kdtest::writeFile(home / "LUMO.INI",
                      "[TimeStamp]\r\nTimeStampType=true\r\nRedText=10\r\nGreenText=20\r\nBlueText=30\r\n"
                      "RedBack=40\r\nGreenBack=50\r\nBlueBack=60\r\nTimeStampStyle=3\r\nBackMode_Flg=1\r\n"
                      "TimeStampLeftPos=7\r\nTimeStampTopPos=9\r\n");
    ASSERT_EQ(app::core::Main({}, lock), StartupResult::Started);

    // The existing spelling of the settings file is the one used.
    EXPECT_EQ(session().SettingsIni, home / "LUMO.INI");
    EXPECT_FALSE(fs::exists(home / "Lumo.ini"));
    // The file held "true"; the capital letter shows that the start writes the value back in its
    // own spelling.
    EXPECT_EQ(iniValue(home / "LUMO.INI", "TimeStamp", "TimeStampType"), "True");

    const std::vector<Variant> values = timeStampOfLumo1();
    ASSERT_EQ(values.size(), 11u);
    EXPECT_EQ(values[0].type(), platform::automation::VarType::Bool);
    EXPECT_TRUE(values[0].asBool());
    // Same order as the keys in the file, without the flag. The flag takes slot 0, so slot i
    // belongs to expected[i - 1]: slot 4 is RedBack with 40, and slot 7 is TimeStampStyle with 3.
    const std::int16_t expected[] = {10, 20, 30, 40, 50, 60, 3, 1, 7, 9};
    for (std::size_t i = 1; i < values.size(); ++i) {
        // The type is asserted first because the next line reads the slot as a 16-bit integer.
        ASSERT_EQ(values[i].type(), platform::automation::VarType::I2) << i;
        EXPECT_EQ(values[i].asI2(), expected[i - 1]) << i;
    }
}

// Clearing the label depends on the connection: text set by a camera that connected during the
// load must survive, while "left over" without a connection must go.
TEST_F(Startup, TheStatusOfACameraConnectedWhileTheMainWindowLoadsStays)
{
    struct Case {
        const char* what;
        bool connects;
        QString expected;
    };
    const Case cases[] = {
        {"the command-line camera connected", true, QStringLiteral("Connected")},
        {"nothing connected", false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Windows and session state from SetUp or the previous round would hide the effect of this
        // round, so both are reset before the loader is replaced.
        app::core::forms::unloadAll();
        session() = app::core::SessionState{};
        // Replaces only the main window's loader; the camera window's loader from SetUp stays. The
        // lambda refers to an element of cases, so it must not run after this test has ended.
        app::core::forms::setLoader("frm_Main_ControlBig", [&c] {
            auto* window = new QWidget;
            window->setObjectName("frm_Main_ControlBig");
            auto* status = new QLabel("left over", window);
            status->setObjectName("lblCamStatus");
            if (c.connects) {
                session().Connected = true;
                status->setText(QStringLiteral("Connected"));
            }
            return window;
        });
        ASSERT_EQ(app::core::Main(QStringLiteral("lumo1.dat"), lock), StartupResult::Started);
        QWidget* main = app::core::forms::loaded("frm_Main_ControlBig");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->findChild<QLabel*>("lblCamStatus")->text(), c.expected);
        // Each round has to begin with a lock that is not held.
        lock.release();
    }
}

TEST_F(Startup, TheStaleCameraIndexGoesAndTheCommandLineIsKeptUnchanged)
{
    kdtest::writeFile(home / "INF.$$$", "[filename]\n1=old,lumo1.dat,03,\n");
    // Has the same extension as the index but is not the index, so it shows that the clean-up goes
    // by the full name and not by "*.$$$".
    kdtest::writeFile(home / "snap1.$$$", "snapshot");
    // The blanks in the path would reveal any splitting of the command line at spaces.
    const QString commandLine = QStringLiteral("/home/op/my cameras/lumo 3.dat");
    ASSERT_EQ(app::core::Main(commandLine, lock), StartupResult::Started);
    EXPECT_FALSE(fs::exists(home / "INF.$$$"));
    EXPECT_TRUE(fs::exists(home / "snap1.$$$"));
    EXPECT_EQ(session().CommandLine, commandLine);
    // The password stored while the command-line camera connected is gone.
    EXPECT_EQ(session().CameraPasswords[1], QString(8, QLatin1Char(' ')));
}

TEST_F(Startup, CountsTheExternalControllersRegisteredMachineWide)
{
    const std::string key = app::core::kExternalControlKey;
    struct Case {
        // An empty registry text means that the store file itself is absent, which is a different
        // case from a store without the key.
        const char* name;
        std::string registry;
        int expected;
    };
    const Case cases[] = {
        {"three controllers",
         "[" + key + "\\Alpha]\nexe=s:/opt/alpha\n[" + key + "\\Beta]\nexe=s:/opt/beta\n[" + key +
             "\\Gamma]\nexe=s:/opt/gamma\n",
         3},
        {"the key without subkeys", "[" + key + "]\nnote=s:empty\n", 0},
        {"no key", "[Software\\Other]\nx=n:1\n", 0},
        {"no store", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.registry.empty())
            fs::remove(dir / "machine-registry.ini");
        else
            writeMachineRegistry(c.registry);
        // The list starts with one entry, so the test can tell "replaced" from "appended to" and
        // "left alone" from "cleared". Three controllers replace it; a count of zero leaves it as
        // it was.
        QStringList names{QStringLiteral("kept")};
        const std::int32_t count =
            app::core::RegEnumSubKeys(platform::RegistryHive::LocalMachine, app::core::kExternalControlKey, names);
        EXPECT_EQ(count, c.expected);
        if (c.expected == 3)
            EXPECT_EQ(names, (QStringList{"Alpha", "Beta", "Gamma"}));
        else
            EXPECT_EQ(names, QStringList{QStringLiteral("kept")});  // left untouched
    }

    // The last case removed the store, so it is written again before the full start counts the
    // controllers.
    writeMachineRegistry(cases[0].registry);
    ASSERT_EQ(app::core::Main({}, lock), StartupResult::Started);
    EXPECT_EQ(session().ExtCtrlCount, 3);
}

TEST_F(Startup, ASecondInstanceIsRefusedWithMessage324BeforeDoingAnything)
{
    kdtest::writeFile(home / "inf.$$$", "[filename]\n");
    InstanceLock first;
    // Takes the lock in the same folder that Main will use. Both holders live in this one process,
    // so the refusal has to work between two lock objects and not only between processes.
    ASSERT_EQ(first.acquire(home), InstanceLock::Outcome::Acquired);

    EXPECT_EQ(app::core::Main({}, lock), StartupResult::Refused);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, deliveredText("MSG_CRITICAL", "324"));
    EXPECT_FALSE(prompts[0].text.isEmpty());
    EXPECT_EQ(prompts[0].caption, deliveredText("TITLE_BROWSER", "1"));
    EXPECT_EQ(prompts[0].icon, platform::presenter::Icon::Critical);
    EXPECT_EQ(prompts[0].buttons, std::vector<Button>{Button::Ok});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(app::core::forms::loaded("frmWork_OpeningSplash"), nullptr);
    EXPECT_FALSE(fs::exists(home / "Lumo.ini"));
    // The stale index would be deleted by a successful start; that it is still there shows the
    // refusal comes before the clean-up.
    EXPECT_TRUE(fs::exists(home / "inf.$$$"));

    // Once the first instance has gone, a start goes through.
    first.release();
    // Drops the refusal message so that the last check sees only what the second start shows. The
    // same lock object is used again after its refusal.
    prompts.clear();
    EXPECT_EQ(app::core::Main({}, lock), StartupResult::Started);
    EXPECT_TRUE(prompts.empty());
}

TEST(InstanceLock, OneHolderPerProgramFolderAndAnUnusableLockFolderIsNoRefusal)
{
    kdtest::TempDir locks, dir, other;
    // Declared after the folders and therefore destroyed before them.
    InstanceLock a, b;
    EXPECT_EQ(a.acquire(dir.path(), locks.path()), InstanceLock::Outcome::Acquired);
    EXPECT_EQ(b.acquire(dir.path(), locks.path()), InstanceLock::Outcome::HeldElsewhere);
    // Another spelling of the same folder is the same lock.
    EXPECT_EQ(b.acquire(dir.path() / "." / "", locks.path()), InstanceLock::Outcome::HeldElsewhere);
    // The link lies in another folder but leads to the first one, so the lock must follow the
    // resolved folder and not the text of the path.
    fs::create_directory_symlink(dir.path(), other.path() / "link");
    EXPECT_EQ(b.acquire(other.path() / "link", locks.path()), InstanceLock::Outcome::HeldElsewhere);
    a.release();
    EXPECT_EQ(b.acquire(dir.path(), locks.path()), InstanceLock::Outcome::Acquired);

    // A lock of another program folder is another lock; a program folder
    // that does not exist (or cannot be written) still has one.
    EXPECT_EQ(a.acquire(other.path(), locks.path()), InstanceLock::Outcome::Acquired);
    InstanceLock c, d;
    EXPECT_EQ(c.acquire(dir.path() / "missing", locks.path()), InstanceLock::Outcome::Acquired);
    EXPECT_EQ(d.acquire(dir.path() / "missing", locks.path()), InstanceLock::Outcome::HeldElsewhere);
    // A missing lock folder gives an outcome of its own, so a caller can tell "cannot lock" from
    // "already running". It does so even though b holds the lock for this program folder in the
    // other lock folder.
    EXPECT_EQ(d.acquire(dir.path(), locks.path() / "missing"), InstanceLock::Outcome::Unavailable);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing is made in the program folder";
}

TEST(InstanceLock, TheLockFolderIsTheUsersPrivateRuntimeFolderElseAPrivateTempFolder)
{
    kdtest::TempDir dir;
    const fs::path runtime = dir / "run";
    fs::create_directory(runtime);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because later setenv and unsetenv calls may invalidate the pointer that
    // getenv returned.
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    // The user id in the name gives each user a separate folder inside the shared temp folder.
    const fs::path fallback = fs::temp_directory_path() / ("kd-m5u-" + std::to_string(::geteuid()));
    struct Case {
        const char* what;
        // "RUN" is a marker that the loop replaces with the absolute path of the test's folder;
        // other text goes into the environment as it stands, so "run" remains a relative path.
        const char* runtimeValue;  // nullptr: unset
        fs::perms mode;
        bool usesRuntime;
    } const cases[] = {
        {"a private runtime folder", "RUN", fs::perms::owner_all, true},
        {"a runtime folder others may enter", "RUN", fs::perms::owner_all | fs::perms::group_exec, false},
        {"a relative runtime folder", "run", fs::perms::owner_all, false},
        {"no runtime folder", nullptr, fs::perms::owner_all, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second case yields mode 0710. That single group bit is enough for the folder to be
        // passed over in favour of the fallback.
        fs::permissions(runtime, c.mode);
        if (!c.runtimeValue)
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", std::string(c.runtimeValue) == "RUN" ? runtime.c_str() : c.runtimeValue, 1);
        const std::optional<fs::path> folder = app::core::instanceLockFolder();
        ASSERT_TRUE(folder);
        EXPECT_EQ(*folder, c.usesRuntime ? runtime : fallback);
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link would be judged by its own mode and
        // not by its target's.
        ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077, 0u);
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // case's value. A variable that was unset before is unset again, not left empty.
    if (before)
        ::setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace apptest
