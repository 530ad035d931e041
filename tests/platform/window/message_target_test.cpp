/*
 * Checks message targets: objects that receive numbered messages with two integer parameters and
 * run the handler set for that number on the GUI thread. A post may come from any thread and only
 * queues the message, while send runs the handler within the call and is refused on other threads.
 * The tests occupy the GUI thread themselves, so posted messages and timers reach a handler only
 * while they pump events through the kdtest helpers. A target can also be addressed by its id,
 * which may outlive it; a post then reports failure. Numbered timers share one handler of their
 * own, which is told the timer's number.
 */
#include "platform/window/message_target.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using platform::LParam;
using platform::MessageTarget;
using platform::TargetId;
using platform::WParam;
using namespace std::chrono_literals;

namespace {

constexpr unsigned kMsgData = platform::kWmUser + 1;
// The fixture sets no handler for this number or for kMsgApp, so tests can use them as unknown
// messages or set handlers of their own.
constexpr unsigned kMsgOther = platform::kWmUser + 2;
constexpr unsigned kMsgApp = platform::kWmApp + 7;

struct Delivery {
    // Taken inside the handler, because afterwards the thread it ran on can no longer be told.
    bool onGuiThread;
    WParam w;
    LParam l;
};

// A target whose kMsgData handler records every delivery.
class RecordingTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = std::make_unique<MessageTarget>();
        // The list has no lock. The handler and the test body both use it on the GUI thread, so it
        // depends on the very rule that the first test checks.
        target->setHandler(kMsgData, [this](WParam w, LParam l) -> LParam {
            deliveries.push_back({QThread::currentThread() == qApp->thread(), w, l});
            return 0;
        });
    }

    std::unique_ptr<MessageTarget> target;
    std::vector<Delivery> deliveries;
};

TEST_F(RecordingTarget, PostsFromSeveralThreadsArriveOnGuiThreadInPerThreadOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    const TargetId id = target->id();
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread starts.
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Half through the id, half through the object: both are
                // meant for worker threads.
                const bool ok = (i % 2) ? MessageTarget::post(id, kMsgData, WParam(t), LParam(i) - 100)
                                        : target->post(kMsgData, WParam(t), LParam(i) - 100);
                if (!ok)
                    ++refused;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(refused, 0);

    // Waiting for at least 1000 deliveries and then pumping a little longer lets surplus ones
    // arrive, so the exact comparison below also catches a message delivered twice.
    ASSERT_TRUE(kdtest::waitFor([&] { return deliveries.size() >= kThreads * kPerThread; }, 10s));
    kdtest::pumpEvents(20ms);
    ASSERT_EQ(deliveries.size(), size_t(kThreads * kPerThread));

    // The next value due from each thread. The first from a thread must be -100, then -99, up to
    // 149; threads may mix freely, but a lost or swapped message breaks its own thread's run.
    std::vector<LParam> next(kThreads, -100);
    for (const Delivery& d : deliveries) {
        EXPECT_TRUE(d.onGuiThread);
        // This has to stop the test, since d.w is used as an index right below.
        ASSERT_LT(d.w, WParam(kThreads));
        EXPECT_EQ(d.l, next[d.w]) << "thread " << d.w;
        next[d.w] = d.l + 1;
    }
}

TEST_F(RecordingTarget, PostedMessagesWaitForTheEventLoop)
{
    ASSERT_TRUE(target->post(kMsgData, 1, 2));
    // Even a post from the GUI thread itself does not call the handler directly.
    EXPECT_TRUE(deliveries.empty());
    ASSERT_TRUE(kdtest::waitFor([&] { return !deliveries.empty(); }, 2s));
    EXPECT_EQ(deliveries[0].w, 1u);
    EXPECT_EQ(deliveries[0].l, 2);
}

