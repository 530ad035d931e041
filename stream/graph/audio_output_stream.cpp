/*
 * Feeds audio samples from a supplier callback into the graph. The supplier is looked up again for
 * each buffer, and it receives a wait function that sleeps until a given time unless a command
 * arrives. The offered type and the error count share mutex_, while waitLock_ serves only that
 * sleep.
 */
#include "stream/graph/audio_output_stream.h"

namespace stream::graph {

AudioOutputStream::AudioOutputStream(Filter& filter, GraphLog log)
    : SourceStream(filter, "AUDIO OUT"), log_(std::move(log))
{
}

AudioOutputStream::~AudioOutputStream()
{
    // Must run here, because the overrides and members that fillBuffer uses are gone by the time
    // the base destructor runs.
    inactive();
}

void AudioOutputStream::onPhaseTimes(const MediaSample& sample, const PhaseTimes& times)
{
    if (sample.length() == 0)
        return;
    hooks_.notePhaseTimes(times.getBuffer, times.fill, times.deliver);
}

void AudioOutputStream::setOfferedType(std::optional<MediaType> type)
{
    std::lock_guard lock(mutex_);
    offered_ = std::move(type);
}

int AudioOutputStream::deliverErrors() const
{
    std::lock_guard lock(mutex_);
    return deliverErrors_;
}

std::optional<MediaType> AudioOutputStream::mediaType(int position) const
{
    if (position != 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    return offered_ ? *offered_ : defaultAudioType();
}

bool AudioOutputStream::checkMediaType(const MediaType& type) const
{
    return type.major == MajorType::Audio;
}

Result AudioOutputStream::decideBufferSize(AllocatorProperties& wanted)
{
    wanted.buffers = 1;
    wanted.bufferSize = kBufferSize;
    return kOk;
}

Result AudioOutputStream::fillBuffer(MediaSample& sample)
{
    const Supplier supplier = hooks_.supplier();
    if (!supplier) {
        sample.setLength(0);
        sample.startTime = sample.endTime = 0;
        return kFalse;
    }
    const Wait wait = [this](Clock::time_point until) {
        std::unique_lock lock(waitLock_);
        // True means the time was reached, false that a pending command cut the wait short.
        return !wake_.wait_until(lock, until, [&] { return commandPending(); });
    };
    return supplier(sample, wait);
}

// Passing through waitLock_ before notifying closes the gap between a waiter's check of
// commandPending and its sleep; without it the wake-up could fall into that gap and be lost.
void AudioOutputStream::requestPosted()
{
    { std::lock_guard lock(waitLock_); }
    wake_.notify_all();
}

void AudioOutputStream::onDeliverError(Result error)
{
    int total = 0;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock so that the log is written after its release.
        total = ++deliverErrors_;
    }
    log_.write(kLogResult, "!!! DeliverError[A] 0x%08x(%ld) sample time %d - %d total:%d",
               static_cast<unsigned>(error), static_cast<long>(error), 0, 0, total);
}

}  // namespace stream::graph
