#pragma once
// The small thread base of the stream-server road: a thread that calls
// Tick() every tick interval until it is stopped.
//
// The thread is made by Start() (a fresh object is "created but suspended",
// state 2) and ends in Stop(), which asks it to stop and joins it: a tick in
// progress always finishes, nothing is ever terminated. Every wait of a
// derived class that has no limit of its own must also end when a stop is
// requested (waitOrStop(), sleepOrStop()).
//
// A derived class must call Stop() in its own destructor: the thread calls
// its virtual Tick() and must be gone before the derived part is.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace stream::rtsp {

class WorkerThread {
public:
    enum State : int { kNoThread = 0, kRunning = 1, kSuspended = 2 };
    static constexpr int kDefaultTickMs = 10;

    WorkerThread() = default;
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread of a suspended object; false when there is none or
    // it runs already.
    bool Start();
    // Asks the thread to stop and waits for it. A suspended object gets no
    // thread at all. Does nothing in state 0.
    void Stop();
    // Thread priority relative to the process: 0 normal, -1 below normal
    // (one step nicer), +1 above normal. Applied when the thread runs, now
    // or later; false when there is no thread or the system refuses it.
    bool SetPriority(int priority);

    int state() const { return state_.load(); }
    bool isRunning() const { return state_.load() == kRunning; }

    int tickIntervalMs() const { return tickMs_.load(); }
    void setTickIntervalMs(int ms) { tickMs_.store(ms < 0 ? 0 : ms); }

protected:
    virtual void OnThreadStart() {}
    virtual void OnThreadExit() {}
    virtual void Tick() = 0;

    // On the thread: true once a stop was requested.
    bool stopRequested() const { return stop_.stop_requested(); }
    const std::stop_token& stopToken() const { return stop_; }
    // Sleeps up to the duration; false when a stop was requested meanwhile.
    bool sleepOrStop(std::chrono::milliseconds duration);

private:
    void run(std::stop_token stop);
    bool applyPriority();

    std::atomic<int> state_{kSuspended};
    std::atomic<int> tickMs_{kDefaultTickMs};
    std::atomic<int> priority_{0};
    std::atomic<int> threadId_{0};
    std::stop_token stop_;
    std::mutex sleepMutex_;
    std::condition_variable_any sleepCv_;
    std::jthread thread_;
};

}  // namespace stream::rtsp
