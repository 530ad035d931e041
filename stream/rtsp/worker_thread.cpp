/*
 * Runs Tick() in a loop on a thread of its own, with state_ deciding whether it may start. Start()
 * succeeds only from the suspended state and Stop() leaves the no-thread state behind, so an
 * object gets at most one thread in its life. run() stores the stop token and the thread id before
 * the first tick, because the sleeps and the priority calls depend on them.
 */
#include "stream/rtsp/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace stream::rtsp {

WorkerThread::~WorkerThread()
{
    Stop();
}

bool WorkerThread::Start()
{
    int expected = kSuspended;
    if (!state_.compare_exchange_strong(expected, kRunning))
        return false;
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    return true;
}

void WorkerThread::Stop()
{
    const int was = state_.exchange(kNoThread);
    if (was != kRunning)
        return;
    thread_.request_stop();
    sleepCv_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    else if (thread_.joinable())
        thread_.detach();  // Stop() from the thread itself: it ends after this tick
    threadId_.store(0);
}

bool WorkerThread::SetPriority(int priority)
{
    if (state_.load() == kNoThread)
        return false;
    priority_.store(priority);
    // Without a thread id yet, the stored value counts as accepted and run() applies it later.
    return threadId_.load() == 0 || applyPriority();
}

bool WorkerThread::applyPriority()
{
    const int tid = threadId_.load();
    if (tid == 0)
        return false;
    // Niceness is per thread on Linux; a lower priority is a higher niceness.
    errno = 0;
    // A niceness of -1 is valid but is also the error result, so errno, cleared beforehand, tells
    // them apart.
    const int base = getpriority(PRIO_PROCESS, 0);
    if (base == -1 && errno != 0)
        return false;
    // With base 0 and priority -1 the new niceness is 0 - (-1) = 1.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), base - priority_.load()) == 0;
}

bool WorkerThread::sleepOrStop(std::chrono::milliseconds duration)
{
    std::unique_lock lock(sleepMutex_);
    // The predicate never holds, so a mere wake-up does not end the sleep; only the time or a stop
    // request does.
    sleepCv_.wait_for(lock, stop_, duration, [] { return false; });
    return !stop_.stop_requested();
}

void WorkerThread::run(std::stop_token stop)
{
    stop_ = std::move(stop);
    threadId_.store(static_cast<int>(::syscall(SYS_gettid)));
    if (priority_.load() != 0)
        applyPriority();
    OnThreadStart();
    while (!stop_.stop_requested()) {
        Tick();
        const int ms = tickMs_.load();
        if (ms > 0)
            sleepOrStop(std::chrono::milliseconds(ms));
        else
            std::this_thread::yield();
    }
    OnThreadExit();
}

}  // namespace stream::rtsp
