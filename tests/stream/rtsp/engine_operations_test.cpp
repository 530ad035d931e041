// Play, Pause, Close and the capture-trigger reply after a connect: their
// results and codes per server behaviour, the link events they touch, and
// the link's data-ended and data-timeout events. Deadlines run on the fake
// clock.

#include "engine_fixture.h"

#include <ostream>

namespace enginetest {
namespace {

using K = sim::StepFaultKind;

enum class Op { Play, Pause, Close, SendParameter };

// One row: an operation, the server's behaviour towards it, and the result, code and session state
// it must leave. The result and the code are separate: a refused Close still returns true but
// leaves 201.
struct OperationCase {
    const char* name;
    Op op;
    // Added only after the set-up requests have been answered, so it meets the operation under
    // test and not the connect or the Play before a Pause.
    std::optional<sim::StepFault> fault;
    // What the fake link answers when the engine waits for the receiver. In the Pause rows it
    // decides between codes 400 and 401, while Pause returns true either way.
    bool receiverFinishes;
    bool result;
    int code;  // -1: not looked at
    int stateAfter;
    // Needed in the rows with a silent server: the engine's deadline runs on the fake clock, so
    // without the move the operation would wait until the fixture gives up after 40 s.
    bool deadline;  // the clock moves past the deadline
};

// Test output names the row, not its bytes.
void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.name;
}

// EngineTest already derives from the gtest Test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OperationTable : public EngineTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTable, LeavesItsResultAndCode)
{
    const OperationCase& c = GetParam();
    ASSERT_TRUE(connect());
    // Pause sends a request only while playing. In Ready it returns true at once, and the fault
    // and deadline rows would test nothing.
    if (c.op == Op::Pause)
        ASSERT_TRUE(run([&] { return engine->Play(); }));
    if (c.fault)
        server.addFault(*c.fault);
    link.receiverFinishes = c.receiverFinishes;
    // Taken after the set-up, so that before + 1 is the operation's own request: 5 for a Close
    // after the four requests of a connect, 6 for a Pause that also needed a Play.
    const std::size_t before = server.requests().size();
    const auto op = [&] {
        switch (c.op) {
        case Op::Play: return engine->Play();
        case Op::Pause: return engine->Pause();
        case Op::Close: return engine->Close();
        case Op::SendParameter: return engine->SendCaptureTriggerReturnCode(3);
        }
        return false;
    };
    // With a deadline, the clock moves only once the server holds the request, so the time runs
    // out while the engine waits for the reply. A count of 0 leaves the clock alone.
    EXPECT_EQ(run(op, c.deadline ? before + 1 : 0), c.result);
    if (c.code >= 0)
        EXPECT_EQ(engine->GetResultCode(), c.code);
    EXPECT_EQ(engine->GetSessionState(), c.stateAfter);
}

// A refused and a silent PLAY end alike, with 301 and the state still Ready. Close tells them
// apart: a refusal ends in Init with 201, while silence returns false with 204 and leaves the
// state at Ready. A silent PAUSE leaves the session Playing.
INSTANTIATE_TEST_SUITE_P(
    Engine, OperationTable,
    ::testing::Values(
        OperationCase{"playAccepted", Op::Play, std::nullopt, true, true, -1, CRtspComm::kPlaying, false},
        OperationCase{"playRefused", Op::Play, sim::StepFault{"PLAY", K::Refuse, 454}, true, false, 301,
                      CRtspComm::kReady, false},
        OperationCase{"playSilent", Op::Play, sim::StepFault{"PLAY", K::Silence}, true, false, 301, CRtspComm::kReady,
                      true},
        OperationCase{"pauseReceiverFinished", Op::Pause, std::nullopt, true, true, 400, CRtspComm::kReady, false},
        OperationCase{"pauseReceiverLate", Op::Pause, std::nullopt, false, true, 401, CRtspComm::kReady, false},
        OperationCase{"pauseSilent", Op::Pause, sim::StepFault{"PAUSE", K::Silence}, true, false, 404,
                      CRtspComm::kPlaying, true},
        OperationCase{"closeAccepted", Op::Close, std::nullopt, true, true, 200, CRtspComm::kInit, false},
        OperationCase{"closeRefused", Op::Close, sim::StepFault{"TEARDOWN", K::Refuse, 454}, true, true, 201,
                      CRtspComm::kInit, false},
        OperationCase{"closeSilent", Op::Close, sim::StepFault{"TEARDOWN", K::Silence}, true, false, 204,
                      CRtspComm::kReady, true},
        OperationCase{"parameterAccepted", Op::SendParameter, std::nullopt, true, true, -1, CRtspComm::kReady, false},
        OperationCase{"parameterRefused", Op::SendParameter, sim::StepFault{"SET_PARAMETER", K::Refuse, 451}, true,
                      false, 500, CRtspComm::kReady, false},
        OperationCase{"parameterSilent", Op::SendParameter, sim::StepFault{"SET_PARAMETER", K::Silence}, true, false,
                      500, CRtspComm::kReady, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, PlayAndPauseTouchTheLinkEvents)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    EXPECT_EQ(link.receiveStarts.load(), 1) << "receive-start before PLAY";
    EXPECT_EQ(link.receiverStops.load(), 0);
    ASSERT_TRUE(run([&] { return engine->Pause(); }));
    EXPECT_EQ(link.receiverStops.load(), 1);
    // The engine waits for the receiver once per Pause, after telling it to stop.
    EXPECT_EQ(link.finishedWaits.load(), 1);
}

TEST_F(EngineTest, ATimedOutCloseClosesBothSocketsAnyway)
{
    ASSERT_TRUE(connect());
    server.addFault({"TEARDOWN", K::Silence});
    // Five requests are the four of the connect plus the TEARDOWN, which the server leaves
    // unanswered.
    EXPECT_FALSE(run([&] { return engine->Close(); }, 5));
    EXPECT_EQ(engine->GetResultCode(), CRtspComm::kTeardownTimedOut);
    EXPECT_EQ(engine->RtspSocket(), -1);
    EXPECT_EQ(engine->RtpSocket(), -1);
    // The shared slots must be emptied together with the engine's own sockets, or their other
    // users would keep a descriptor that is already closed.
    EXPECT_EQ(socketSlots[0].load(), -1);
    EXPECT_EQ(socketSlots[1].load(), -1);
}

TEST_F(EngineTest, OperationsOutOfStateEndAtOnce)
{
    // Before any connect: PLAY and PAUSE have nothing to send.
    EXPECT_FALSE(run([&] { return engine->Play(); }));
    EXPECT_FALSE(run([&] { return engine->Pause(); }));
    ASSERT_TRUE(connect());
    EXPECT_TRUE(run([&] { return engine->Pause(); })) << "Pause in Ready: still Ready";
    // The four are the connect's own requests. Other tests here count on this number: a first PLAY
    // is request 5 and the PAUSE after it request 6.
    EXPECT_EQ(methods().size(), 4u) << "nothing sent";
}

TEST_F(EngineTest, DataEndedWhilePlayingReturnsToReadyWith401)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    // The engine takes the flag with an exchange, so setting it once gives one event.
    link.dataEnded = true;
    EXPECT_TRUE(waitUntil([&] { return engine->GetSessionState() == CRtspComm::kReady; }));
    // The test waited for the state alone, so the code and the finished wait must be in place by
    // the time the state reads Ready. The code is 401 although the fake link reports a finished
    // receiver.
    EXPECT_EQ(engine->GetResultCode(), CRtspComm::kReceiverNotFinished);
    EXPECT_EQ(link.finishedWaits.load(), 1);
    EXPECT_EQ(methods().back(), "PLAY") << "no request";
}

// The data ends (the stream's end mark) while a PAUSE is on its way: the
// PAUSE's reply still ends the caller's wait at once, without waiting out
// the 20 s deadline.
TEST_F(EngineTest, DataEndingWhileAPauseIsAnsweredEndsThePause)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    server.addFault({"PAUSE", sim::StepFaultKind::SplitReply});
    // Started directly and not through run, because the test has to raise the data-ended event
    // while Pause is still waiting.
    auto pause = std::async(std::launch::async, [&] { return engine->Pause(); });
    ASSERT_TRUE(server.waitForRequests(6, 5s));
    link.dataEnded = true;  // the engine sees it before the reply's second half
    // The fake clock stands still during these 5 real seconds, so only the reply can end the
    // Pause, not its deadline.
    const bool ended = waitUntil([&] { return pause.wait_for(0ms) == std::future_status::ready; }, 5s);
    if (!ended)
        clock.advance(21s);  // frees the caller so that the test can end
    EXPECT_TRUE(ended) << "the PAUSE waited for its deadline";
    EXPECT_TRUE(pause.get());
    // The caller gets the code of its own Pause, not the kReceiverNotFinished that data ending by
    // itself leaves.
    EXPECT_EQ(engine->GetResultCode(), CRtspComm::kPauseDone);
    EXPECT_EQ(engine->GetSessionState(), CRtspComm::kReady);
    EXPECT_TRUE(run([&] { return engine->Play(); })) << "the link plays again";
}

