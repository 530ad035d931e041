#pragma once
// The audio renderer: takes 16-bit samples and plays them through its sink.
// Its played position is the graph's clock while audio plays (the renderer's
// clock that the graph chooses when it runs the stream server's road).
// Mute sets the sink's volume to 0.

#include "stream/graph/audio_sink.h"
#include "stream/graph/filter.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace stream::graph {

class AudioRenderer : public Filter {
public:
    static constexpr const char* kFilterName = "Audio Renderer";

    explicit AudioRenderer(std::unique_ptr<AudioSink> sink);
    ~AudioRenderer() override;

    int pinCount() const override { return 1; }
    Pin* pin(int index) override;
    Result stop() override;

    std::int64_t playedMs() const;
    void setMuted(bool muted);
    std::uint64_t samplesPlayed() const { return played_.load(); }

private:
    class Input;
    Result play(const SampleRef& sample);

    std::unique_ptr<Input> input_;
    std::mutex sinkLock_;
    std::unique_ptr<AudioSink> sink_;
    bool started_ = false;
    std::atomic<std::uint64_t> played_{0};
};

}  // namespace stream::graph