TEST_F(RecordingTarget, ExtremeParameterValuesPassUnchanged)
{
    // Full-width patterns: all bits set, the top bit alone, and both ends of LParam. Passing them
    // through a narrower type on the way would change them.
    const std::pair<WParam, LParam> cases[] = {
        {0, 0},
        {~WParam(0), -1},
        {WParam(1) << (sizeof(WParam) * 8 - 1), std::numeric_limits<LParam>::min()},
        {12345, std::numeric_limits<LParam>::max()},
    };
    for (const auto& [w, l] : cases)
        ASSERT_TRUE(target->post(kMsgData, w, l));
    ASSERT_TRUE(kdtest::waitFor([&] { return deliveries.size() == std::size(cases); }, 2s));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(deliveries[i].w, cases[i].first);
        EXPECT_EQ(deliveries[i].l, cases[i].second);
    }
}

TEST_F(RecordingTarget, SendIsSynchronousAndReturnsHandlerResult)
{
    // 4 * 10 + 2 gives 42, so both parameters arrive in their places and the handler's result
    // comes back.
    target->setHandler(kMsgApp, [](WParam w, LParam l) -> LParam { return LParam(w) * 10 + l; });
    EXPECT_EQ(target->send(kMsgApp, 4, 2), 42);

    target->send(kMsgData, 7, 8);
    ASSERT_EQ(deliveries.size(), 1u);  // no event loop needed
    EXPECT_EQ(deliveries[0].w, 7u);

    // Unknown messages are ignored with result 0, posted or sent.
    EXPECT_EQ(target->send(kMsgOther, 1, 1), 0);
    // True says only that the message was queued, not that a handler exists for it. The pump
    // afterwards lets it arrive and be dropped.
    EXPECT_TRUE(target->post(kMsgOther, 1, 1));
    kdtest::pumpEvents(20ms);
    EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(RecordingTarget, SendFromAnotherThreadIsRefused)
{
    // The recording handler returns 0 as well, so the result alone does not prove a refusal; the
    // empty list does. Starting at -1 shows that send returned a value at all.
    LParam result = -1;
    std::thread other([&] { result = target->send(kMsgData, 1, 1); });
    other.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(RecordingTarget, HandlersCanBeReplacedAndRemovedEvenWhileRunning)
{
    int firstRuns = 0;
    int secondRuns = 0;
    target->setHandler(kMsgOther, [&](WParam, LParam) -> LParam {
        ++firstRuns;
        // Replacing the running handler must not destroy it mid-call.
        target->setHandler(kMsgOther, [&](WParam, LParam) -> LParam { return ++secondRuns; });
        // This reads a captured reference after the handler has been replaced. If setHandler
        // destroyed the old function at once, the capture would be gone here.
        return firstRuns;
    });
    EXPECT_EQ(target->send(kMsgOther), 1);
    EXPECT_EQ(target->send(kMsgOther), 1);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);

    // A null handler removes the entry, so the number behaves like an unknown message again and
    // gives 0.
    target->setHandler(kMsgOther, nullptr);
    EXPECT_EQ(target->send(kMsgOther), 0);
    EXPECT_EQ(secondRuns, 1);
}

TEST(MessageTarget, IdsAreUniqueAndNeverReused)
{
    TargetId last = 0;
    for (int i = 0; i < 5; ++i) {
        MessageTarget t;
        EXPECT_NE(t.id(), 0u);
        // Each target dies at the end of its pass and the next may well take the same address, yet
        // its id must be greater. An old id therefore can never reach a newer target.
        EXPECT_GT(t.id(), last);
        EXPECT_TRUE(MessageTarget::exists(t.id()));
        last = t.id();
    }
    EXPECT_FALSE(MessageTarget::exists(last));
    EXPECT_FALSE(MessageTarget::exists(0));
    EXPECT_FALSE(MessageTarget::post(TargetId(0), kMsgData));
}

TEST(MessageTarget, PostToDestroyedTargetFails)
{
    TargetId id = 0;
    {
        MessageTarget t;
        id = t.id();
        EXPECT_TRUE(MessageTarget::post(id, kMsgData));
    }
    EXPECT_FALSE(MessageTarget::exists(id));
    EXPECT_FALSE(MessageTarget::post(id, kMsgData, 1, 2));
    kdtest::pumpEvents(10ms);
}

TEST(MessageTarget, MessagesQueuedBeforeDestructionAreNeverDelivered)
{
    // The handler shares ownership of the counter, so a late delivery would still be counted after
    // the target and this test's pointer to it are gone.
    auto delivered = std::make_shared<std::atomic<int>>(0);
    auto t = std::make_unique<MessageTarget>();
    t->setHandler(kMsgData, [delivered](WParam, LParam) -> LParam {
        ++*delivered;
        return 0;
    });
    const TargetId id = t->id();
    std::thread worker([id] {
        for (int i = 0; i < 50; ++i)
            MessageTarget::post(id, kMsgData, WParam(i));
    });
    // Joining before the reset puts all 50 posts ahead of the destruction, and no events are
    // pumped in between, so they are still queued when the target goes.
    worker.join();
    t.reset();
    kdtest::pumpEvents(50ms);
    EXPECT_EQ(*delivered, 0);
}

// Workers keep posting through the id while the GUI thread destroys the
// target: posting must stay safe (no use after free under AddressSanitizer),
// refuse once the target is gone, and nothing is delivered afterwards.
TEST(MessageTarget, WorkersPostingDuringDestructionAreSafe)
{
    for (int round = 0; round < 20; ++round) {
        auto delivered = std::make_shared<std::atomic<int>>(0);
        auto t = std::make_unique<MessageTarget>();
        t->setHandler(kMsgData, [delivered](WParam, LParam) -> LParam {
            ++*delivered;
            return 0;
        });
        const TargetId id = t->id();

        std::atomic<bool> stop{false};
        std::atomic<int> acceptedAfterGone{0};
        std::atomic<bool> gone{false};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w) {
            workers.emplace_back([&] {
                while (!stop) {
                    // Read before the post. gone is set only after the destruction has finished,
                    // so a post begun with wasGone true has to fail. Read afterwards, the flag
                    // could blame a post that was rightly accepted just before the end.
                    const bool wasGone = gone;
                    if (MessageTarget::post(id, kMsgData) && wasGone)
                        ++acceptedAfterGone;
                }
            });
        }
        kdtest::pumpEvents(2ms);
        t.reset();
        gone = true;
        // The handler runs on this thread, so the number cannot move between the reset and this
        // line. Whatever is added later was delivered after the destruction.
        const int deliveredAtDestruction = *delivered;
        std::this_thread::sleep_for(2ms);
        stop = true;
        for (auto& w : workers)
            w.join();
        // The workers have stopped, so this pump would bring out any message still queued for the
        // dead target.
        kdtest::pumpEvents(5ms);

        EXPECT_EQ(acceptedAfterGone, 0);
        EXPECT_EQ(*delivered, deliveredAtDestruction);
    }
}

