#pragma once
// The filter graph: the filters of one decoding chain, their connections and
// their common state. It connects pins directly or "renders" an output: it
// looks for a filter already in the graph with a free input that takes the
// output's type, else asks its filter factories for a new one, and goes on
// downstream until every output ends at a filter without outputs (a
// renderer). State changes reach every filter: stop runs from the sources
// downstream (a stopped source delivers nothing more), pause and run from the
// renderers upstream (a filter is ready before samples reach it).
//
// Events the filters raise go through the graph's event thread
// (media_event_queue.h) to the owner's delivery function.
//
// Thread use: everything but notifyEvent on the owner's (GUI) thread.

#include "stream/graph/filter.h"
#include "stream/graph/graph_log.h"
#include "stream/graph/media_event_queue.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stream::graph {

class FilterGraph : public EventSink {
public:
    // A new filter whose input takes `type`, or nothing.
    using FilterFactory = std::function<std::shared_ptr<Filter>(const MediaType& type)>;

    FilterGraph(GraphLog log, MediaEventQueue::Delivery deliver);
    // Stops every filter and breaks every connection.
    ~FilterGraph() override;

    // kInvalidArgument for a null filter; kAlreadyConnected (the system's
    // "duplicate" answer) when the filter is in the graph already.
    Result addFilter(std::shared_ptr<Filter> filter, const std::string& name);
    // Breaks the filter's connections and takes it out.
    Result removeFilter(Filter& filter);
    Filter* findFilter(std::string_view name) const;
    std::size_t filterCount() const { return filters_.size(); }

    void addFactory(FilterFactory factory);

    // Connects two pins directly; `type` (optional) is the only type tried.
    Result connectDirect(OutputPin& out, InputPin& in, const MediaType* type = nullptr);
    // Breaks the connection of `pin` on both sides.
    Result disconnect(Pin& pin);
    // Connects `out` downstream until the chain ends in a renderer; the
    // filters added on the way are taken out again when it fails
    // (kCannotRender when nothing takes the output's type).
    Result render(OutputPin& out);

    Result run();
    Result pause();
    Result stop();
    FilterState state() const { return state_; }

    void notifyEvent(long code, long param1, long param2) override;

private:
    Result renderOutputs(Filter& filter);
    Result tryConnect(OutputPin& out, Filter& candidate);
    // Upstream first: sources, then what they feed, and so on.
    std::vector<Filter*> upstreamFirst() const;

    const GraphLog log_;
    MediaEventQueue events_;
    std::vector<std::shared_ptr<Filter>> filters_;
    std::vector<FilterFactory> factories_;
    FilterState state_ = FilterState::Stopped;
};

}  // namespace stream::graph
