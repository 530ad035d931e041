// The camsim program: argument parsing, and the real program started with
// an argument vector, talked to over loopback and stopped by a signal.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "camsim_test_support.h"
#include "test_support.h"
#include "tools/camsim/cli_options.h"

extern char** environ;

namespace camsimtest {
namespace {

// A child process with its stdout and stderr on pipes; killed and reaped
// when the object goes away.
class Child {
public:
    // Starts args[0] as a path, without a search through PATH, and passes the whole vector as its
    // arguments. A failed start does not throw: it leaves pid_ at -1, which tests check through
    // started().
    explicit Child(const std::vector<std::string>& args)
    {
        int out[2];
        int err[2];
        // Close-on-exec keeps the original pipe ends out of the child. The copies that dup2 makes
        // on 1 and 2 do not carry the flag, so they stay open there.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // The argument array must end with a null pointer. The other entries point into args,
        // which lives until the spawn has returned.
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        // The parent gives up its write ends. Otherwise it would hold the pipes open itself, and
        // reading would not reach the end after the child has exited.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (rc != 0)
            pid_ = -1;
    }
    ~Child()
    {
        // Only a child that wait() has not reaped yet is still here. SIGKILL cannot be caught or
        // ignored, so the blocking waitpid returns even if the program hangs.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    bool started() const { return pid_ > 0; }
    // Call this only on a started child that wait() has not reaped, since pid_ is -1 otherwise.
    void signal(int number) { ::kill(pid_, number); }

    // The next line of stdout, without its newline; empty on time-out or end.
    std::string readLine(std::chrono::milliseconds timeout)
    {
        // One deadline covers all the reads for this line, so output arriving in small pieces
        // cannot stretch the time-out.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The buffer is searched before the pipe is read, because one read may bring several
            // lines. The rest stays for the next call.
            if (const auto nl = outBuffer_.find('\n'); nl != std::string::npos) {
                std::string line = outBuffer_.substr(0, nl);
                outBuffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A line without its newline stays in outBuffer_ when time runs out, and a later call
            // can complete it.
            if (left.count() <= 0 || !readSome(out_, outBuffer_, left))
                return {};
        }
    }

    // Collects text until the pipe ends or the time is up, and returns what it has in either case.
    // Once the child has exited, the end is reached without waiting for the deadline.
    std::string readAllStderr(std::chrono::milliseconds timeout)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (!readSome(err_, text, left))
                break;
        }
        return text;
    }

