// The simulated stream server itself: its own reading of the dialect, its
// command line, and the streamsim program serving the engine.

#include "engine_fixture.h"

#include "tools/camsim/streamserver/cli.h"
#include "tools/camsim/streamserver/rtsp_server_wire.h"

#include <QProcess>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

namespace enginetest {
namespace {

// Every row is taken apart completely, message by message, and the exact bytes of each are
// compared. In lfThenCrLfCrLf the extra CR LF is counted to the message before it. In
// bodyThenStrayCrLf the body is the 21 bytes announced, and the CR LF after it is dropped and
// belongs to neither message.
TEST(EngineStreamServerWire, TakesTheDialectAsSent)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> messages;  // exact bytes of each message taken
        std::string rest;
    } cases[] = {
        {"crLfEnd", "OPTIONS a RTSP/1.0 \r\nCSeq: 1\r\n\r\n", {"OPTIONS a RTSP/1.0 \r\nCSeq: 1\r\n\r\n"}, ""},
        {"lfThenCrLfCrLf", "DESCRIBE u RTSP/1.0 \r\nCSeq: 2\r\nAccept: x;\n\r\n\r\nPAUSE",
         {"DESCRIBE u RTSP/1.0 \r\nCSeq: 2\r\nAccept: x;\n\r\n\r\n"}, "PAUSE"},
        {"bodyThenStrayCrLf",
         "GET_PARAMETER * RTSP/1.0 \r\nCSeq: 4\r\nContent-Length: 21\r\n\r\nRecTrigger\nHostName\r\n\r\nPAUSE * RTSP/1.0 \r\nCSeq: 5\r\n\r\n",
         {"GET_PARAMETER * RTSP/1.0 \r\nCSeq: 4\r\nContent-Length: 21\r\n\r\nRecTrigger\nHostName\r\n",
          "PAUSE * RTSP/1.0 \r\nCSeq: 5\r\n\r\n"},
         ""},
        {"incompleteBody", "SET_PARAMETER * RTSP/1.0\r\nContent-Length: 9\r\n\r\nabc", {}, ""},
        {"lfOnly", "TEARDOWN * RTSP/1.0\nCSeq: 9\n\n", {"TEARDOWN * RTSP/1.0\nCSeq: 9\n\n"}, ""},
    };
    for (const auto& c : cases) {
        std::string buffer = c.bytes;
        std::vector<std::string> taken;
        // takeMessage removes what it returns from the front of the buffer and returns nothing
        // when no whole message is left, which ends the loop.
        while (auto m = sim::takeMessage(buffer))
            taken.push_back(m->bytes);
        EXPECT_EQ(taken, c.messages) << c.name;
        // A row without messages, such as incompleteBody with 3 of its 9 body bytes, does not have
        // its remaining buffer compared.
        if (!c.messages.empty())
            EXPECT_EQ(buffer, c.rest) << c.name;
    }
    // The same reader also takes replies, where it fills in the status instead of a method.
    std::string reply = "RTSP/1.0 451 Parameter Not Understood\r\nCSeq: 12\r\nContent-Length: 3\r\n\r\nabc";
    const auto m = sim::takeMessage(reply);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isReply);
    EXPECT_EQ(m->status, 451);
    EXPECT_EQ(m->cseq, 12u);
    EXPECT_EQ(m->body, "abc");
}

TEST(EngineStreamServerCli, ParsesOptionsAndFaults)
{
    // The second fault has an empty status field. One bad value refuses the whole command line,
    // although everything else in it is valid.
    const auto ok = sim::parseCommandLine({"--port", "8554", "--session", "77", "--host-name", "cam-9", "--fault",
                                           "DESCRIBE:refuse:404", "--fault", "*:silence::", "--lifetime", "5"});
    EXPECT_FALSE(ok.options.has_value()) << "an empty status is no status";
    const auto good = sim::parseCommandLine({"--port", "8554", "--session", "77", "--host-name", "cam-9", "--fault",
                                             "DESCRIBE:refuse:404", "--fault", "*:close:200:-1", "--lifetime", "5"});
    ASSERT_TRUE(good.options.has_value()) << good.error;
    EXPECT_EQ(good.options->server.port, 8554);
    EXPECT_EQ(good.options->server.sessionId, 77u);
    EXPECT_EQ(good.options->server.hostName, "cam-9");
    EXPECT_EQ(good.options->lifetimeSeconds, 5);
    ASSERT_EQ(good.options->faults.size(), 2u);
    EXPECT_EQ(good.options->faults[0].method, "DESCRIBE");
    EXPECT_EQ(good.options->faults[0].status, 404);
    // The method "*" is stored as an empty string, which is why the row ":silence" below, with a
    // method left empty by the user, has to be refused.
    EXPECT_EQ(good.options->faults[1].method, "");
    // The fourth field is the count, and a negative one is taken as written.
    EXPECT_EQ(good.options->faults[1].count, -1);

    // Each pair is wrong in one way: a port above 65535, a port that is no number, refuse without
    // its status, an unknown fault kind, an empty method, a lifetime of zero and an unknown
    // option.
    const char* bad[][2] = {{"--port", "70000"}, {"--port", "x"}, {"--fault", "DESCRIBE:refuse"},
                            {"--fault", "DESCRIBE:melt"}, {"--fault", ":silence"}, {"--lifetime", "0"},
                            {"--what", "1"}};
    for (const auto& b : bad)
        EXPECT_FALSE(sim::parseCommandLine({b[0], b[1]}).options.has_value()) << b[0] << " " << b[1];
    // An option that lacks its value is refused as well.
    EXPECT_FALSE(sim::parseCommandLine({"--port"}).options.has_value());
    // CR and LF become two-character escapes, the byte 1 becomes \x01 and a backslash is doubled,
    // so a logged message stays on one line and can be read back without doubt.
    EXPECT_EQ(sim::escapedBytes("A \r\n\x01\\"), "A \\r\\n\\x01\\\\");
}

