/*
 * Checks counting semaphores that are reached by name through copyable handles. A create puts a
 * name into use with a count and a maximum, open finds a name that is still in use, and waits and
 * releases then move the count between zero and that maximum. Copies and opened handles act on one
 * shared count, so threads meet either by copying a handle or by opening the name. The name goes
 * away with the last handle, and a later create starts afresh. Refusals show as false or as an
 * invalid handle, and several tests read the count afterwards to see that a refusal changed
 * nothing.
 */
#include "platform/sync/named_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

using platform::NamedSemaphore;
using namespace std::chrono_literals;

namespace {

// Each test uses its own names so a fault in one cannot leak into another.
std::string uniqueName(const char* tag)
{
    // There is a current test only while one runs, so this must be called from within a test body.
    // The same tag gives the same string throughout a test, for example
    // "Packet/NamesAreIndependent/a", which is how a second create or open reaches the first
    // semaphore.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("Packet/") + info->name() + "/" + tag;
}

TEST(NamedSemaphore, InvalidCountsGiveInvalidHandle)
{
    struct Case {
        int initial;
        int maximum;
    };
    // The maximum must be at least 1 and the initial count must lie within 0 and the maximum. {0,
    // 0} keeps the second rule and fails only on the first; {2, 1} is the reverse.
    const Case cases[] = {{0, 0}, {1, 0}, {-1, 1}, {2, 1}, {0, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial " << c.initial << " maximum " << c.maximum);
        NamedSemaphore s = NamedSemaphore::create(uniqueName("bad"), c.initial, c.maximum);
        EXPECT_FALSE(s.valid());
        // A refused create must not leave the name behind.
        EXPECT_FALSE(NamedSemaphore::open(uniqueName("bad")).valid());
    }
}

TEST(NamedSemaphore, InvalidHandleRefusesEverything)
{
    NamedSemaphore s;
    EXPECT_FALSE(s.valid());
    // The wait without a timeout must return at once here. With no semaphore behind the handle
    // nothing could ever wake it, and the test would hang.
    EXPECT_FALSE(s.wait());
    EXPECT_FALSE(s.wait(10ms));
    EXPECT_FALSE(s.tryWait());
    EXPECT_FALSE(s.release());
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.name(), "");
    s.close();  // harmless
}

TEST(NamedSemaphore, CountsDownToZeroAndUpToMaximum)
{
    NamedSemaphore s = NamedSemaphore::create(uniqueName("s"), 2, 3);
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.name(), uniqueName("s"));
    EXPECT_EQ(s.maximumCount(), 3);

    EXPECT_TRUE(s.tryWait());
    // A timeout of zero still takes a unit that is there; it only rules out blocking. Two units
    // are gone after this line, so the tryWait below finds none.
    EXPECT_TRUE(s.wait(0ms));
    EXPECT_EQ(s.count(), 0);
    EXPECT_FALSE(s.tryWait());

