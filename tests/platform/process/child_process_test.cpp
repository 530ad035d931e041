/*
 * Runs real programs through ChildProcess and checks the outcome from outside, by asking the
 * kernel about the pid or by reading what the child saw of itself. For the second, a probe program
 * writes its descriptors, folder, signal masks and arguments to a report file, which is parsed
 * back once it has exited. The cases cover starting, refused starts, what a child inherits, ending
 * by request or by force, and who owns the child after destruction or a move. Some tests change
 * the current folder or signal settings of the whole process and must put them back before a check
 * can leave the test.
 */
#include "platform/process/child_process.h"

#include "test_support.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

using platform::ChildProcess;
using namespace std::chrono_literals;

namespace {

// The macro has to be defined from outside as a string that names the probe program.
const std::string kProbe = KD_PROCESS_PROBE;

// True when pid is no child of ours any more: reaped, no zombie left.
bool reaped(pid_t pid)
{
    // WNOHANG keeps this from blocking: a running child gives 0. An ended child that nobody has
    // collected gives its pid and is collected by this very call, so the first answer is false but
    // a second would be true. Ask once, after the code under test has had its turn.
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
}

// What process_probe's "report" mode wrote.
struct ProbeReport {
    std::map<std::string, std::string> fields;  // fds, cwd, sigblk, sigign
    std::vector<std::string> argv;
};

// Reads two kinds of record: "key=value" up to a newline, and "arg", a length, a colon and that
// many bytes. The length lets an argument contain newlines, so the text can't simply be split into
// lines. No field name may start with "arg".
ProbeReport parseReport(const std::string& text)
{
    ProbeReport r;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text.compare(pos, 3, "arg") == 0) {
            const size_t colon = text.find(':', pos);
            // For "arg3:a b" and a newline at position 0, the colon is at 4, the length is 3, the
            // value starts at 5 and the next record at 4 + 1 + 3 + 1 = 9.
            const size_t len = std::stoul(text.substr(pos + 3, colon - pos - 3));
            r.argv.push_back(text.substr(colon + 1, len));
            pos = colon + 1 + len + 1;
        } else {
            const size_t eq = text.find('=', pos);
            const size_t nl = text.find('\n', pos);
            r.fields[text.substr(pos, eq - pos)] = text.substr(eq + 1, nl - eq - 1);
            pos = nl + 1;
        }
    }
    return r;
}

// Runs the probe in report mode and returns what it saw.
ProbeReport runProbe(const kdtest::TempDir& dir, const std::vector<std::string>& extraArgs,
                     const std::string& workingDir = {})
{
    const std::string out = (dir / "report.txt").string();
    // The report path always comes before the extra arguments, so in the child's argv those begin
    // at index 3, after the program, "report" and the path.
    std::vector<std::string> args = {"report", out};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    ChildProcess child;
    // If the wait below times out, the probe is ended with this object instead of living on after
    // the test.
    child.setKillOnDestroy(true);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(child.start(kProbe, args, workingDir)) << child.error();
    EXPECT_TRUE(child.waitFor(10s));
    EXPECT_EQ(child.exitCode(), 0);
    return parseReport(kdtest::readFile(out));
}

TEST(ChildProcess, ReportsExitCodesAndLeavesNoZombie)
{
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int exitCode;
    };
    // 255 is the largest code a Unix exit status can carry.
    const Case cases[] = {
        {"/bin/true", {}, 0},
        {"/bin/false", {}, 1},
        {kProbe, {"exit", "7"}, 7},
        {kProbe, {"exit", "255"}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " -> " + std::to_string(c.exitCode));
        ChildProcess child;
        ASSERT_TRUE(child.start(c.program, c.args)) << child.error();
        EXPECT_GT(child.pid(), 0);
        ASSERT_TRUE(child.waitFor(10s));
        EXPECT_FALSE(child.running());
        EXPECT_EQ(child.exitCode(), c.exitCode);
        EXPECT_TRUE(reaped(child.pid()));
        EXPECT_TRUE(child.error().empty()) << child.error();
    }
}