    // The exit code, or -1 when the child did not end normally in time.
    int wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG makes the call return at once while the child still runs, so the loop can
            // keep to its deadline by asking every 10 ms.
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // The process id may be reused after reaping, so it is forgotten here and the
                // destructor does not signal it.
                pid_ = -1;
                // Death by a signal gives -1, as a time-out does. After a time-out, however, pid_
                // is kept and the destructor ends the child.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    // Appends one chunk of at most 512 bytes. False stands for a time-out, an error and the end of
    // the pipe alike, and callers stop reading on each of them.
    static bool readSome(int fd, std::string& into, std::chrono::milliseconds timeout)
    {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0)
            return false;
        char chunk[512];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        into.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    // Stdout bytes already read from the pipe but not yet returned as a line.
    std::string outBuffer_;
};

// An upper limit for a slow machine. The waits end as soon as the awaited event happens, so a
// passing run does not spend this time.
constexpr auto kProcessTimeout = std::chrono::milliseconds(10000);

// Returns 0 for a line that does not start with the banner, including the empty line of a
// time-out. Tests can therefore assert on a port other than 0 and print the line.
std::uint16_t portFromBanner(const std::string& line)
{
    const std::string prefix = "camsim listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0)
        return 0;
    return static_cast<std::uint16_t>(std::stoul(line.substr(prefix.size())));
}

TEST(CamsimCli, ServesLogsMaskedLinesAndStopsOnSignals)
{
    // Each signal gets a fresh process, because the first one ends it.
    for (int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        // With --port 0 the program is not tied to a fixed port; the test learns the real one from
        // the banner. The options use both the spaced and the "=" form.
        Child child({CAMSIM_EXE, "--port", "0", "--log", "--type-code", "13", "--camera-type=3",
                     "--version", "120", "--start-flag-clear"});
        ASSERT_TRUE(child.started());
        const std::string banner = child.readLine(kProcessTimeout);
        const std::uint16_t port = portFromBanner(banner);
        ASSERT_NE(port, 0) << banner;

        UdpClient client;
        // The reply repeats sequence number 1, then carries flag word 0 and the three values from
        // the command line as little-endian words: 13 is 0d 00, 3 is 03 00 and 120 is 78 00.
        EXPECT_EQ(toHex(client.exchange(hex("01 00 01 00"), port)), "01 00 00 00 0d 00 03 00 78 00");
        // set_passwd from "" to "topsecret" (cut to "topsecre").
        EXPECT_EQ(toHex(client.exchange(
                      hex("02 00 93 00 00 00 00 00 00 00 00 00 74 6f 70 73 65 63 72 65"), port)),
                  "02 00 00 00 00 00");

        const std::string first = child.readLine(kProcessTimeout);
        EXPECT_NE(first.find("seq=1 cmd=1 get_version len=4"), std::string::npos) << first;
        // The log names the sender, so the client's own port must appear in it.
        EXPECT_NE(first.find("127.0.0.1:" + std::to_string(client.localPort())), std::string::npos)
            << first;
        const std::string second = child.readLine(kProcessTimeout);
        EXPECT_NE(second.find("set_passwd"), std::string::npos) << second;
        // The first four bytes of the request stay readable. The 16 bytes after them, which hold
        // both passwords, become 32 stars, two for each byte.
        EXPECT_NE(second.find("02009300" + std::string(32, '*')), std::string::npos) << second;
        // The new password must show up neither as hex digits (74 6f 70 is "top") nor as plain
        // text.
        EXPECT_EQ(second.find("746f70"), std::string::npos) << second;
        EXPECT_EQ(second.find("top"), std::string::npos) << second;

        child.signal(stopSignal);
        // Exit code 0 proves that the program handled the signal and ended by itself; being killed
        // by it would give -1.
        EXPECT_EQ(child.wait(kProcessTimeout), 0);
    }
}

TEST(CamsimCli, RejectsBadArgumentsWithAMessage)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is only a fragment that the error must contain. 65536 and 70000 lie beyond the
    // largest 16-bit port, 65535, and an empty value after "=" is refused like a missing one.
    const Case cases[] = {
        {{"--bind", "10.1.2.3"}, "loopback"},
        {{"--bind=0.0.0.0"}, "loopback"},
        {{"--bind", "camera.example"}, "not an IPv4 address"},
        {{"--port", "65536"}, "--port"},
        {{"--port"}, "--port"},
        {{"--type-code", "x"}, "--type-code"},
        {{"--version", "40000"}, "--version"},
        {{"--log=yes"}, "takes no value"},
        {{"--frobnicate"}, "unknown option"},
        {{"--rtsp-port", "x"}, "--rtsp-port"},
        {{"--rtsp-port", "70000"}, "--rtsp-port"},
        {{"--card-file"}, "--card-file"},
        {{"--card-file="}, "--card-file"},
    };
    for (const Case& c : cases) {
        const camsim::CliParse parsed = camsim::parseCommandLine(c.args);
        EXPECT_NE(parsed.error.find(c.message), std::string::npos)
            << c.args[0] << ": " << parsed.error;
    }

    // The cases above call the parser directly. This run shows that the program itself turns such
    // an error into exit code 2 and a message on stderr.
    Child child({CAMSIM_EXE, "--bind", "192.168.1.5"});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait(kProcessTimeout), 2);
    // The text can be read after the exit because the pipe keeps what was written while its read
    // end is open.
    EXPECT_NE(child.readAllStderr(std::chrono::milliseconds(1000)).find("loopback"),
              std::string::npos);
}

TEST(CamsimCli, ParsesEveryOption)
{
    const camsim::CliParse defaults = camsim::parseCommandLine({});
    ASSERT_TRUE(defaults.error.empty());
    EXPECT_EQ(defaults.options.simulator.bindAddress, "127.0.0.1");
    EXPECT_EQ(defaults.options.simulator.port, 4000);
    EXPECT_TRUE(defaults.options.simulator.startFlagSet);
    EXPECT_FALSE(defaults.options.logRequests);

    // The value -1 starts with a dash but still belongs to --type-code.
    const camsim::CliParse parsed = camsim::parseCommandLine(
        {"--bind", "127.1.2.3", "--port=0", "--type-code", "-1", "--camera-type", "0",
         "--version=99", "--log", "--start-flag-clear", "--rtsp-port=8554", "--card-file", "a.rec",
         "--card-file=b c.rec"});
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    const auto& o = parsed.options;
    EXPECT_EQ(o.simulator.bindAddress, "127.1.2.3");
    EXPECT_EQ(o.simulator.port, 0);
    EXPECT_EQ(o.simulator.identity.typeCode, -1);
    EXPECT_EQ(o.simulator.identity.cameraType, 0);
    EXPECT_EQ(o.simulator.identity.programVersion, 99);
    EXPECT_TRUE(o.logRequests);
    EXPECT_FALSE(o.simulator.startFlagSet);
    // The optional tells a given port from none at all, so the defaults hold no value rather than
    // 0.
    EXPECT_EQ(o.rtspPort, std::optional<std::uint16_t>(8554));
    EXPECT_FALSE(defaults.options.rtspPort.has_value());
    // A repeated --card-file adds to the list in command-line order, and a space inside a name is
    // kept.
    EXPECT_EQ(o.cardFiles, (std::vector<std::string>{"a.rec", "b c.rec"}));
    EXPECT_TRUE(defaults.options.cardFiles.empty());
}

