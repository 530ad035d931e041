#include "stream/graph/mpeg4_decoder.h"

#include "stream/graph/yuv_to_rgb.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace stream::graph {

class Mpeg4Decoder::Input : public InputPin {
public:
    explicit Input(Mpeg4Decoder& owner) : InputPin(owner, "In"), owner_(owner) {}

    bool checkMediaType(const MediaType& type) const override { return accepts(type); }
    Result receive(const SampleRef& sample) override { return owner_.decode(sample); }
    Result endOfStream() override { return owner_.endOfStream(); }
    Result beginFlush() override
    {
        owner_.flush();
        OutputPin& out = owner_.outputPin();
        return out.isConnected() ? out.deliverBeginFlush() : kOk;
    }
    Result endFlush() override
    {
        OutputPin& out = owner_.outputPin();
        return out.isConnected() ? out.deliverEndFlush() : kOk;
    }

protected:
    Result completeConnect(Pin&) override { return owner_.open(connectionType()); }
    void breakConnect() override { owner_.close(); }

private:
    Mpeg4Decoder& owner_;
};

class Mpeg4Decoder::Output : public OutputPin {
public:
    explicit Output(Mpeg4Decoder& owner) : OutputPin(owner, "Out"), owner_(owner) {}

    std::optional<MediaType> mediaType(int position) const override
    {
        if (position < 0 || position > 1 || !owner_.input_->isConnected())
            return std::nullopt;
        const auto info = readVideoInfo(owner_.input_->connectionType().format);
        return position == 0 ? yuvPictureType(info->width, info->height) : pictureType(info->width, info->height);
    }
    bool checkMediaType(const MediaType& type) const override
    {
        return owner_.input_->isConnected() && isPictureType(type);
    }

private:
    Mpeg4Decoder& owner_;
};

OutputPin& Mpeg4Decoder::outputPin()
{
    return *output_;
}

Mpeg4Decoder::Mpeg4Decoder(GraphLog log)
    : Filter(kFilterName), log_(std::move(log)), input_(std::make_unique<Input>(*this)),
      output_(std::make_unique<Output>(*this))
{
}

Mpeg4Decoder::~Mpeg4Decoder()
{
    stop();
    close();
}

Pin* Mpeg4Decoder::pin(int index)
{
    switch (index) {
    case 0:
        return input_.get();
    case 1:
        return output_.get();
    default:
        return nullptr;
    }
}

bool Mpeg4Decoder::accepts(const MediaType& type)
{
    return type.major == MajorType::Video && type.subtype == Subtype::Mpeg4Video
           && type.formatType == FormatType::VideoInfo && readVideoInfo(type.format).has_value();
}

Mpeg4Decoder::Stats Mpeg4Decoder::stats() const
{
    std::lock_guard lock(codecLock_);
    return stats_;
}

Result Mpeg4Decoder::open(const MediaType& type)
{
    const auto info = readVideoInfo(type.format);
    if (!info)
        return kTypeNotAccepted;
    close();
    std::lock_guard lock(codecLock_);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        return kCannotRender;
    context_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!context_ || !packet_ || !frame_)
        return kOutOfMemory;
    context_->width = info->width;
    context_->height = info->height;
    context_->codec_tag = info->compression;
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // One thread: frame threads would hold pictures back, and the streaming
    // thread is the one that decodes.
    context_->thread_count = 1;
    if (!info->configuration.empty()) {
        const std::size_t n = info->configuration.size();
        context_->extradata = static_cast<std::uint8_t*>(av_mallocz(n + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context_->extradata)
            return kOutOfMemory;
        std::memcpy(context_->extradata, info->configuration.data(), n);
        context_->extradata_size = static_cast<int>(n);
    }
    if (avcodec_open2(context_, codec, nullptr) < 0)
        return kTypeNotAccepted;
    width_ = info->width;
    height_ = info->height;
    ended_ = false;
    return kOk;
}