TEST(MessageTarget, HandlerMayDeleteItsTargetLater)
{
    // The QPointer turns null when the object is deleted, which is how the test sees that the
    // deferred deletion happened.
    QPointer<MessageTarget> t = new MessageTarget;
    const TargetId id = t->id();
    int runs = 0;
    t->setHandler(kMsgData, [&, raw = t.data()](WParam, LParam) -> LParam {
        ++runs;
        // deleteLater only queues the deletion, so the handler returns into a target that still
        // exists. The event loop deletes it afterwards, and a later post by id fails.
        raw->deleteLater();
        return 0;
    });
    ASSERT_TRUE(MessageTarget::post(id, kMsgData));
    ASSERT_TRUE(kdtest::waitFor([&] { return t.isNull(); }, 2s));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(MessageTarget::post(id, kMsgData));
}

// Timers -----------------------------------------------------------------

class TimerTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        target.setTimerHandler([this](unsigned n) { ++fired[n]; });
    }
    int firedCount(unsigned n) const
    {
        // Looked up without operator[], which would add an entry for each number asked about.
        // Tests read the map's keys and size as the set of timers that really fired.
        auto it = fired.find(n);
        return it == fired.end() ? 0 : it->second;
    }

    MessageTarget target;
    std::map<unsigned, int> fired;
};