    // No count can be -1, so the values read below were written by release. It reports the count
    // before the addition: 0 when going to 2, then 2 when going to 3.
    int previous = -1;
    EXPECT_TRUE(s.release(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(s.release(1, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(s.count(), 3);
}

TEST(NamedSemaphore, ReleaseThatWouldPassMaximumIsRefused)
{
    NamedSemaphore s = NamedSemaphore::create(uniqueName("lock"), 1, 1);
    ASSERT_TRUE(s.valid());

    struct Case {
        int count;
        bool accepted;
    };
    // Count is 1 of 1: nothing fits. Then after a wait, exactly one fits.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{0, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.count);
        int previous = 42;
        EXPECT_EQ(s.release(c.count, &previous), c.accepted);
        EXPECT_EQ(previous, 42) << "previousCount must stay untouched on refusal";
        EXPECT_EQ(s.count(), 1);
    }

    ASSERT_TRUE(s.wait());
    // The count is 0 of 1, so one of the two units would fit. The release is refused as a whole
    // and not cut down to 1, which the count of 0 shows.
    EXPECT_FALSE(s.release(2));
    EXPECT_EQ(s.count(), 0);
    EXPECT_TRUE(s.release(1));
    EXPECT_EQ(s.count(), 1);
}

TEST(NamedSemaphore, HugeReleaseDoesNotOverflow)
{
    NamedSemaphore s = NamedSemaphore::create(uniqueName("big"), 5, std::numeric_limits<int>::max());
    ASSERT_TRUE(s.valid());
    // 5 plus the largest int does not fit an int, so a check that adds first and compares
    // afterwards would overflow. The release below adds exactly the room that is left and must
    // land on the maximum.
    EXPECT_FALSE(s.release(std::numeric_limits<int>::max()));
    EXPECT_EQ(s.count(), 5);
    EXPECT_TRUE(s.release(std::numeric_limits<int>::max() - 5));
    EXPECT_EQ(s.count(), std::numeric_limits<int>::max());
}

TEST(NamedSemaphore, TimedWaitTimesOut)
{
    NamedSemaphore s = NamedSemaphore::create(uniqueName("s"), 0, 1);
    ASSERT_TRUE(s.valid());
    EXPECT_FALSE(s.wait(50ms));
    // A negative timeout counts as already expired and must not turn into an endless wait. The
    // count stays 0, so a wait that timed out leaves nothing owed.
    EXPECT_FALSE(s.wait(-5ms));
    EXPECT_EQ(s.count(), 0);
}

TEST(NamedSemaphore, WaitIsWokenByReleaseFromAnotherThread)
{
    NamedSemaphore s = NamedSemaphore::create(uniqueName("s"), 0, 1);
    ASSERT_TRUE(s.valid());

    // -1 stands until the waiter has finished; 1 means it took the unit and 0 that it timed out.
    // The ten-second limit makes a lost wakeup fail the test instead of blocking the join.
    std::atomic<int> result{-1};
    std::thread waiter([copy = s, &result]() mutable { result = copy.wait(10000ms) ? 1 : 0; });
    // The release may come before or after the waiter blocks; either way the
    // waiter must take the unit.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(s.release());
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(s.count(), 0);
}

TEST(NamedSemaphore, ReleaseOfSeveralWakesAsManyWaiters)
{
    NamedSemaphore s = NamedSemaphore::create(uniqueName("s"), 0, 3);
    ASSERT_TRUE(s.valid());

    std::atomic<int> woken{0};
    std::atomic<int> timedOut{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        // Opened by name, as other code does.
        waiters.emplace_back([name = uniqueName("s"), &woken, &timedOut] {
            NamedSemaphore h = NamedSemaphore::open(name);
            if (h.wait(1000ms))
                ++woken;
            else
                ++timedOut;
        });
    }
    std::this_thread::sleep_for(20ms);
    // Units that nobody has taken yet stay in the count, so a thread that starts late still finds
    // one. Four waiters share three units: three wake, and the fourth runs into its one-second
    // limit.
    EXPECT_TRUE(s.release(3));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(s.count(), 0);
}

TEST(NamedSemaphore, UnlimitedTimeoutBehavesAsWait)
{
    NamedSemaphore s = NamedSemaphore::create(uniqueName("s"), 1, 1);
    ASSERT_TRUE(s.valid());
    // Adding this timeout to the current time would overflow the clock's range, and the deadline
    // could then seem long past. The one unit present must be taken as by a plain wait.
    EXPECT_TRUE(s.wait(std::chrono::milliseconds::max()));
    EXPECT_EQ(s.count(), 0);
}

TEST(NamedSemaphore, OpenFindsOnlyLiveNames)
{
    EXPECT_FALSE(NamedSemaphore::open(uniqueName("missing")).valid());

    NamedSemaphore s = NamedSemaphore::create(uniqueName("Lock"), 1, 1);
    ASSERT_TRUE(s.valid());
    // Names compare exactly.
    EXPECT_FALSE(NamedSemaphore::open(uniqueName("lock")).valid());
    EXPECT_FALSE(NamedSemaphore::open(uniqueName("Lock ")).valid());

    // The command-lock pattern: open by name, wait, close; open, release, close.
    {
        NamedSemaphore h = NamedSemaphore::open(uniqueName("Lock"));
        ASSERT_TRUE(h.valid());
        EXPECT_TRUE(h.wait(10000ms));
        // Closing gives back no unit: the count is still 0 afterwards, and a different handle
        // releases it further down. A unit belongs to no handle or thread.
        h.close();
        EXPECT_FALSE(h.valid());
    }
    EXPECT_EQ(s.count(), 0);
    {
        NamedSemaphore h = NamedSemaphore::open(uniqueName("Lock"));
        EXPECT_TRUE(h.release());
    }
    EXPECT_EQ(s.count(), 1);
}

TEST(NamedSemaphore, CreateOfLiveNameOpensItAndIgnoresCounts)
{
    NamedSemaphore first = NamedSemaphore::create(uniqueName("shared"), 0, 1);
    // 5 of 9 is ignored because the name is in use with 0 of 1. The release through this handle
    // then shows in the count of the first.
    NamedSemaphore second = NamedSemaphore::create(uniqueName("shared"), 5, 9);
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(second.count(), 0);
    EXPECT_EQ(second.maximumCount(), 1);
    EXPECT_TRUE(second.release());
    EXPECT_EQ(first.count(), 1);
}

TEST(NamedSemaphore, NameIsFreedAfterLastHandleCloses)
{
    const std::string name = uniqueName("s");
    NamedSemaphore a = NamedSemaphore::create(name, 1, 1);
    NamedSemaphore copy = a;
    // Taking the unit tells the old semaphore from a new one: reopened must read 0, where a fresh
    // create would read 1.
    ASSERT_TRUE(a.tryWait());

    a.close();
    // A copy still holds it: the semaphore and its count live on.
    NamedSemaphore reopened = NamedSemaphore::open(name);
    ASSERT_TRUE(reopened.valid());
    EXPECT_EQ(reopened.count(), 0);

    copy.close();
    reopened = NamedSemaphore();  // assignment drops the last handle too
    EXPECT_FALSE(NamedSemaphore::open(name).valid());

    // Other counts than the first time, so leftover state would show: 0 of 1 instead of 2 of 4.
    NamedSemaphore fresh = NamedSemaphore::create(name, 2, 4);
    ASSERT_TRUE(fresh.valid());
    EXPECT_EQ(fresh.count(), 2);
    EXPECT_EQ(fresh.maximumCount(), 4);
}

TEST(NamedSemaphore, NamesAreIndependent)
{
    NamedSemaphore a = NamedSemaphore::create(uniqueName("a"), 1, 1);
    NamedSemaphore b = NamedSemaphore::create(uniqueName("b"), 0, 2);
    EXPECT_TRUE(a.tryWait());
    EXPECT_EQ(b.count(), 0);
    EXPECT_TRUE(b.release(2));
    EXPECT_EQ(a.count(), 0);
    EXPECT_FALSE(a.tryWait());
    EXPECT_EQ(b.count(), 2);
}

// Many threads creating, opening and dropping the same few names while
// others wait and release: the registry must stay consistent (run under the
// sanitizers this also catches lifetime faults).
TEST(NamedSemaphore, ConcurrentCreateOpenCloseStaysConsistent)
{
    const std::string names[] = {uniqueName("x"), uniqueName("y")};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // A thread changes names on each pass, and neighbouring threads start on different
                // ones, so both names keep being dropped and made again.
                const std::string& name = names[(t + i) % 2];
                // The threads all ask for 1 of 1, so it does not matter whose create makes the
                // semaphore and whose only joins it.
                NamedSemaphore s = NamedSemaphore::create(name, 1, 1);
                if (!s.valid()) {
                    failed = true;
                    return;
                }
                if (s.wait(1000ms)) {
                    NamedSemaphore h = NamedSemaphore::open(name);
                    // The handle s keeps the name alive, so open must find it,
                    // and the unit just taken must be the one given back.
                    if (!h.valid() || !h.release())
                        failed = true;
                } else {
                    failed = true;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // The joined threads have dropped their handles, so neither name may be left over.
    EXPECT_FALSE(failed);
    for (const std::string& name : names)
        EXPECT_FALSE(NamedSemaphore::open(name).valid());
}

}  // namespace
