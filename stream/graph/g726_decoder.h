#pragma once
// The audio decoder filter, on libavcodec: its input takes G.726 ADPCM
// samples (a wave format with tag 0x45, one channel, 2 to 5 bits a sample),
// its output hands on 16-bit samples of the same rate, timed as the input
// sample they came from. A sample the decoder refuses is counted and
// skipped; the next is decoded as usual.

#include "stream/graph/filter.h"
#include "stream/graph/graph_log.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace stream::graph {

class G726Decoder : public Filter {
public:
    static constexpr const char* kFilterName = "G.726 Decoder";

    struct Stats {
        std::uint64_t samples = 0;        // non-empty input samples
        std::uint64_t pcmFrames = 0;      // 16-bit sample frames handed on
        std::uint64_t errors = 0;
    };

    explicit G726Decoder(GraphLog log);
    ~G726Decoder() override;

    int pinCount() const override { return 2; }
    Pin* pin(int index) override;
    Result stop() override;

    Stats stats() const;
    static bool accepts(const MediaType& type);

private:
    class Input;
    class Output;

    Result open(const MediaType& type);
    void close();
    Result decode(const SampleRef& sample);

    const GraphLog log_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Output> output_;
    mutable std::mutex codecLock_;
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int rate_ = 0;
    Stats stats_;
};

}  // namespace stream::graph
