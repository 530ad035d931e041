// The wait-notice program ovrel on a real X server: started with "3 0"
// through the launcher, its window appears with the [WAIT_A] 3 text of the
// program folder's UI-text file as its name; ended, its process is gone and
// reaped. The launcher returns at once whether or not the window has come up.

#include "app/core/session_state.h"
#include "app/recording/wait_notice_program.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <signal.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The names and classes of the server's windows, as xwininfo lists them.
QString windowTree()
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {"-root", "-tree"});
    if (!xwininfo.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
}

bool waitForWindow(const QString& text, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (windowTree().contains(text))
            return true;
        kdtest::pumpEvents(100ms);
    }
    return false;
}

TEST(Ovrel, ShowsItsNoticeUntilItIsEndedAndIsReaped)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        KD_MISSING_TOOL() << "no X server (Xvfb is not installed)";
    if (QStandardPaths::findExecutable("xwininfo").isEmpty())
        KD_MISSING_TOOL() << "xwininfo is not installed";

    // The program folder's own UI texts win over the delivered ones.
    kdtest::TempDir home;
    fs::create_directories(home / "localize");
    kdtest::writeFile(home / "localize" / "Lumo.ini",
                      "[WAIT_A]\r\n0=General wait text\r\n3=Notice number three\r\n");
    app::core::session().AppPath = home.path();

    struct Case {
        int number;
        const char* text;
    };
    for (const Case& c : {Case{3, "Notice number three"}, Case{9, "General wait text"}}) {
        SCOPED_TRACE(c.number);
        app::recording::WaitNoticeProgram notice{fs::path(OVREL_EXE)};
        ASSERT_TRUE(notice.start(c.number));
        const pid_t pid = notice.pid();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(waitForWindow(QStringLiteral("\"%1\": (\"ovrel\"").arg(QLatin1String(c.text)), 30s))
            << windowTree().toStdString();
        EXPECT_TRUE(notice.running());
        notice.end();
        EXPECT_FALSE(notice.running());
        // Reaped: no child of that number is left to wait for.
        errno = 0;
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        EXPECT_TRUE(kdtest::waitFor([&] { return !windowTree().contains(QLatin1String(c.text)); }, 20s))
            << "the notice is gone";
    }
    app::core::session() = app::core::SessionState{};
}

}  // namespace
