// The worker thread's life, the deadline on a replaceable clock and the
// socket error codes.

#include "stream/rtsp/deadline_timer.h"
#include "stream/rtsp/socket_error_codes.h"
#include "stream/rtsp/worker_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace stream::rtsp {
namespace {

using namespace std::chrono_literals;

class CountingThread final : public WorkerThread {
public:
    // The thread calls the overrides below and uses this class's counters, so it has to be joined
    // here, before those members are destroyed. A base destructor would run too late for that.
    // After a test's own Stop this second call finds no thread and does nothing.
    ~CountingThread() override { Stop(); }
    std::atomic<int> starts{0};
    std::atomic<int> ticks{0};
    std::atomic<int> exits{0};
    // -1 means that the exit hook has not run, which a count of 0 ticks could not show.
    std::atomic<int> ticksAtExit{-1};
    std::atomic<bool> blockInTick{false};

protected:
    void OnThreadStart() override { ++starts; }
    void OnThreadExit() override
    {
        // The tick count is stored before the exit is counted, so whoever sees exits at 1 also
        // finds the final count here.
        ticksAtExit = ticks.load();
        ++exits;
    }
    void Tick() override
    {
        // Counted before the wait, so a test can see that a tick has begun while that tick is
        // still blocked.
        ++ticks;
        // A wait far longer than any test: only the stop can end it.
        while (blockInTick.load() && sleepOrStop(60s)) {
        }
    }
};

bool waitUntil(const std::function<bool()>& pred)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!pred() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    // The condition is asked once more after the deadline, so one that came true during the last
    // sleep still counts.
    return pred();
}

TEST(EngineWorkerThread, StartsSuspendedRunsTicksAndStopsByJoining)
{
    CountingThread t;
    EXPECT_EQ(t.state(), WorkerThread::kSuspended);
    EXPECT_EQ(t.ticks.load(), 0) << "construction does not run it";
    ASSERT_TRUE(t.Start());
    EXPECT_FALSE(t.Start()) << "a running thread cannot start again";
    EXPECT_EQ(t.state(), WorkerThread::kRunning);
    EXPECT_TRUE(waitUntil([&] { return t.ticks.load() >= 3; }));
    // Priority can be set only while there is a thread: the same call is expected to fail after
    // Stop.
    EXPECT_TRUE(t.SetPriority(-1)) << "below normal needs no privilege";
    t.Stop();
    EXPECT_EQ(t.state(), WorkerThread::kNoThread);
    EXPECT_EQ(t.starts.load(), 1);
    EXPECT_EQ(t.exits.load(), 1);
    // Stop returned after the thread's last act: the count it left is final.
    EXPECT_EQ(t.ticks.load(), t.ticksAtExit.load()) << "no tick after the thread's exit";
    // Stop is final. The object stays in kNoThread and cannot be started a second time, so a new
    // run needs a new object.
    EXPECT_FALSE(t.Start());
    EXPECT_FALSE(t.SetPriority(-1));
    t.Stop();  // nothing in state 0
}

TEST(EngineWorkerThread, StopEndsAWaitInsideATick)
{
    CountingThread t;
    // Set before Start, so that the very first tick already blocks.
    t.blockInTick = true;
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(waitUntil([&] { return t.ticks.load() >= 1; }));
    // The tick waits a minute unless the stop ends the wait; a stop that
    // still runs after half of it has not ended the wait.
    auto stopped = std::async(std::launch::async, [&] { t.Stop(); });
    // Stop runs on another thread so that this one can put a limit on it. 30 s is half the tick's
    // wait, which leaves a slow machine ample time.
    EXPECT_EQ(stopped.wait_for(30s), std::future_status::ready) << "the wait ended on the stop, not on its own";
    stopped.get();
    EXPECT_EQ(t.exits.load(), 1);
}

TEST(EngineWorkerThread, StoppingASuspendedThreadRunsNothing)
{
    CountingThread t;
    t.Stop();
    EXPECT_EQ(t.state(), WorkerThread::kNoThread);
    // The sum is 0 only if the start hook, the tick and the exit hook were all skipped, since none
    // of the counters goes below 0.
    EXPECT_EQ(t.starts.load() + t.ticks.load() + t.exits.load(), 0);
}

TEST(EngineDeadlineTimer, ArmsExpiresOnceAndDisarms)
{
    ManualClock clock;
    DeadlineTimer timer(clock);
    EXPECT_FALSE(timer.IsArmed());
    EXPECT_FALSE(timer.Expired());
    const struct {
        int tenths;
        std::chrono::milliseconds before;
        // Arm takes tenths of a second: 200 is 20 s, so the timer is still running at 19999 ms and
        // expires at 20000. The last row shows the upper limit: 9999 would be 999.9 s, but the
        // timer expires at 600 s, just as it does for 6000.
        std::chrono::milliseconds after;
    } cases[] = {{200, 19999ms, 1ms}, {10, 999ms, 1ms}, {6000, 599999ms, 1ms}, {9999, 599999ms, 1ms}};
    for (const auto& c : cases) {
        timer.Arm(c.tenths);
        EXPECT_TRUE(timer.IsArmed());
        clock.advance(c.before);
        EXPECT_FALSE(timer.Expired()) << c.tenths;
        clock.advance(c.after);
        EXPECT_TRUE(timer.Expired()) << c.tenths;
        EXPECT_FALSE(timer.IsArmed());
        // The first true answer also disarms the timer, so a caller that polls must act on it at
        // once. It also leaves the timer ready for the next row's Arm.
        EXPECT_FALSE(timer.Expired()) << "each expiry is reported once";
    }
    // Zero and negative times leave the timer unarmed; they do not mean an immediate expiry.
    timer.Arm(0);
    EXPECT_FALSE(timer.IsArmed());
    timer.Arm(-5);
    EXPECT_FALSE(timer.IsArmed());
    timer.Arm(200);
    timer.Disarm();
    clock.advance(1h);
    EXPECT_FALSE(timer.Expired());
}

TEST(EngineSocketErrorCodes, KeepTheClassicNumbersAndNeverPassForEngineCodes)
{
    // Different errors may share a code: EPIPE and ECONNRESET both give 10054. An error without a
    // number of its own, here 0 and 9999, gives 10107.
    const struct {
        int error;
        int code;
    } cases[] = {{ECONNRESET, 10054}, {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {EHOSTUNREACH, 10065},
                 {ENETUNREACH, 10051}, {EADDRINUSE, 10048}, {EPIPE, 10054}, {0, 10107}, {9999, 10107}};
    for (const auto& c : cases)
        EXPECT_EQ(socketErrorFromErrno(c.error), c.code) << c.error;
    // The engine's own results are three-digit numbers such as 101 or 401. Keeping socket errors
    // at 10000 and above lets one integer carry either kind, and the caller can tell them apart.
    for (int e = 0; e < 200; ++e)
        EXPECT_GE(socketErrorFromErrno(e), 10000) << e;
    EXPECT_EQ(socketErrorFromResolver(EAI_NONAME, 0), 11001);
    EXPECT_EQ(socketErrorFromResolver(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(socketErrorFromResolver(EAI_FAIL, 0), 11003);
    // Only for EAI_SYSTEM does the second argument matter: the resolver then leaves the real cause
    // in errno, and ECONNREFUSED gives 10061 as it does above.
    EXPECT_EQ(socketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

}  // namespace
}  // namespace stream::rtsp
