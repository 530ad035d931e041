/*
 * Carries a filter's state changes to its connected pins and its events to the graph it joined.
 * Stop, pause and run hold one recursive lock while they walk the pins by index. Leaving the
 * stopped state is all or nothing: if a pin refuses, the ones before it are made inactive again.
 */
#include "stream/graph/filter.h"

namespace stream::graph {

Filter::Filter(std::string name) : name_(std::move(name)) {}

Filter::~Filter() = default;

std::string Filter::name() const
{
    return name_;
}

Result Filter::stop()
{
    std::lock_guard lock(lock_);
    Result first = kOk;
    // Goes on after a failure, so that one bad pin cannot keep the others active; the state ends
    // as stopped either way.
    for (int i = 0; i < pinCount(); ++i) {
        Pin* p = pin(i);
        if (p && p->isConnected()) {
            const Result r = p->inactive();
            if (failed(r) && succeeded(first))
                first = r;
        }
    }
    state_ = FilterState::Stopped;
    return first;
}

Result Filter::pause()
{
    std::lock_guard lock(lock_);
    const FilterState was = state_;
    if (was == FilterState::Stopped) {
        // The pins see the new state when they start.
        state_ = FilterState::Paused;
        for (int i = 0; i < pinCount(); ++i) {
            Pin* p = pin(i);
            if (p && p->isConnected()) {
                const Result r = p->active();
                if (failed(r)) {
                    for (int j = 0; j < i; ++j)
                        if (Pin* q = pin(j); q && q->isConnected())
                            q->inactive();
                    state_ = FilterState::Stopped;
                    return r;
                }
            }
        }
        return kOk;
    }
    state_ = FilterState::Paused;
    // Pausing a filter that is already paused tells the pins nothing.
    if (was == FilterState::Running)
        for (int i = 0; i < pinCount(); ++i)
            if (Pin* p = pin(i); p && p->isConnected())
                p->pause();
    return kOk;
}

Result Filter::run()
{
    std::lock_guard lock(lock_);
    if (state_ == FilterState::Stopped) {
        // pause() takes lock_ again on this thread, which is why the mutex must be recursive.
        const Result r = pause();
        if (failed(r))
            return r;
    }
    state_ = FilterState::Running;
    for (int i = 0; i < pinCount(); ++i)
        if (Pin* p = pin(i); p && p->isConnected())
            p->run();
    return kOk;
}

Pin* Filter::findPin(std::string_view name)
{
    for (int i = 0; i < pinCount(); ++i)
        if (Pin* p = pin(i); p && p->name() == name)
            return p;
    return nullptr;
}

void Filter::joinGraph(EventSink* graph, std::string name)
{
    std::lock_guard lock(lock_);
    graph_ = graph;
    // FilterGraph::removeFilter() passes an empty name, so a removed filter keeps the one it had.
    if (!name.empty())
        name_ = std::move(name);
}

void Filter::notifyEvent(long code, long param1, long param2)
{
    // Outside a graph, events are dropped.
    if (graph_)
        graph_->notifyEvent(code, param1, param2);
}

}  // namespace stream::graph
