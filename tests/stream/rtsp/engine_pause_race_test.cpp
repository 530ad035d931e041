// The data stop while a caller pauses: the engine's own PAUSE on the data
// time-out must not take over a caller's PAUSE, or the caller waits out its
// whole limit for a reply that already came.

#include "engine_fixture.h"

#include <algorithm>

namespace enginetest {
namespace {

TEST_F(EngineTest, ADataTimeoutWhileACallersPauseIsAnsweredSendsNoSecondPause)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(run([&] { return engine->Play(); }));
    server.addFault({"PAUSE", sim::StepFaultKind::SplitReply});
    auto pause = std::async(std::launch::async, [&] { return engine->Pause(); });
    ASSERT_TRUE(server.waitForRequests(6, 5s));
    link.dataTimeout = true;  // the engine sees it before the reply's second half
    const bool ended = waitUntil([&] { return pause.wait_for(0ms) == std::future_status::ready; }, 10s);
    if (!ended)
        clock.advance(21s);  // frees the caller so that the test can end
    EXPECT_TRUE(ended) << "the caller's PAUSE waited past its reply";
    EXPECT_TRUE(pause.get());
    EXPECT_EQ(engine->GetResultCode(), CRtspComm::kPauseDone);
    EXPECT_EQ(engine->GetSessionState(), CRtspComm::kReady);
    EXPECT_FALSE(link.dataTimeout.load()) << "the time-out is taken";
    kdtest::pumpEvents(50ms);
    const auto all = methods();
    EXPECT_EQ(std::count(all.begin(), all.end(), "PAUSE"), 1) << "one PAUSE";
    EXPECT_TRUE(run([&] { return engine->Play(); })) << "the link plays again";
}

}  // namespace
}  // namespace enginetest
