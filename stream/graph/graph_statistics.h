#pragma once
// What the graph reports about its samples, for the sample-state dialog and
// the benchmarks. The first ten values are the ones the dialog shows, in its
// order (dialogValues); the rest count the camera road's planes and pictures.

#include <array>
#include <cstdint>

namespace stream::graph {

struct GraphStatistics {
    std::int32_t videoReady = 0;  // planes waiting in the video queue
    std::int32_t audioReady = 0;
    std::int32_t videoSampleTime = 0;  // start and end of the last plane handed on (ms)
    std::int32_t videoSampleEndTime = 0;
    std::int32_t audioSampleTime = 0;
    std::int32_t audioSampleEndTime = 0;
    std::int32_t videoDeliverErrors = 0;
    std::int32_t audioDeliverErrors = 0;
    std::int32_t mediaPosition = -1;  // ms the graph has run; -1 when it does not run
    std::uint32_t tickBase = 0;       // tick count when the graph started running

    std::uint64_t planesPushed = 0;
    std::uint64_t planesDroppedFull = 0;     // found the queue full
    std::uint64_t planesDroppedToKey = 0;    // dropped while waiting for an intra plane
    std::uint64_t planesDroppedTooLarge = 0;
    std::uint64_t planesDelivered = 0;
    std::uint64_t picturesDecoded = 0;
    std::uint64_t decodeErrors = 0;
    std::uint64_t picturesRendered = 0;  // reached the renderer
    std::uint64_t picturesShown = 0;     // painted (a picture replaced before its paint is not)
    std::uint64_t lastShownPicture = 0;  // the number (1, 2, ...) of the picture painted last
    std::int64_t lastShownLatencyMicros = 0;  // push to painted, of the last picture shown
    // Sums of the three phases of the planes handed on (microseconds).
    std::uint64_t getBufferMicros = 0;
    std::uint64_t fillMicros = 0;
    std::uint64_t deliverMicros = 0;

    std::array<std::int32_t, 16> dialogValues() const
    {
        return {videoReady,         audioReady,         videoSampleTime, videoSampleEndTime,
                audioSampleTime,    audioSampleEndTime, videoDeliverErrors, audioDeliverErrors,
                mediaPosition,      static_cast<std::int32_t>(tickBase)};
    }
};

}  // namespace stream::graph
