#pragma once
// The MPEG-4 Part 2 decoder filter, on libavcodec: its input takes video
// object planes of an M4S2 type, whose format block carries the decoder
// configuration (the video object and video object layer headers); its output
// hands on the decoded pictures as the decoder made them (4:2:0 planes,
// shared, not copied), which the renderer's window converts to 32-bit pixels
// straight into its paint target. A downstream filter that takes only 32-bit
// pictures is offered those second: each picture is then converted here,
// into a pooled image.
//
// The decoder runs with the low-delay flag: the cameras send Simple-profile
// streams without bidirectional planes, and without the flag the decoder
// would hold every picture back until the next plane came.
//
// The planes are handed to libavcodec by reference (the sample stays alive
// until the decoder lets go of it), not copied. Empty samples are ignored.
// A plane the decoder refuses is counted and reported as a failed delivery;
// the next plane is decoded as usual.

#include "stream/graph/av_decoder.h"
#include "stream/graph/graph_log.h"
#include "stream/graph/picture_pool.h"
#include "stream/graph/transform_filter.h"

#include <cstdint>
#include <mutex>

namespace stream::graph {

class Mpeg4Decoder : public TransformFilter {
public:
    static constexpr const char* kFilterName = "MPEG-4 Decoder";

    struct Stats {
        std::uint64_t planes = 0;    // non-empty samples received
        std::uint64_t pictures = 0;  // pictures handed on
        std::uint64_t errors = 0;    // planes or pictures the decoder refused
    };

    explicit Mpeg4Decoder(GraphLog log);
    ~Mpeg4Decoder() override;

    Result stop() override;

    Stats stats() const;
    // Whether `type` is one this decoder takes (an M4S2 video type with a
    // readable format block).
    static bool accepts(const MediaType& type);

private:
    bool checkInputType(const MediaType& type) const override { return accepts(type); }
    Result receive(const SampleRef& sample) override { return decode(sample); }
    Result connectInput(const MediaType& type) override { return open(type); }
    void disconnectInput() override { close(); }
    void endingStream() override;
    void beginningFlush() override { flush(); }
    std::optional<MediaType> outputType(int position, const MediaType& input) const override;
    bool checkOutputType(const MediaType& type) const override { return isPictureType(type); }

    Result open(const MediaType& type);
    void close();
    Result decode(const SampleRef& sample);
    Result drain(const MediaSample& from);
    Result handOn(const MediaSample& from);
    void flush();

    const GraphLog log_;

    // Guards the codec state: decoding runs on the streaming thread,
    // connecting and stopping on the graph's thread.
    mutable std::mutex codecLock_;
    AvDecoder codec_;
    bool ended_ = false;  // end of stream drained the decoder; flush before reuse
    PicturePool pictures_;  // 32-bit pictures, for an output connected so
    int width_ = 0;
    int height_ = 0;
    Stats stats_;
};

}  // namespace stream::graph
