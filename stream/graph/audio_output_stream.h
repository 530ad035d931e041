#pragma once
// The push source's audio output ("AUDIO OUT"). On the camera road there is
// no audio: the output offers the default ADPCM type, no renderer in the
// graph takes it, and the graph runs without audio. The stream-server road
// gives the output a supplier of samples (its loader's sample callback);
// without one, or when the supplier has nothing more, the output ends its
// stream with an empty sample timed 0.

#include "stream/graph/graph_log.h"
#include "stream/graph/source_stream.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace stream::graph {

class AudioOutputStream : public SourceStream {
public:
    static constexpr std::size_t kBufferSize = 409600;

    // Fills `sample` with the next audio data and times it: kOk, or kFalse
    // when the stream has ended.
    // `wait` waits until the time given and answers false when a command
    // ended the wait.
    using Wait = std::function<bool(Clock::time_point until)>;
    using Supplier = std::function<Result(MediaSample& sample, const Wait& wait)>;

    AudioOutputStream(Filter& filter, GraphLog log);
    ~AudioOutputStream() override;

    void setSupplier(Supplier supplier);
    // Told the three phase times (get buffer, fill, deliver) of every sample
    // handed on.
    using PhaseObserver =
        std::function<void(std::chrono::microseconds, std::chrono::microseconds, std::chrono::microseconds)>;
    void setPhaseObserver(PhaseObserver observer);
    // A type to offer instead of the default (the stream server's format).
    void setOfferedType(std::optional<MediaType> type);
    int deliverErrors() const;

    std::optional<MediaType> mediaType(int position) const override;
    bool checkMediaType(const MediaType& type) const override;

protected:
    Result fillBuffer(MediaSample& sample) override;
    void onDeliverError(Result error) override;
    Result decideBufferSize(AllocatorProperties& wanted) override;
    void requestPosted() override;
    void onPhaseTimes(const MediaSample& sample, const PhaseTimes& times) override;

private:
    const GraphLog log_;
    mutable std::mutex mutex_;
    Supplier supplier_;
    PhaseObserver phaseObserver_;
    std::optional<MediaType> offered_;
    int deliverErrors_ = 0;
    std::mutex waitLock_;
    std::condition_variable wake_;
};

}  // namespace stream::graph
