#pragma once
// A worker thread driven by requests: a caller posts a request code and
// blocks until the worker replies; the worker takes requests when it is ready
// for them (getRequest blocks, checkRequest does not). A request stays
// pending from the call until the worker's reply, and callers are served one
// at a time, so requests never overlap.

#include "stream/graph/result_codes.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace stream::graph {

class CommandThread {
public:
    CommandThread() = default;
    // The worker must have ended (close) before a subclass's members go.
    virtual ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Starts the worker; false when it already runs.
    bool create();
    bool threadExists() const;
    // Posts `request` and waits for the worker's reply; kFail when no worker
    // runs.
    Result callWorker(int request);
    // Waits for the worker to end (it ends by returning from threadBody).
    void close();

protected:
    // The worker's body; it should end after a request that means "exit".
    virtual void threadBody() = 0;
    // Called on the caller's thread whenever a request has been posted, so
    // that a worker waiting on something else can wake up and look.
    virtual void requestPosted() {}

    // Worker side.
    int getRequest();
    bool checkRequest(int* request = nullptr) const;
    void reply(Result value);
    // Sleeps until `until` or until a request is pending; true when one is.
    bool waitForRequest(std::chrono::steady_clock::time_point until) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::mutex callerLock_;
    std::optional<int> request_;
    std::optional<Result> reply_;
    std::jthread thread_;
};

}  // namespace stream::graph
