/*
 * Passes one request at a time to a worker thread and a result back, through two optional slots
 * under one mutex and one condition variable. Callers hold a second lock for the whole exchange;
 * the worker side does not take it, so it can reply while a caller waits.
 */
#include "stream/graph/command_thread.h"

namespace stream::graph {

CommandThread::~CommandThread() = default;

bool CommandThread::create()
{
    std::lock_guard caller(callerLock_);
    // A worker that has returned still counts as joinable, so a new one can start only after
    // close.
    if (thread_.joinable())
        return false;
    {
        std::lock_guard lock(mutex_);
        request_.reset();
        reply_.reset();
    }
    thread_ = std::jthread([this] { threadBody(); });
    return true;
}

bool CommandThread::threadExists() const
{
    return thread_.joinable();
}

Result CommandThread::callWorker(int request)
{
    std::lock_guard caller(callerLock_);
    if (!thread_.joinable())
        return kFail;
    {
        std::lock_guard lock(mutex_);
        request_ = request;
        reply_.reset();
    }
    changed_.notify_all();
    // Called with mutex_ free, so an override may use checkRequest.
    requestPosted();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reply_.has_value(); });
    const Result r = *reply_;
    reply_.reset();
    return r;
}

void CommandThread::close()
{
    std::lock_guard caller(callerLock_);
    // Posts no request itself: the worker must already be on its way out, or this blocks.
    if (thread_.joinable())
        thread_.join();
}

int CommandThread::getRequest()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return request_.has_value(); });
    // The request stays in its slot until reply clears it.
    return *request_;
}

bool CommandThread::checkRequest(int* request) const
{
    std::lock_guard lock(mutex_);
    if (!request_)
        return false;
    if (request)
        *request = *request_;
    return true;
}

void CommandThread::reply(Result value)
{
    {
        std::lock_guard lock(mutex_);
        request_.reset();
        reply_ = value;
    }
    changed_.notify_all();
}

bool CommandThread::waitForRequest(std::chrono::steady_clock::time_point until) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return request_.has_value(); });
}

}  // namespace stream::graph
