/*
 * Decodes mono G.726 audio into 16-bit PCM with libavcodec. accepts() sets which input types pass,
 * open() prepares the codec for one of them, and decode() turns each sample into PCM for the
 * output pin. The codec and the counters share codecLock_, which is released before anything is
 * delivered downstream.
 */
#include "stream/graph/g726_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace stream::graph {

namespace {

constexpr std::uint16_t kG726Tag = 0x45;

}  // namespace

G726Decoder::G726Decoder(GraphLog log)
    : TransformFilter(kFilterName, "In", "Out"), log_(std::move(log))
{
}

G726Decoder::~G726Decoder()
{
    // The pins are stopped before the codec they feed is released.
    stop();
    close();
}

// Expects an input type that accepts() has passed, as the wave format is used without a check. One
// type is offered: mono at the input's rate.
std::optional<MediaType> G726Decoder::outputType(int position, const MediaType& input) const
{
    if (position != 0)
        return std::nullopt;
    const auto wave = readWaveFormat(input.format);
    return pcmAudioType(wave->samplesPerSecond, 1);
}

bool G726Decoder::checkOutputType(const MediaType& type) const
{
    return type.major == MajorType::Audio && type.subtype == Subtype::Pcm16;
}

Result G726Decoder::stop()
{
    return Filter::stop();
}

bool G726Decoder::accepts(const MediaType& type)
{
    if (type.major != MajorType::Audio || type.subtype != Subtype::AdpcmG726
        || type.formatType != FormatType::WaveFormat)
        return false;
    const auto wave = readWaveFormat(type.format);
    // The codes have 2 to 5 bits; at 8000 Hz that is 16 to 40 kbit/s.
    return wave && wave->tag == kG726Tag && wave->channels == 1 && wave->bitsPerSample >= 2
           && wave->bitsPerSample <= 5 && wave->samplesPerSecond > 0 && wave->samplesPerSecond <= 48000;
}

G726Decoder::Stats G726Decoder::stats() const
{
    std::lock_guard lock(codecLock_);
    return stats_;
}

Result G726Decoder::open(const MediaType& type)
{
    const auto wave = readWaveFormat(type.format);
    if (!wave || !accepts(type))
        return kTypeNotAccepted;
    // close() takes codecLock_ itself, so it is called before the lock is taken here.
    close();
    std::lock_guard lock(codecLock_);
    if (const Result r = codec_.allocate(AV_CODEC_ID_ADPCM_G726); failed(r))
        return r;
    codec_.context->sample_rate = wave->samplesPerSecond;
    av_channel_layout_default(&codec_.context->ch_layout, 1);
    // The decoder learns the code size from this field, so it must be set before the codec is
    // opened.
    codec_.context->bits_per_coded_sample = wave->bitsPerSample;
    codec_.context->block_align = wave->blockAlign;
    codec_.context->bit_rate = static_cast<std::int64_t>(wave->bytesPerSecond) * 8;
    if (const Result r = codec_.open(); failed(r))
        return r;
    rate_ = wave->samplesPerSecond;
    return kOk;
}

void G726Decoder::close()
{
    std::lock_guard lock(codecLock_);
    codec_.release();
}

// An empty sample is ignored, and one the codec rejects is counted and answered with kOk, so that
// damaged data does not end the stream.
Result G726Decoder::decode(const SampleRef& sample)
{
    if (!sample || sample->length() == 0)
        return kOk;
    std::vector<SampleRef> out;
    {
        std::lock_guard lock(codecLock_);
        if (!codec_.context)
            return kNotConnected;
        ++stats_.samples;
        // av_new_packet() adds the padding that libavcodec requires behind the data, so the sample
        // is copied instead of being passed directly.
        if (av_new_packet(codec_.packet, static_cast<int>(sample->length())) < 0)
            return kOutOfMemory;
        std::memcpy(codec_.packet->data, sample->data(), sample->length());
        const int sent = avcodec_send_packet(codec_.context, codec_.packet);
        av_packet_unref(codec_.packet);
        if (sent < 0) {
            ++stats_.errors;
            return kOk;
        }
        while (avcodec_receive_frame(codec_.context, codec_.frame) == 0) {
            // With 4-bit codes, 80 bytes give 160 samples and thus 320 bytes of PCM.
            const int n = codec_.frame->nb_samples;
            auto pcm = std::make_shared<MediaSample>(static_cast<std::size_t>(n) * 2);
            // The decoder gives 16-bit samples, planar or packed: one
            // channel either way.
            pcm->assign({codec_.frame->data[0], static_cast<std::size_t>(n) * 2});
            pcm->startTime = sample->startTime;
            pcm->endTime = sample->endTime;
            pcm->syncPoint = sample->syncPoint;
            pcm->discontinuity = sample->discontinuity;
            pcm->arrival = sample->arrival;
            stats_.pcmFrames += static_cast<std::uint64_t>(n);
            out.push_back(std::move(pcm));
            av_frame_unref(codec_.frame);
        }
    }
    // Delivered without the lock, so a slow receiver does not hold up stats() or close(). The
    // first failure drops the remaining frames.
    for (const auto& pcm : out) {
        const Result r = outputPin().deliver(pcm);
        if (failed(r))
            return r;
    }
    return kOk;
}

}  // namespace stream::graph