TEST(ChildProcess, RunningIsFalseOnceTheChildEndsWithoutWaiting)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("/bin/true", {}));
    // Only running() is polled: it must reap by itself.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The deadline turns a running() that never notices the end into a failure instead of a hang.
    while (child.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(reaped(child.pid()));
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(ChildProcess, ArgumentsPassLiterallyWithoutAShell)
{
    kdtest::TempDir dir;
    const std::vector<std::string> args = {
        "a b; touch X",
        "$(touch Y)",
        "`touch Z`",
        "> W",
        "*",
        "",
        "quote'\"\\",
        "line\nbreak",
        "|| exit 9 &",
    };
    // The child runs inside dir, so a shell acting on these arguments would create X, Y, Z or W
    // where the last loop looks for them.
    const ProbeReport r = runProbe(dir, args, dir.path().string());

    ASSERT_EQ(r.argv.size(), args.size() + 3);
    EXPECT_EQ(r.argv[0], kProbe);
    EXPECT_EQ(r.argv[1], "report");
    for (size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ(r.argv[i + 3], args[i]) << "argument " << i;
    for (const char* name : {"X", "Y", "Z", "W"})
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name << " was created: a shell ran";
}

TEST(ChildProcess, WorkingDirectoryIsApplied)
{
    kdtest::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    const ProbeReport r = runProbe(dir, {}, (dir / "sub").string());
    // getcwd() reports the path with links resolved, so the expected path is resolved too, in case
    // the temporary folder lies behind a link.
    EXPECT_EQ(r.fields.at("cwd"), std::filesystem::canonical(dir / "sub").string());
}

TEST(ChildProcess, ProgramWithoutSlashIsFoundThroughPath)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("true", {})) << child.error();
    ASSERT_TRUE(child.waitFor(10s));
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(ChildProcess, RelativeProgramPathIsRelativeToOurFolderNotTheChilds)
{
    kdtest::TempDir dir;
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path("/bin");
    ChildProcess child;
    const bool started = child.start("./true", {}, dir.path().string());
    // Put back before the ASSERT, which would leave the test and keep later tests running in /bin.
    std::filesystem::current_path(here);
    ASSERT_TRUE(started) << child.error();
    ASSERT_TRUE(child.waitFor(10s));
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(ChildProcess, StartFailsAtOnceForWhatCannotRun)
{
    kdtest::TempDir dir;
    kdtest::writeFile(dir / "plain.txt", "not a program\n");
    ::chmod((dir / "plain.txt").c_str(), 0600);
    // With mode 0700 the folder has its execute bit set, so looking at permissions alone would
    // accept it as a program.
    std::filesystem::create_directory(dir / "folder");
    ::chmod((dir / "folder").c_str(), 0700);

    struct Case {
        const char* what;
        std::string program;
        std::string workingDir;
    };
    // The last two cases name a program that does run, so their failure has to come from the
    // working folder.
    const Case cases[] = {
        {"missing file", (dir / "no-such-program").string(), {}},
        {"missing name in PATH", "kd-no-such-program-on-path", {}},
        {"not executable", (dir / "plain.txt").string(), {}},
        {"a folder", (dir / "folder").string(), {}},
        {"empty name", "", {}},
        {"missing working folder", "/bin/true", (dir / "no-such-folder").string()},
        {"working folder is a file", "/bin/true", (dir / "plain.txt").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed start must leave the object as if nothing had been started: pid 0 and no exit
        // code, but with an error text.
        ChildProcess child;
        EXPECT_FALSE(child.start(c.program, {}, c.workingDir));
        EXPECT_FALSE(child.error().empty());
        EXPECT_FALSE(child.running());
        EXPECT_EQ(child.pid(), 0);
        EXPECT_EQ(child.exitCode(), std::nullopt);
        child.terminate(10ms);  // harmless
    }
}

TEST(ChildProcess, ChildGetsOnlyStandardDescriptorsAndCleanSignals)
{
    kdtest::TempDir dir;
    // A descriptor and a pipe without close-on-exec, a blocked and an
    // ignored signal: none of them may reach the child.
    const int leakyFile = ::open((dir / "leaky").c_str(), O_CREAT | O_WRONLY, 0600);
    int leakyPipe[2] = {-1, -1};
    ASSERT_GE(leakyFile, 0);
    ASSERT_EQ(::pipe(leakyPipe), 0);

    sigset_t block, oldMask;
    sigemptyset(&block);
    // Blocked and ignored signals both survive exec, so the child has them unless they are reset
    // before it runs. Using two different signals keeps the two checks apart.
    sigaddset(&block, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &oldMask), 0);
    struct sigaction ignore {}, oldAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &oldAction), 0);

    // The probe has to run while all of this is in place. Failed checks inside runProbe() don't
    // leave this test, so the clean-up below still follows.
    const ProbeReport r = runProbe(dir, {});

    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGUSR2, &oldAction, nullptr);
    ::close(leakyFile);
    ::close(leakyPipe[0]);
    ::close(leakyPipe[1]);

    // Whatever of 0, 1, 2 the test runner gave us, and nothing above.
    std::string fds = r.fields.at("fds");
    // The list ends in a comma, as in "0,1,2,". getline() gives no empty piece after the last one,
    // so stoi() always gets a number.
    std::stringstream list(fds);
    for (std::string fd; std::getline(list, fd, ',');)
        EXPECT_LE(std::stoi(fd), 2) << "inherited descriptor " << fd << " (all: " << fds << ")";

    EXPECT_EQ(std::stoull(r.fields.at("sigblk"), nullptr, 16), 0u) << r.fields.at("sigblk");
    // A hexadecimal mask in which signal n is bit n - 1. If SIGUSR2 is 12, that is bit 11, or
    // 0x800. Just this bit is checked, while the blocked mask above must be zero throughout.
    const unsigned long long ignored = std::stoull(r.fields.at("sigign"), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGUSR2 - 1)), 0u) << r.fields.at("sigign");
}

