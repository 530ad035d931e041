/*
 * Queues events from the calling threads and has one thread of its own log and deliver them in
 * order of arrival.
 */
#include "stream/graph/media_event_queue.h"

namespace stream::graph {

MediaEventQueue::MediaEventQueue(GraphLog log, Delivery deliver)
    : log_(std::move(log)), deliver_(std::move(deliver)), thread_([this](std::stop_token stop) { loop(stop); })
{
}

MediaEventQueue::~MediaEventQueue()
{
    thread_.request_stop();
    thread_.join();
}

void MediaEventQueue::notify(const MediaEvent& event)
{
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    pending_.notify_one();
}

void MediaEventQueue::loop(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // After a stop request the wait still returns true while events are queued, so the loop ends
    // only with an empty queue.
    while (pending_.wait(lock, stop, [&] { return !events_.empty(); })) {
        const MediaEvent event = events_.front();
        events_.pop_front();
        // Unlocked so that notify() does not wait for the log or the delivery, and a delivery may
        // call notify() itself.
        lock.unlock();
        log_.write(kLogResult, "### MediaEvent code 0x%04X Params: %ld, %ld", static_cast<unsigned>(event.code),
                   event.param1, event.param2);
        if (deliver_)
            deliver_(event);
        lock.lock();
    }
}

}  // namespace stream::graph
