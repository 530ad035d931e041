/*
 * Decodes compressed video planes with libavcodec and delivers the pictures downstream. open()
 * sets up the codec from the input type, decode() wraps each sample as a packet without a copy,
 * drain() takes out the frames that are ready, and handOn() turns a frame into a picture sample
 * and delivers it on the calling thread. codecLock_ guards the codec, the counters and ended_;
 * drain() and handOn() rely on their caller to hold it. endingStream() sets ended_, and the next
 * plane or flush() resets the decoder for further input.
 */
#include "stream/graph/mpeg4_decoder.h"

#include "stream/graph/yuv_to_rgb.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace stream::graph {

// Position 0 is the decoder's own planes, position 1 is RGB32, which costs handOn() a conversion.
// The input must be a type that accepts() takes, as the parsed info is used without a check.
std::optional<MediaType> Mpeg4Decoder::outputType(int position, const MediaType& input) const
{
    if (position < 0 || position > 1)
        return std::nullopt;
    const auto info = readVideoInfo(input.format);
    return position == 0 ? yuvPictureType(info->width, info->height) : pictureType(info->width, info->height);
}

Mpeg4Decoder::Mpeg4Decoder(GraphLog log)
    : TransformFilter(kFilterName, "In", "Out"), log_(std::move(log))
{
}

Mpeg4Decoder::~Mpeg4Decoder()
{
    stop();
    close();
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
    // close() takes codecLock_ itself, so it runs before the lock here.
    close();
    std::lock_guard lock(codecLock_);
    if (const Result r = codec_.allocate(AV_CODEC_ID_MPEG4); failed(r))
        return r;
    codec_.context->width = info->width;
    codec_.context->height = info->height;
    codec_.context->codec_tag = info->compression;
    codec_.context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // One thread: frame threads would hold pictures back, and the streaming
    // thread is the one that decodes.
    codec_.context->thread_count = 1;
    if (!info->configuration.empty()) {
        const std::size_t n = info->configuration.size();
        // Allocated with libavutil because libavcodec frees extradata itself; the zeroed padding
        // is there since its parsers may read past the end.
        codec_.context->extradata = static_cast<std::uint8_t*>(av_mallocz(n + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!codec_.context->extradata)
            return kOutOfMemory;
        std::memcpy(codec_.context->extradata, info->configuration.data(), n);
        codec_.context->extradata_size = static_cast<int>(n);
    }
    if (const Result r = codec_.open(); failed(r))
        return r;
    width_ = info->width;
    height_ = info->height;
    ended_ = false;
    return kOk;
}

void Mpeg4Decoder::close()
{
    std::lock_guard lock(codecLock_);
    codec_.release();
}

Result Mpeg4Decoder::stop()
{
    const Result r = Filter::stop();
    // Drops the decoder's buffered state but leaves the codec open, so decoding can go on without
    // another open().
    flush();
    return r;
}

void Mpeg4Decoder::flush()
{
    std::lock_guard lock(codecLock_);
    if (codec_.context)
        avcodec_flush_buffers(codec_.context);
    ended_ = false;
}

Result Mpeg4Decoder::decode(const SampleRef& sample)
{
    // A packet without data would tell libavcodec that the stream has ended, so empty samples stop
    // here.
    if (!sample || sample->length() == 0)
        return kOk;
    if (state() == FilterState::Stopped)
        return kWrongState;
    std::lock_guard lock(codecLock_);
    if (!codec_.context)
        return kNotConnected;
    ++stats_.planes;
    // Once drained, the decoder refuses packets until it is flushed.
    if (ended_) {
        avcodec_flush_buffers(codec_.context);
        ended_ = false;
    }
    // The packet refers to the sample's own buffer (which is padded as the
    // decoder needs) and holds a reference to it until the decoder is done.
    auto* hold = new SampleRef(sample);
    AVBufferRef* buffer = av_buffer_create(
        sample->data(), static_cast<int>(sample->length() + MediaSample::kPadding),
        [](void* opaque, std::uint8_t*) { delete static_cast<SampleRef*>(opaque); }, hold,
        AV_BUFFER_FLAG_READONLY);
    // av_buffer_create() does not call the deleter when it fails, so the reference is deleted
    // here.
    if (!buffer) {
        delete hold;
        ++stats_.errors;
        return kOutOfMemory;
    }
    codec_.packet->buf = buffer;
    codec_.packet->data = sample->data();
    // The padding is not counted as data: for a 1000-byte sample the buffer spans 1064 bytes and
    // the packet 1000.
    codec_.packet->size = static_cast<int>(sample->length());
    codec_.packet->pts = sample->startTime;
    const int sent = avcodec_send_packet(codec_.context, codec_.packet);
    av_packet_unref(codec_.packet);
    // Drained even after a failed send, so that ready frames are not left in the decoder; the send
    // error still decides the result.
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
        const int got = avcodec_receive_frame(codec_.context, codec_.frame);
        // EAGAIN means that more input is needed, EOF that a drain is complete; neither is an
        // error.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0) {
            ++stats_.errors;
            result = kFail;
            break;
        }
        const Result r = handOn(from);
        av_frame_unref(codec_.frame);
        // A failed hand-on does not end the loop, so the remaining frames are still taken; the
        // last failure is returned.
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
    const int w = codec_.frame->width;
    const int h = codec_.frame->height;
    // This is the decoded frame's size, which the stream's own headers can set differently from
    // the connection type, so the limit is checked again.
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        ++stats_.errors;
        return kFail;
    }
    // Read now, as sharedPicture() empties the frame.
    const bool keyFrame = codec_.frame->key_frame != 0;
    YuvPictureRef decoded = sharedPicture(*codec_.frame);
    if (!decoded) {
        ++stats_.errors;
        return kFail;
    }
    auto picture = std::make_shared<MediaSample>();
    if (outputPin().isConnected() && outputPin().connectionType().subtype == Subtype::Rgb32) {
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
    if (!outputPin().isConnected())
        return kOk;
    // The times are those of the plane just sent in; for frames drained by endingStream() they are
    // the zeros of an empty sample.
    picture->startTime = from.startTime;
    picture->endTime = from.endTime;
    picture->syncPoint = keyFrame;
    picture->arrival = from.arrival;
    // codecLock_ is held during the delivery, so stats(), flush() and close() on other threads
    // wait until the receiver returns.
    return outputPin().deliver(picture);
}

void Mpeg4Decoder::endingStream()
{
    std::lock_guard lock(codecLock_);
    if (codec_.context && !ended_) {
        // Hands on whatever the decoder still holds.
        if (avcodec_send_packet(codec_.context, nullptr) >= 0) {
            MediaSample none;
            drain(none);
        }
        // Set even when the send failed, so the next plane starts with a flush.
        ended_ = true;
    }
}

}  // namespace stream::graph