TEST(ChildProcess, AHandedOverDescriptorIsTheChildsDescriptor3AndNothingElsePasses)
{
    kdtest::TempDir dir;
    int pair[2] = {-1, -1};
    // Both ends are close-on-exec, so a descriptor 3 in the child comes from setDescriptor3() and
    // not from plain inheritance. SOCK_SEQPACKET keeps messages whole, so one read returns one
    // complete reply.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    // The child's end at a high number, as a caller's descriptor usually is.
    const int high = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 40);
    ASSERT_GE(high, 40);
    ::close(pair[1]);

    struct Case {
        const char* name;
        int descriptor;  // handed over, or -1
        std::string fds;
    };
    const Case cases[] = {
        {"handed over", high, "3"},
        {"none again", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = (dir / "report.txt").string();
        ChildProcess child;
        child.setKillOnDestroy(true);
        child.setDescriptor3(c.descriptor);
        ASSERT_TRUE(child.start(kProbe, {"report", out})) << child.error();
        ASSERT_TRUE(child.waitFor(10s));
        const ProbeReport r = parseReport(kdtest::readFile(out));
        // Joins the numbers above 2, so "0,1,2,3," gives "3" and a child with just the standard
        // three gives an empty string.
        std::string above;
        std::stringstream list(r.fields.at("fds"));
        for (std::string fd; std::getline(list, fd, ',');)
            if (std::stoi(fd) > 2)
                above += fd;
        EXPECT_EQ(above, c.fds) << r.fields.at("fds");
    }
    // F_GETFD fails with -1 on a closed descriptor, so this shows that neither start closed the
    // caller's copy.
    EXPECT_GE(::fcntl(high, F_GETFD), 0) << "the caller's descriptor stays open";

    // The child talks over it.
    ChildProcess child;
    child.setKillOnDestroy(true);
    child.setDescriptor3(high);
    ASSERT_TRUE(child.start(kProbe, {"echo3"})) << child.error();
    ASSERT_EQ(::write(pair[0], "ping", 4), 4);
    // Waiting at most 10 s first makes a silent child a failure; the read below would otherwise
    // block.
    pollfd ready{pair[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "no answer";
    char reply[32] = {};
    // "got:" and "ping" make 8 bytes. The buffer starts zeroed, so the reply is a terminated
    // string for the comparison.
    ASSERT_EQ(::read(pair[0], reply, sizeof reply), 8);
    EXPECT_STREQ(reply, "got:ping");
    ASSERT_TRUE(child.waitFor(10s));
    EXPECT_EQ(child.exitCode(), 0);
    ::close(high);
    ::close(pair[0]);
}

TEST(ChildProcess, TerminateEndsARunningChild)
{
    ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sleep", {"5"}));
    EXPECT_TRUE(child.running());
    // A wait that times out returns false and leaves the child alone: it still runs and has no
    // exit code yet.
    EXPECT_FALSE(child.waitFor(30ms));
    EXPECT_TRUE(child.running());
    EXPECT_EQ(child.exitCode(), std::nullopt);

    child.terminate();
    EXPECT_FALSE(child.running());
    // A child ended by a signal reports 128 plus the signal number, so SIGTERM, 15, gives 143.
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(reaped(child.pid()));

    child.terminate();  // no-op once ended
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
}

TEST(ChildProcess, TerminateKillsAChildThatIgnoresTheRequest)
{
    kdtest::TempDir dir;
    const auto ready = dir / "ready";
    ChildProcess child;
    child.setKillOnDestroy(true);
    ASSERT_TRUE(child.start(kProbe, {"ignore-term", ready.string()}));
    // The probe creates this file after it has started to ignore SIGTERM. Without the wait, the
    // request could arrive too early, end the probe and give 143 instead of the 137 expected for
    // SIGKILL.
    ASSERT_TRUE(kdtest::waitFor([&] { return std::filesystem::exists(ready); }, 10s));

    child.terminate(100ms);
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.exitCode(), 128 + SIGKILL);
    EXPECT_TRUE(reaped(child.pid()));
}

TEST(ChildProcess, OneChildAtATimeThenReusable)
{
    ChildProcess child;
    child.setKillOnDestroy(true);
    ASSERT_TRUE(child.start("/bin/sleep", {"5"}));
    const pid_t first = child.pid();
    // Refused because the first child still runs. The error is set, but pid() and running() keep
    // describing that child.
    EXPECT_FALSE(child.start("/bin/true", {}));
    EXPECT_FALSE(child.error().empty());
    EXPECT_EQ(child.pid(), first);
    EXPECT_TRUE(child.running()) << "a refused start must not disturb the running child";

    // Once its child has ended, the same object can start another, and its exit code then belongs
    // to the new one.
    child.terminate();
    ASSERT_TRUE(child.start("/bin/false", {})) << child.error();
    EXPECT_NE(child.pid(), first);
    ASSERT_TRUE(child.waitFor(10s));
    EXPECT_EQ(child.exitCode(), 1);
}

TEST(ChildProcess, KillOnDestroyEndsAndReapsTheChild)
{
    pid_t pid = 0;
    {
        ChildProcess child;
        child.setKillOnDestroy(true);
        ASSERT_TRUE(child.start("/bin/sleep", {"5"}));
        // Copied out because the object is gone by the time the pid is checked.
        pid = child.pid();
    }
    EXPECT_TRUE(reaped(pid));
}

TEST(ChildProcess, ChildOutlivesItsObjectByDefaultAndIsReapedLater)
{
    pid_t pid = 0;
    {
        ChildProcess child;
        ASSERT_TRUE(child.start("/bin/sleep", {"5"}));
        pid = child.pid();
    }
    // Signal 0 is not delivered; kill() just reports whether the pid exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the child must still run";
    // At least one, since the count covers every detached child and not just this one.
    EXPECT_GE(ChildProcess::reapDetached(), 1);

    ::kill(pid, SIGKILL);
    // reapDetached() comes first and must reach 0 before reaped() is asked. In the other order,
    // the waitpid() inside reaped() could collect the child itself and hide that reapDetached()
    // had not.
    EXPECT_TRUE(kdtest::waitFor([&] { return ChildProcess::reapDetached() == 0 && reaped(pid); }, 10s));
}

TEST(ChildProcess, MoveTransfersOwnership)
{
    ChildProcess a;
    a.setKillOnDestroy(true);
    ASSERT_TRUE(a.start("/bin/sleep", {"5"}));
    const pid_t pid = a.pid();

    ChildProcess b(std::move(a));
    EXPECT_FALSE(a.running());  // NOLINT(bugprone-use-after-move): a moved-from object is empty by contract
    EXPECT_EQ(a.pid(), 0);
    a.terminate();  // must not touch b's child
    EXPECT_TRUE(b.running());
    EXPECT_EQ(b.pid(), pid);

    // Assigning over a kill-on-destroy child ends that child first.
    ChildProcess c;
    ASSERT_TRUE(c.start("/bin/true", {}));
    // c never asked for kill on destroy; the old child ends because b's own setting, moved over
    // from a, applied to it.
    b = std::move(c);
    EXPECT_TRUE(reaped(pid));
    // From here b stands for the child that c started, so its end and exit code are read through
    // b.
    ASSERT_TRUE(b.waitFor(10s));
    EXPECT_EQ(b.exitCode(), 0);
}

}  // namespace