TEST_F(TimerTarget, TimersFireWithTheirNumbers)
{
    ASSERT_TRUE(target.setTimer(1, 5));
    ASSERT_TRUE(target.setTimer(77, 7));
    EXPECT_TRUE(target.timerRunning(1));
    EXPECT_TRUE(target.timerRunning(77));
    EXPECT_FALSE(target.timerRunning(2));

    // Three firings of each show that a timer repeats until it is stopped.
    ASSERT_TRUE(kdtest::waitFor([&] { return firedCount(1) >= 3 && firedCount(77) >= 3; }, 5s));
    for (const auto& [n, count] : fired)
        EXPECT_TRUE(n == 1 || n == 77) << "unexpected timer number " << n;
}

TEST_F(TimerTarget, IntervalZeroStopsTheTimer)
{
    ASSERT_TRUE(target.setTimer(3, 5));
    ASSERT_TRUE(kdtest::waitFor([&] { return firedCount(3) >= 1; }, 5s));
    // Stopping through interval 0 reports success whether or not the timer runs, unlike killTimer,
    // which returns false when there was nothing to stop.
    EXPECT_TRUE(target.setTimer(3, 0));
    EXPECT_FALSE(target.timerRunning(3));
    const int before = firedCount(3);
    kdtest::pumpEvents(60ms);
    EXPECT_EQ(firedCount(3), before);
    // Interval 0 on a timer that does not run is harmless.
    EXPECT_TRUE(target.setTimer(4, 0));
    EXPECT_FALSE(target.timerRunning(4));
}

TEST_F(TimerTarget, RestartReplacesTheRunningTimer)
{
    // A long interval replaced by a short one must fire soon.
    ASSERT_TRUE(target.setTimer(9, 600000));
    ASSERT_TRUE(target.setTimer(9, 5));
    ASSERT_TRUE(kdtest::waitFor([&] { return firedCount(9) >= 1; }, 5s));

    // Restarting many times must leave one timer: after one kill nothing
    // may keep firing.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(target.setTimer(9, 5));
    // One kill must end it after eleven restarts. A timer left behind by one of them would go on
    // raising the count during the pump below.
    EXPECT_TRUE(target.killTimer(9));
    const int before = firedCount(9);
    kdtest::pumpEvents(60ms);
    EXPECT_EQ(firedCount(9), before);
    EXPECT_TRUE(fired.size() == 1);
}

TEST_F(TimerTarget, KillTimerReportsWhetherItRan)
{
    EXPECT_FALSE(target.killTimer(12));
    ASSERT_TRUE(target.setTimer(12, 1000));
    EXPECT_TRUE(target.killTimer(12));
    EXPECT_FALSE(target.killTimer(12));
    EXPECT_FALSE(target.timerRunning(12));
}

TEST_F(TimerTarget, HandlerCanStopItsOwnTimer)
{
    // Replaces the fixture's handler. Killing the timer from within its own call must leave the
    // handler and the other timer working, and the count must stay at 1 through the extra pumping.
    target.setTimerHandler([this](unsigned n) {
        ++fired[n];
        target.killTimer(n);
    });
    ASSERT_TRUE(target.setTimer(5, 5));
    ASSERT_TRUE(target.setTimer(6, 5));
    ASSERT_TRUE(kdtest::waitFor([&] { return firedCount(5) == 1 && firedCount(6) == 1; }, 5s));
    kdtest::pumpEvents(40ms);
    EXPECT_EQ(firedCount(5), 1);
    EXPECT_EQ(firedCount(6), 1);
}

}  // namespace
