/*
 * Connects filters into chains and moves them through their states together. Rendering is a
 * depth-first search: render() finds a candidate, tryConnect() joins it, and renderOutputs() calls
 * render() again for each free output of that candidate. A branch that fails is undone on the way
 * back. State changes use the order from upstreamFirst(), reversed for pause and run.
 */
#include "stream/graph/filter_graph.h"

#include <algorithm>

namespace stream::graph {

namespace {

bool hasConnectedInput(Filter& f)
{
    for (int i = 0; i < f.pinCount(); ++i)
        if (Pin* p = f.pin(i); p && p->direction() == PinDirection::Input && p->isConnected())
            return true;
    return false;
}

}  // namespace

FilterGraph::FilterGraph(GraphLog log, MediaEventQueue::Delivery deliver)
    : log_(log), events_(log, std::move(deliver))
{
}

FilterGraph::~FilterGraph()
{
    // The whole chain is stopped from the sources down before the first connection is broken.
    stop();
    while (!filters_.empty())
        removeFilter(*filters_.back());
}

Result FilterGraph::addFilter(std::shared_ptr<Filter> filter, const std::string& name)
{
    if (!filter)
        return kInvalidArgument;
    if (std::find(filters_.begin(), filters_.end(), filter) != filters_.end())
        return kAlreadyConnected;
    filter->joinGraph(this, name);
    filters_.push_back(std::move(filter));
    return kOk;
}

Result FilterGraph::removeFilter(Filter& filter)
{
    auto it = std::find_if(filters_.begin(), filters_.end(), [&](const auto& f) { return f.get() == &filter; });
    if (it == filters_.end())
        return kNotFound;
    // The filter must be inactive before its pins lose their partners. Its neighbours are not
    // stopped here.
    filter.stop();
    for (int i = 0; i < filter.pinCount(); ++i)
        if (Pin* p = filter.pin(i); p && p->isConnected())
            disconnect(*p);
    filter.joinGraph(nullptr, {});
    // `filter` refers to the object this pointer owns, so the pointer is kept until the function
    // returns.
    std::shared_ptr<Filter> keep = std::move(*it);  // destroyed after it left the list
    filters_.erase(it);
    return kOk;
}

Filter* FilterGraph::findFilter(std::string_view name) const
{
    for (const auto& f : filters_)
        if (f->name() == name)
            return f.get();
    return nullptr;
}

void FilterGraph::addFactory(FilterFactory factory)
{
    factories_.push_back(std::move(factory));
}

Result FilterGraph::connectDirect(OutputPin& out, InputPin& in, const MediaType* type)
{
    return out.connect(in, type);
}

Result FilterGraph::disconnect(Pin& pin)
{
    // The partner is read first, because the pin may no longer know it after its own disconnect.
    // An unconnected pin gives kFalse, which is not a failure.
    Pin* other = pin.connectedTo();
    if (!other)
        return kFalse;
    Result r = pin.disconnect();
    if (failed(r))
        return r;
    return other->disconnect();
}

// Tries the candidate's free inputs in turn. An input counts only if everything behind it can be
// rendered too; otherwise the connection is undone and the next input is tried. A filter without
// outputs succeeds at once and so ends the recursion.
Result FilterGraph::tryConnect(OutputPin& out, Filter& candidate)
{
    for (int i = 0; i < candidate.pinCount(); ++i) {
        Pin* p = candidate.pin(i);
        if (!p || p->direction() != PinDirection::Input || p->isConnected())
            continue;
        if (failed(out.connect(static_cast<InputPin&>(*p))))
            continue;
        const Result r = renderOutputs(candidate);
        if (succeeded(r))
            return kOk;
        disconnect(out);
    }
    return kCannotRender;
}

Result FilterGraph::render(OutputPin& out)
{
    if (out.isConnected())
        return kAlreadyConnected;
    if (state_ != FilterState::Stopped)
        return kNotStopped;
    // A filter already in the graph (copy: connecting may add filters).
    const auto present = filters_;
    // The pin's own filter is left out, so that it is not connected to itself.
    for (const auto& f : present)
        if (f.get() != &out.filter() && succeeded(tryConnect(out, *f)))
            return kOk;
    // Types are tried in the order the pin offers them, each with every factory before the next
    // type. The new filter joins the graph before the attempt, so that the nested render() calls
    // can see it, and is taken out if the attempt fails.
    for (int position = 0;; ++position) {
        const auto type = out.mediaType(position);
        if (!type)
            break;
        for (const auto& factory : factories_) {
            std::shared_ptr<Filter> made = factory(*type);
            if (!made)
                continue;
            addFilter(made, made->name());
            if (succeeded(tryConnect(out, *made)))
                return kOk;
            removeFilter(*made);
        }
    }
    return kCannotRender;
}

Result FilterGraph::renderOutputs(Filter& filter)
{
    for (int i = 0; i < filter.pinCount(); ++i) {
        Pin* p = filter.pin(i);
        if (!p || p->direction() != PinDirection::Output || p->isConnected())
            continue;
        const Result r = render(static_cast<OutputPin&>(*p));
        if (failed(r)) {
            // Undo what this filter's other outputs got.
            for (int j = 0; j < i; ++j)
                if (Pin* q = filter.pin(j); q && q->direction() == PinDirection::Output && q->isConnected())
                    disconnect(*q);
            return r;
        }
    }
    return kOk;
}

// Walks breadth first from the filters without a connected input. `order` grows during the walk,
// hence the index instead of an iterator. A source feeding decoders A and B, each with a renderer,
// gives source, A, B, renderer of A, renderer of B.
std::vector<Filter*> FilterGraph::upstreamFirst() const
{
    std::vector<Filter*> order;
    for (const auto& f : filters_)
        if (!hasConnectedInput(*f))
            order.push_back(f.get());
    for (std::size_t k = 0; k < order.size(); ++k) {
        Filter& f = *order[k];
        for (int i = 0; i < f.pinCount(); ++i) {
            Pin* p = f.pin(i);
            if (!p || p->direction() != PinDirection::Output || !p->isConnected())
                continue;
            Filter* next = &p->connectedTo()->filter();
            if (std::find(order.begin(), order.end(), next) == order.end())
                order.push_back(next);
        }
    }
    // Filters on a loop with no source (none are built) come last.
    for (const auto& f : filters_)
        if (std::find(order.begin(), order.end(), f.get()) == order.end())
            order.push_back(f.get());
    return order;
}

Result FilterGraph::stop()
{
    Result first = kOk;
    // Every filter is stopped even if one fails; the first error is returned.
    for (Filter* f : upstreamFirst()) {
        const Result r = f->stop();
        if (failed(r) && succeeded(first))
            first = r;
    }
    state_ = FilterState::Stopped;
    return first;
}

Result FilterGraph::pause()
{
    auto order = upstreamFirst();
    std::reverse(order.begin(), order.end());
    for (Filter* f : order) {
        const Result r = f->pause();
        if (failed(r)) {
            // A filter that cannot follow stops the whole graph, so that no half-paused chain
            // remains.
            stop();
            return r;
        }
    }
    state_ = FilterState::Paused;
    notifyEvent(event::kPaused, kOk, 0);
    return kOk;
}

Result FilterGraph::run()
{
    auto order = upstreamFirst();
    std::reverse(order.begin(), order.end());
    for (Filter* f : order) {
        // Filter::run() pauses a stopped filter itself, so the graph can go from stopped to
        // running directly, without the kPaused event.
        const Result r = f->run();
        if (failed(r)) {
            stop();
            return r;
        }
    }
    state_ = FilterState::Running;
    return kOk;
}

void FilterGraph::notifyEvent(long code, long param1, long param2)
{
    events_.notify({code, param1, param2});
}

}  // namespace stream::graph