void Mpeg4Decoder::close()
{
    std::lock_guard lock(codecLock_);
    avcodec_free_context(&context_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

Result Mpeg4Decoder::stop()
{
    const Result r = Filter::stop();
    flush();
    return r;
}

void Mpeg4Decoder::flush()
{
    std::lock_guard lock(codecLock_);
    if (context_)
        avcodec_flush_buffers(context_);
    ended_ = false;
}

Result Mpeg4Decoder::decode(const SampleRef& sample)
{
    if (!sample || sample->length() == 0)
        return kOk;
    if (state() == FilterState::Stopped)
        return kWrongState;
    std::lock_guard lock(codecLock_);
    if (!context_)
        return kNotConnected;
    ++stats_.planes;
    if (ended_) {
        avcodec_flush_buffers(context_);
        ended_ = false;
    }
    // The packet refers to the sample's own buffer (which is padded as the
    // decoder needs) and holds a reference to it until the decoder is done.
    auto* hold = new SampleRef(sample);
    AVBufferRef* buffer = av_buffer_create(
        sample->data(), static_cast<int>(sample->length() + MediaSample::kPadding),
        [](void* opaque, std::uint8_t*) { delete static_cast<SampleRef*>(opaque); }, hold,
        AV_BUFFER_FLAG_READONLY);
    if (!buffer) {
        delete hold;
        ++stats_.errors;
        return kOutOfMemory;
    }
    packet_->buf = buffer;
    packet_->data = sample->data();
    packet_->size = static_cast<int>(sample->length());
    packet_->pts = sample->startTime;
    const int sent = avcodec_send_packet(context_, packet_);
    av_packet_unref(packet_);
    const Result drained = drain(*sample);
    if (sent < 0) {
        ++stats_.errors;
        return kFail;
    }
    return drained;
}

Result Mpeg4Decoder::drain(const MediaSample& from)
{
    Result result = kOk;
    for (;;) {
        const int got = avcodec_receive_frame(context_, frame_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0) {
            ++stats_.errors;
            result = kFail;
            break;
        }
        const Result r = handOn(from);
        av_frame_unref(frame_);
        if (failed(r))
            result = r;
    }
    return result;
}

namespace {

// The decoded frame as a shared picture: its references to the decoder's
// buffers move into the picture (no new references are made) and are let
// go when the last holder drops it; `frame` is left empty. Null when the
// frame is not 8-bit limited-range 4:2:0 or memory runs out.
YuvPictureRef sharedPicture(AVFrame& frame)
{
    if (frame.format != AV_PIX_FMT_YUV420P || frame.color_range == AVCOL_RANGE_JPEG)
        return nullptr;
    AVFrame* held = av_frame_alloc();
    if (!held)
        return nullptr;
    av_frame_move_ref(held, &frame);
    auto picture = std::make_shared<YuvPicture>();
    picture->owner = std::shared_ptr<AVFrame>(held, [](AVFrame* f) { av_frame_free(&f); });
    picture->width = held->width;
    picture->height = held->height;
    for (int i = 0; i < 3; ++i) {
        picture->planes[i] = held->data[i];
        picture->strides[i] = held->linesize[i];
    }
    return picture;
}

}  // namespace

Result Mpeg4Decoder::handOn(const MediaSample& from)
{
    const int w = frame_->width;
    const int h = frame_->height;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        ++stats_.errors;
        return kFail;
    }
    const bool keyFrame = frame_->key_frame != 0;
    YuvPictureRef decoded = sharedPicture(*frame_);
    if (!decoded) {
        ++stats_.errors;
        return kFail;
    }
    auto picture = std::make_shared<MediaSample>();
    if (output_->isConnected() && output_->connectionType().subtype == Subtype::Rgb32) {
        QImage* target = pictures_.acquire(w, h);
        if (!target) {
            ++stats_.errors;
            return kFail;
        }
        convertToRgb32(*decoded, 0, 0, w, h, target->bits(), target->bytesPerLine());
        picture->picture = *target;  // shares the pixels, no copy
    } else {
        picture->yuv = std::move(decoded);
    }
    ++stats_.pictures;
    if (!output_->isConnected())
        return kOk;
    picture->startTime = from.startTime;
    picture->endTime = from.endTime;
    picture->syncPoint = keyFrame;
    picture->arrival = from.arrival;
    return output_->deliver(picture);
}

Result Mpeg4Decoder::endOfStream()
{
    {
        std::lock_guard lock(codecLock_);
        if (context_ && !ended_) {
            // Hands on whatever the decoder still holds.
            if (avcodec_send_packet(context_, nullptr) >= 0) {
                MediaSample none;
                drain(none);
            }
            ended_ = true;
        }
    }
    return output_->isConnected() ? output_->deliverEndOfStream() : kOk;
}

}  // namespace stream::graph
