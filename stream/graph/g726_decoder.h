#pragma once
// The audio decoder filter, on libavcodec: its input takes G.726 ADPCM
// samples (a wave format with tag 0x45, one channel, 2 to 5 bits a sample),
// its output hands on 16-bit samples of the same rate, timed as the input
// sample they came from. A sample the decoder refuses is counted and
// skipped; the next is decoded as usual.

#include "stream/graph/av_decoder.h"
#include "stream/graph/graph_log.h"
#include "stream/graph/transform_filter.h"

#include <cstdint>
#include <mutex>

namespace stream::graph {

class G726Decoder : public TransformFilter {
public:
    static constexpr const char* kFilterName = "G.726 Decoder";

    struct Stats {
        std::uint64_t samples = 0;        // non-empty input samples
        std::uint64_t pcmFrames = 0;      // 16-bit sample frames handed on
        std::uint64_t errors = 0;
    };

    explicit G726Decoder(GraphLog log);
    ~G726Decoder() override;

    Result stop() override;

    Stats stats() const;
    static bool accepts(const MediaType& type);

private:
    bool checkInputType(const MediaType& type) const override { return accepts(type); }
    Result receive(const SampleRef& sample) override { return decode(sample); }
    Result connectInput(const MediaType& type) override { return open(type); }
    void disconnectInput() override { close(); }
    std::optional<MediaType> outputType(int position, const MediaType& input) const override;
    bool checkOutputType(const MediaType& type) const override;

    Result open(const MediaType& type);
    void close();
    Result decode(const SampleRef& sample);

    const GraphLog log_;
    mutable std::mutex codecLock_;
    AvDecoder codec_;
    int rate_ = 0;
    Stats stats_;
};

}  // namespace stream::graph