// Sends one RTSP request to 127.0.0.1:port and returns what came back within
// the time-out (at most 4 KiB).
std::string rtspExchange(std::uint16_t port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // MSG_NOSIGNAL turns a connection closed by the other side into a failed send instead of a
    // SIGPIPE that would end the test program. If connecting or sending fails, the reply stays
    // empty.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
        && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        const auto deadline = std::chrono::steady_clock::now() + kProcessTimeout;
        // The blank line ends the RTSP headers, so reading stops there and a body may be missing
        // or incomplete.
        while (reply.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // Short waits of 100 ms bring the loop back to its deadline check while nothing
            // arrives.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            reply.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return reply;
}

TEST(CamsimCli, ServesTheStreamOverRtspWhenAskedTo)
{
    Child child({CAMSIM_EXE, "--port", "0", "--rtsp-port", "0", "--type-code", "12", "--camera-type", "11"});
    ASSERT_TRUE(child.started());
    const std::string banner = child.readLine(kProcessTimeout);
    ASSERT_NE(portFromBanner(banner), 0) << banner;
    // The RTSP banner is the second line, after the one for the command port, so the two must be
    // read in this order.
    const std::string rtspBanner = child.readLine(kProcessTimeout);
    const std::string prefix = "camsim RTSP listening on 127.0.0.1:";
    ASSERT_EQ(rtspBanner.rfind(prefix, 0), 0u) << rtspBanner;
    const auto rtspPort = static_cast<std::uint16_t>(std::stoul(rtspBanner.substr(prefix.size())));
    ASSERT_NE(rtspPort, 0);

    const std::string reply = rtspExchange(
        rtspPort, "DESCRIBE rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/rtsp.mpg RTSP/1.0\r\nCSeq: 1\r\n\r\n");
    // Besides the success status, the reply has to repeat the CSeq number of the request.
    EXPECT_EQ(reply.rfind("RTSP/1.0 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("CSeq: 1"), std::string::npos) << reply;

    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(kProcessTimeout), 0);
}

// Files named on the command line are on the card: the list (195) sends one
// 64-byte record per file with its name and, for a recording, its count;
// a file that cannot be read stops the program.
TEST(CamsimCli, PutsTheNamedFilesOnTheCard)
{
    kdtest::TempDir temp;
    const std::string other = (temp.path() / "notes.txt").string();
    kdtest::writeFile(other, "not a recording");
    Child child({CAMSIM_EXE, "--port", "0", "--start-flag-clear", "--card-file", other});
    ASSERT_TRUE(child.started());
    const std::uint16_t port = portFromBanner(child.readLine(kProcessTimeout));
    ASSERT_NE(port, 0);
    UdpClient client;
    // The opening reply announces one file in its last four bytes; the records follow in a
    // datagram of their own, which is received next.
    EXPECT_EQ(toHex(client.exchange(hex("34 12 c3 00 00 00 00 00 00 00 00 00 ee ee 00 00 00 00 00 00"), port)),
              toHex(hex("34 12 00 00 00 00 01 00 01 00 00 00")));
    const auto page = client.receive(kReplyTimeout);
    ASSERT_TRUE(page.has_value());
    // The page is a 28-byte header followed by one 64-byte record. The name starts the record, so
    // its nine characters are bytes 28 to 36, and the count sits 60 bytes into the record.
    ASSERT_EQ(page->bytes.size(), 28u + 64u);
    EXPECT_EQ(std::string(page->bytes.begin() + 28, page->bytes.begin() + 37), "notes.txt");
    EXPECT_EQ(page->bytes[28 + 60], 1) << "another file counts one";
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(kProcessTimeout), 0);

    Child missing({CAMSIM_EXE, "--port", "0", "--card-file", (temp.path() / "gone.rec").string()});
    ASSERT_TRUE(missing.started());
    // An unreadable card file ends the program with 1, distinct from the 2 for bad arguments.
    EXPECT_EQ(missing.wait(kProcessTimeout), 1);
}

}  // namespace
}  // namespace camsimtest
