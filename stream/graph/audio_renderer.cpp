/*
 * Plays 16-bit PCM through a sink that is opened by the first sample, not by the connection. The
 * input pin hands its samples to play, and stop ends the sink's run, so a later sample starts it
 * again with the format connected then. sinkLock_ keeps start, write and stop from overlapping.
 */
#include "stream/graph/audio_renderer.h"

namespace stream::graph {

class AudioRenderer::Input : public InputPin {
public:
    explicit Input(AudioRenderer& owner) : InputPin(owner, "In"), owner_(owner) {}
    bool checkMediaType(const MediaType& type) const override
    {
        return type.major == MajorType::Audio && type.subtype == Subtype::Pcm16 && readWaveFormat(type.format);
    }
    Result receive(const SampleRef& sample) override { return owner_.play(sample); }
    bool receiveCanBlock() const override { return true; }

private:
    AudioRenderer& owner_;
};

AudioRenderer::AudioRenderer(std::unique_ptr<AudioSink> sink)
    : Filter(kFilterName), input_(std::make_unique<Input>(*this)), sink_(std::move(sink))
{
}

AudioRenderer::~AudioRenderer()
{
    stop();
}

Pin* AudioRenderer::pin(int index)
{
    return index == 0 ? input_.get() : nullptr;
}

Result AudioRenderer::stop()
{
    const Result r = Filter::stop();
    // Waits for a play call that is still writing, so the sink is not stopped in the middle of a
    // write.
    std::lock_guard lock(sinkLock_);
    if (started_ && sink_)
        sink_->stop();
    started_ = false;
    return r;
}

std::int64_t AudioRenderer::playedMs() const
{
    return sink_ ? sink_->playedMs() : 0;
}

void AudioRenderer::setMuted(bool muted)
{
    if (sink_)
        sink_->setVolume(muted ? 0.0 : 1.0);
}

Result AudioRenderer::play(const SampleRef& sample)
{
    // Less than two bytes holds no 16-bit value; it is skipped as a success.
    if (!sample || sample->length() < 2)
        return kOk;
    std::lock_guard lock(sinkLock_);
    if (!sink_)
        return kFail;
    if (!started_) {
        const auto wave = readWaveFormat(input_->connectionType().format);
        // On failure started_ stays false, so the next sample tries to open the sink again.
        if (!wave || !sink_->start(wave->samplesPerSecond, wave->channels))
            return kFail;
        started_ = true;
    }
    // Counts values across channels, not frames: 4096 stereo bytes give 2048, or 1024 per channel.
    // An odd last byte is dropped.
    const std::size_t count = sample->length() / 2;
    sink_->write({reinterpret_cast<const std::int16_t*>(sample->data()), count});
    played_ += count;
    return kOk;
}

}  // namespace stream::graph
