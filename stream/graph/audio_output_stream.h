#pragma once
// The push source's audio output ("AUDIO OUT"). On the camera road there is
// no audio: the output offers the default ADPCM type, no renderer in the
// graph takes it, and the graph runs without audio. The stream-server road
// gives the output a supplier of samples (its loader's sample callback);
// without one, or when the supplier has nothing more, the output ends its
// stream with an empty sample timed 0.

#include "stream/graph/graph_log.h"
#include "stream/graph/output_stream_hooks.h"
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
    using Wait = OutputStreamHooks::Wait;
    using Supplier = OutputStreamHooks::Supplier;

    AudioOutputStream(Filter& filter, GraphLog log);
    ~AudioOutputStream() override;

    void setSupplier(Supplier supplier) { hooks_.setSupplier(std::move(supplier)); }
    // Told the three phase times (get buffer, fill, deliver) of every sample
    // handed on.
    using PhaseObserver = OutputStreamHooks::PhaseObserver;
    void setPhaseObserver(PhaseObserver observer) { hooks_.setPhaseObserver(std::move(observer)); }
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
    OutputStreamHooks hooks_;
    mutable std::mutex mutex_;
    std::optional<MediaType> offered_;
    int deliverErrors_ = 0;
    std::mutex waitLock_;
    std::condition_variable wake_;
};

}  // namespace stream::graph
