#include "stream/graph/g726_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace stream::graph {

namespace {

constexpr std::uint16_t kG726Tag = 0x45;

}  // namespace

class G726Decoder::Input : public InputPin {
public:
    explicit Input(G726Decoder& owner) : InputPin(owner, "In"), owner_(owner) {}
    bool checkMediaType(const MediaType& type) const override { return accepts(type); }
    Result receive(const SampleRef& sample) override { return owner_.decode(sample); }
    Result endOfStream() override
    {
        OutputPin& out = static_cast<OutputPin&>(*owner_.pin(1));
        return out.isConnected() ? out.deliverEndOfStream() : kOk;
    }
    Result beginFlush() override
    {
        OutputPin& out = static_cast<OutputPin&>(*owner_.pin(1));
        return out.isConnected() ? out.deliverBeginFlush() : kOk;
    }
    Result endFlush() override
    {
        OutputPin& out = static_cast<OutputPin&>(*owner_.pin(1));
        return out.isConnected() ? out.deliverEndFlush() : kOk;
    }

protected:
    Result completeConnect(Pin&) override { return owner_.open(connectionType()); }
    void breakConnect() override { owner_.close(); }

private:
    G726Decoder& owner_;
};

class G726Decoder::Output : public OutputPin {
public:
    explicit Output(G726Decoder& owner) : OutputPin(owner, "Out"), owner_(owner) {}
    std::optional<MediaType> mediaType(int position) const override
    {
        if (position != 0 || !owner_.input_->isConnected())
            return std::nullopt;
        const auto wave = readWaveFormat(owner_.input_->connectionType().format);
        return pcmAudioType(wave->samplesPerSecond, 1);
    }
    bool checkMediaType(const MediaType& type) const override
    {
        return owner_.input_->isConnected() && type.major == MajorType::Audio && type.subtype == Subtype::Pcm16;
    }

private:
    G726Decoder& owner_;
};

G726Decoder::G726Decoder(GraphLog log)
    : Filter(kFilterName), log_(std::move(log)), input_(std::make_unique<Input>(*this)),
      output_(std::make_unique<Output>(*this))
{
}

G726Decoder::~G726Decoder()
{
    stop();
    close();
}

Pin* G726Decoder::pin(int index)
{
    return index == 0 ? static_cast<Pin*>(input_.get()) : index == 1 ? output_.get() : nullptr;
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
    close();
    std::lock_guard lock(codecLock_);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_G726);
    if (!codec)
        return kCannotRender;
    context_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!context_ || !packet_ || !frame_)
        return kOutOfMemory;
    context_->sample_rate = wave->samplesPerSecond;
    av_channel_layout_default(&context_->ch_layout, 1);
    context_->bits_per_coded_sample = wave->bitsPerSample;
    context_->block_align = wave->blockAlign;
    context_->bit_rate = static_cast<std::int64_t>(wave->bytesPerSecond) * 8;
    if (avcodec_open2(context_, codec, nullptr) < 0)
        return kTypeNotAccepted;
    rate_ = wave->samplesPerSecond;
    return kOk;
}

void G726Decoder::close()
{
    std::lock_guard lock(codecLock_);
    avcodec_free_context(&context_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

Result G726Decoder::decode(const SampleRef& sample)
{
    if (!sample || sample->length() == 0)
        return kOk;
    std::vector<SampleRef> out;
    {
        std::lock_guard lock(codecLock_);
        if (!context_)
            return kNotConnected;
        ++stats_.samples;
        if (av_new_packet(packet_, static_cast<int>(sample->length())) < 0)
            return kOutOfMemory;
        std::memcpy(packet_->data, sample->data(), sample->length());
        const int sent = avcodec_send_packet(context_, packet_);
        av_packet_unref(packet_);
        if (sent < 0) {
            ++stats_.errors;
            return kOk;
        }
        while (avcodec_receive_frame(context_, frame_) == 0) {
            const int n = frame_->nb_samples;
            auto pcm = std::make_shared<MediaSample>(static_cast<std::size_t>(n) * 2);
            // The decoder gives 16-bit samples, planar or packed: one
            // channel either way.
            pcm->assign({frame_->data[0], static_cast<std::size_t>(n) * 2});
            pcm->startTime = sample->startTime;
            pcm->endTime = sample->endTime;
            pcm->syncPoint = sample->syncPoint;
            pcm->discontinuity = sample->discontinuity;
            pcm->arrival = sample->arrival;
            stats_.pcmFrames += static_cast<std::uint64_t>(n);
            out.push_back(std::move(pcm));
            av_frame_unref(frame_);
        }
    }
    for (const auto& pcm : out) {
        const Result r = output_->deliver(pcm);
        if (failed(r))
            return r;
    }
    return kOk;
}

}  // namespace stream::graph
