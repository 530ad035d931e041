/*
 * Gives access to the two outputs by index and reports whether the source can cue.
 */
#include "stream/graph/push_source.h"

namespace stream::graph {

PushSource::PushSource(GraphLog log) : Filter(kFilterName), video_(*this, log), audio_(*this, log) {}

PushSource::~PushSource()
{
    stop();
}

Pin* PushSource::pin(int index)
{
    switch (index) {
    case 0:
        return &video_;
    case 1:
        return &audio_;
    default:
        return nullptr;
    }
}

Result PushSource::stateQuery(FilterState& state) const
{
    state = this->state();
    // kCantCue is positive, so succeeded() holds for it; callers must compare the code itself.
    return state == FilterState::Paused ? kCantCue : kOk;
}

}  // namespace stream::graph