TEST_F(EngineTest, DataTimeoutWhilePlayingSendsPauseAndReturnsToReady)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    link.dataTimeout = true;
    EXPECT_TRUE(waitUntil([&] { return engine->GetSessionState() == CRtspComm::kReady; }));
    // The state can turn Ready before the server has read the PAUSE, so the test waits for request
    // 6 before looking at the last method.
    ASSERT_TRUE(server.waitForRequests(6, 5s));
    EXPECT_EQ(methods().back(), "PAUSE");
    // Gives the engine time to read the PAUSE's reply; a stop signal raised by that reply would
    // otherwise come after the check.
    kdtest::pumpEvents(50ms);
    EXPECT_EQ(link.receiverStops.load(), 0) << "no caller waits for that PAUSE";
    // The link plays again afterwards.
    EXPECT_TRUE(run([&] { return engine->Play(); }));
}

TEST_F(EngineTest, ALostConnectionWhilePlayingStopsTheReceiverAndPostsNotice3)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    // Makes the engine's wait for the receiver fail, which matches the kReceiverNotFinished code
    // expected below.
    link.receiverFinishes = false;
    server.closeConnection();
    EXPECT_TRUE(waitUntil([&] { return engine->GetSessionState() == CRtspComm::kInit; }));
    // The notice reaches the handler through the message target and may arrive after the state
    // change, so it has its own wait. The comparison with a one-element list also rules out a
    // second notice.
    EXPECT_TRUE(waitUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, std::vector<int>{CRtspComm::kNoticeConnectionClosed});
    EXPECT_EQ(link.receiverStops.load(), 1);
    EXPECT_EQ(engine->GetResultCode(), CRtspComm::kReceiverNotFinished);
    EXPECT_EQ(socketSlots[0].load(), -1);
    EXPECT_EQ(socketSlots[1].load(), -1);
    EXPECT_TRUE(connect()) << "and connects again";
}

TEST_F(EngineTest, StoppingTheEngineEndsAWaitingCaller)
{
    server.addFault({"DESCRIBE", K::Silence});
    auto result = std::async(std::launch::async, [&] { return engine->Connect("127.0.0.1", server.port(), 0, 0, nullptr, 0); });
    // DESCRIBE is the second request of a connect. Once it has arrived the caller is waiting for a
    // reply that will not come, and as the clock stands still only Stop can release it.
    ASSERT_TRUE(server.waitForRequests(2, 5s));
    engine->Stop();
    EXPECT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    // Called on the test thread itself: if it waited, nothing would move the clock or pump events
    // to end it.
    EXPECT_FALSE(engine->Connect("127.0.0.1", server.port(), 0, 0, nullptr, 0)) << "no thread: no wait at all";
}

}  // namespace
}  // namespace enginetest
