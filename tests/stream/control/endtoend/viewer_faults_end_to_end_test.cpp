// End to end against a stream server that misbehaves: one bad datagram in
// the middle of the stream (the view reconnects and goes on), and a server
// that answers PLAY and sends nothing (the start fails once the first data
// are overdue, with one PAUSE, and the host's script runs on). And with a
// sound device, the mute button from the start.

#include "viewer_fixture.h"

#include <QStandardPaths>

#include <algorithm>

namespace viewertest {
namespace {

// Far enough into the stream that the view shows pictures first.
constexpr const char* kBadDatagramAt = "400";

class BadDatagramEndToEnd : public ViewerEndToEnd, public ::testing::WithParamInterface<const char*> {
protected:
    // The server's stream goes on a while after the PAUSE that follows the
    // bad datagram: those datagrams wait in the control's socket until the
    // reconnect plays the stream again.
    BadDatagramEndToEnd()
    {
        serverOptions = {"--datagram-fault", std::string(GetParam()) + ":" + kBadDatagramAt, "--pause-lag", "1500"};
    }
};

TEST_P(BadDatagramEndToEnd, TheViewReconnectsAndGoesOn)
{
    // The bad datagram ends the reception; the control's sample time-out
    // reconnects, which plays the stream again.
    ASSERT_TRUE(server.waitUntil([](const std::string&, const std::string& err) { return requestsIn(err, "PLAY") >= 2; },
                                 90s))
        << "no reconnect\n" << server.err() << host.out();
    // The host answers once the control's start is over (the control runs
    // on the host's window thread): the view is still on.
    const std::optional<std::int32_t> state = buttonState();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state & kViewBit, kViewBit) << "the view stopped at the reconnect\n" << host.out();
    const QImage before = grab(kVideoArea);
    EXPECT_TRUE(kdtest::waitFor([&] { return changedShare(before, grab(kVideoArea)) > 0.02; }, 20s))
        << "the picture does not move after the reconnect";
    EXPECT_TRUE(hasContent(grab(kVideoArea)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadDatagramEndToEnd, ::testing::Values("junk", "short", "oversize", "foreign-type"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class SilentServerEndToEnd : public ViewerEndToEnd {
protected:
    SilentServerEndToEnd()
    {
        serverOptions = {"--silent-plays", "100"};
        viewStartsAtOnce = false;
        promptsExpected = true;  // the failed start is reported
    }
};

TEST_F(SilentServerEndToEnd, TheStartFailsWithOnePauseAndTheHostRunsOn)
{
    ASSERT_TRUE(server.waitUntil([](const std::string&, const std::string& err) { return requestsIn(err, "PLAY") >= 1; },
                                 30s))
        << server.err();
    // Without data the start fails after the 20 s first-data wait and the
    // control reports it; a start that also waited out a PAUSE's 30 s
    // limit would take 50 s.
    ASSERT_TRUE(host.waitUntil(
        [](const std::string& out, const std::string&) { return out.find("prompt: ") != std::string::npos; }, 40s))
        << "no report of the failed start\n" << host.out() << server.err();
    // The failed session is closed before the report: every request the
    // start made is in the server's log once the TEARDOWN is.
    ASSERT_TRUE(server.waitUntil(
        [](const std::string&, const std::string& err) { return requestsIn(err, "TEARDOWN") >= 1; }, 20s))
        << server.err();
    EXPECT_EQ(requestsOf("PAUSE"), 1) << server.err();
    const std::optional<std::int32_t> state = buttonState();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state & kViewBit, 0);
}


// A sound device for the host: a private PulseAudio server with a sink that
// discards what it gets (Debian's pulseaudio; missing, the test skips, or fails under CI).
class SoundDeviceEndToEnd : public ViewerEndToEnd {
protected:
    void SetUp() override
    {
        const QString program = QStandardPaths::findExecutable("pulseaudio");
        if (program.isEmpty())
            KD_MISSING_TOOL() << "pulseaudio (Debian package pulseaudio) is not installed";
        const std::string socket = (sound.path() / "native").string();
        kdtest::writeFile(sound.path() / "default.pa",
                          "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket +
                              "\nload-module module-null-sink sink_name=silent\nset-default-sink silent\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(sound.path().string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(sound.path().string()));
        env.insert("PULSE_RUNTIME_PATH", QString::fromStdString(sound.path().string()));
        ASSERT_TRUE(daemon.start(program,
                                 {"-n", "-F", QString::fromStdString((sound.path() / "default.pa").string()),
                                  "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"},
                                 env))
            << daemon.error();
        ASSERT_TRUE(kdtest::waitFor([&] { return fs::exists(socket); }, 20s)) << daemon.err();
        hostEnvironment.insert("PULSE_SERVER", QString::fromStdString("unix:" + socket));
        ViewerEndToEnd::SetUp();
    }

    void TearDown() override
    {
        ViewerEndToEnd::TearDown();
        if (daemon.started())
            daemon.finish(5s);
    }

    kdtest::TempDir sound;
    ChildProcess daemon;
};

// The graph renders the audio output for the default audio format when the
// control is made, so the mute button is there as soon as the view runs.
TEST_F(SoundDeviceEndToEnd, MuteIsThereOnceTheViewRuns)
{
    constexpr std::int32_t kMuteBit = 1 << 24;
    EXPECT_EQ(run("call SetMute true", "SetMute -> "), "SetMute -> true (Bool)") << host.out();
    const std::optional<std::int32_t> state = buttonState();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state & kMuteBit, kMuteBit);
    EXPECT_EQ(run("call SetMute false", "SetMute -> "), "SetMute -> false (Bool)");
}

}  // namespace
}  // namespace viewertest
