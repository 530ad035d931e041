#pragma once
// The graph's media events: filters raise them on any thread; an event
// thread takes them in order, logs each ("### MediaEvent code 0x%04X
// Params: %d, %d") and hands it to the owner's delivery function, which
// passes it on to the GUI thread. Logging on this thread keeps the log's file
// writes off the streaming thread.

#include "stream/graph/graph_log.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace stream::graph {

struct MediaEvent {
    long code = 0;
    long param1 = 0;
    long param2 = 0;
};

class MediaEventQueue {
public:
    using Delivery = std::function<void(const MediaEvent&)>;

    MediaEventQueue(GraphLog log, Delivery deliver);
    // Ends the event thread; events not yet taken are dropped.
    ~MediaEventQueue();
    MediaEventQueue(const MediaEventQueue&) = delete;
    MediaEventQueue& operator=(const MediaEventQueue&) = delete;

    void notify(const MediaEvent& event);

private:
    void loop(std::stop_token stop);

    const GraphLog log_;
    const Delivery deliver_;
    std::mutex mutex_;
    std::condition_variable_any pending_;
    std::deque<MediaEvent> events_;
    std::jthread thread_;  // last: starts after everything it uses
};

}  // namespace stream::graph