TEST_F(EngineTest, TheStreamsimProgramServesTheEngineAndLogsItsRequests)
{
    QProcess program;
    program.start(QString::fromUtf8(KD_STREAMSIM_PROGRAM),
                  {"--fault", "SETUP:split", "--host-name", "cam-77", "--lifetime", "60"});
    std::string out;
    std::uint16_t port = 0;
    const auto end = std::chrono::steady_clock::now() + 10s;
    // The loop also ends when the program stops by itself, so a failed start is reported at once
    // and not after the whole 10 seconds.
    while (port == 0 && std::chrono::steady_clock::now() < end && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput().toStdString();
        // The port is read only once the line's LF has arrived. A read may end inside the number,
        // and "ready 85" of "ready 8554" would otherwise give port 85. The 6 skips the word and
        // its blank.
        if (const std::size_t at = out.find("ready "); at != std::string::npos && out.find('\n', at) != std::string::npos)
            port = static_cast<std::uint16_t>(std::stoi(out.substr(at + 6)));
    }
    ASSERT_NE(port, 0) << out;
    char host[32] = {};
    EXPECT_TRUE(run([&] { return engine->Connect("127.0.0.1", port, 0, 0, host, sizeof host); }));
    EXPECT_STREQ(host, "cam-77");
    std::string log;
    const auto logEnd = std::chrono::steady_clock::now() + 5s;
    // GET_PARAMETER is sent after OPTIONS and DESCRIBE, so once it shows up in the collected log
    // the two earlier requests looked for below are there too.
    while (log.find("GET_PARAMETER") == std::string::npos && std::chrono::steady_clock::now() < logEnd) {
        program.waitForReadyRead(100);
        log += program.readAllStandardError().toStdString();
    }
    // The log holds escaped bytes, so the search is for a backslash and a letter, not for a real
    // CR or LF. The blank before them belongs to the engine's request line.
    EXPECT_NE(log.find("request OPTIONS 127.0.0.1 RTSP/1.0 \\r\\nCSeq: 1\\r\\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Accept: application/sdp;\\n\\r\\n\\r\\n"), std::string::npos) << log;
    // A command on its input sends the server's SET_PARAMETER; the engine's
    // answer is logged.
    program.write("rec-trigger 1\n");
    EXPECT_TRUE(waitUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, std::vector<int>{CRtspComm::kNoticeCaptureStart});
    const auto answerEnd = std::chrono::steady_clock::now() + 5s;
    // The notice may come before the answer has been logged, so the log is read on until the
    // answer appears or 5 seconds have passed.
    while (log.find("answer RTSP/1.0 200 OK") == std::string::npos && std::chrono::steady_clock::now() < answerEnd) {
        program.waitForReadyRead(100);
        log += program.readAllStandardError().toStdString();
    }
    EXPECT_NE(log.find("answer RTSP/1.0 200 OK\\r\\nCSeq: 1\\r\\n"), std::string::npos) << log;
    program.closeWriteChannel();  // the program ends when its input closes
    EXPECT_TRUE(program.waitForFinished(5000));
    // A program that ignored the closed input is killed here, so that it does not outlive the
    // test.
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Records the media hooks of the simulated server.
class RecordingMedia final : public sim::StreamServerMedia {
public:
    void onSetup(const std::string& address, std::uint16_t port, std::uint32_t session) override
    {
        add("setup " + address + " " + std::to_string(port) + " " + std::to_string(session));
    }
    void onPlay(const std::string& address, std::uint16_t port, std::uint32_t session) override
    {
        add("play " + address + " " + std::to_string(port) + " " + std::to_string(session));
    }
    void onPause(std::uint32_t session) override { add("pause " + std::to_string(session)); }
    void onTeardown(std::uint32_t session) override { add("teardown " + std::to_string(session)); }

    // Returns a copy made under the lock, because the server may still be adding calls while the
    // test looks at the list.
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // All four hooks record through here, so the lock is taken in one place and the list keeps the
    // order in which the calls came.
    void add(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Mutable so that the const calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

TEST_F(EngineTest, TheSimulatorsMediaHooksGetTheClientsRtpPort)
{
    RecordingMedia media;
    // The server keeps a pointer to media, which is declared before it and so is destroyed after
    // it.
    sim::RtspServer withMedia(sim::RtspServerOptions{.sessionId = 99}, &media);
    ASSERT_TRUE(withMedia.start());
    ASSERT_TRUE(run([&] { return engine->Connect("127.0.0.1", withMedia.port(), 0, 0, nullptr, 0); }));
    sockaddr_in a{};
    socklen_t n = sizeof a;
    // The engine's RTP port is not known beforehand, so it is asked from the socket. This has to
    // happen before Close() below, while the socket is still open. The port comes in network byte
    // order and is converted before it is compared.
    ASSERT_EQ(::getsockname(engine->RtpSocket(), reinterpret_cast<sockaddr*>(&a), &n), 0);
    const std::string port = std::to_string(ntohs(a.sin_port));
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    ASSERT_TRUE(run([&] { return engine->Pause(); }));
    ASSERT_TRUE(run([&] { return engine->Close(); }));
    const std::vector<std::string> expected{"setup 127.0.0.1 " + port + " 99", "play 127.0.0.1 " + port + " 99",
                                            "pause 99", "teardown 99"};
    // Compares the whole list, so a missing, repeated or misplaced hook call fails as well as a
    // wrong port.
    EXPECT_EQ(media.calls(), expected);
    withMedia.stop();
}

}  // namespace
}  // namespace enginetest
