#pragma once
// The push source ("ASF Source"): a source filter with two outputs, created
// in this order: the video output, into which the owner pushes video object
// planes, and the audio output. It is a live source: while paused it cannot
// cue pictures (its state query says so).

#include "stream/graph/audio_output_stream.h"
#include "stream/graph/filter.h"
#include "stream/graph/graph_log.h"
#include "stream/graph/video_output_stream.h"

namespace stream::graph {

class PushSource : public Filter {
public:
    static constexpr const char* kFilterName = "ASF Source";

    explicit PushSource(GraphLog log);
    ~PushSource() override;

    VideoOutputStream& video() { return video_; }
    AudioOutputStream& audio() { return audio_; }

    int pinCount() const override { return 2; }
    Pin* pin(int index) override;

    // kCantCue while paused, else kOk; `state` gets the state.
    Result stateQuery(FilterState& state) const;

private:
    VideoOutputStream video_;
    AudioOutputStream audio_;
};

}  // namespace stream::graph
