/*
 * Generates the simulated stream's media in memory by synthesizing pictures and a tone and running
 * them through libavcodec. The video and audio encoders take the same path: make the codec
 * handles, set the context fields, open the encoder, then alternate sending a frame with draining
 * the packets it yields. Parameters have to be in place before the open call, since the encoder
 * reads them there. Failures come back as an empty optional with the reason in `error`, and the
 * handles are released on each return path.
 */
#include "tools/camsim/streamserver/asf_media_encoder.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace camsim::asf {

namespace {

// Owns the libav objects for one encode. A copy would share the raw pointers and free them twice,
// so keep it as a local and lend out the pointers only.
struct CodecHandles {
    const AVCodec* encoder = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Finds the encoder and makes its context, a frame and a packet; false,
    // with the reason in `error`, when one of them could not be had.
    bool make(AVCodecID id, const char* noEncoder, std::string& error)
    {
        encoder = avcodec_find_encoder(id);
        if (encoder == nullptr) {
            error = noEncoder;
            return false;
        }
        context = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (context == nullptr || frame == nullptr || packet == nullptr) {
            error = "out of memory";
            return false;
        }
        return true;
    }
    // The libav free functions accept null pointers, so this also cleans up after a make() that
    // stopped halfway.
    ~CodecHandles()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

// A moving picture: a diagonal gradient that slides by two pixels per
// picture with a bright square crossing it, so that pictures differ.
void drawPicture(AVFrame& frame, int n)
{
    for (int y = 0; y < frame.height; ++y) {
        // Rows are addressed through linesize, which can exceed the width because of alignment
        // padding.
        std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < frame.width; ++x)
            row[x] = static_cast<std::uint8_t>(16 + ((x + y + 2 * n) % 200));
    }
    const int side = frame.height / 4;
    // The lower bound of 1 keeps the divisor positive. At 320x240 the side is 60, so `left` runs
    // from 0 to 259 and picture 52 starts again at 0.
    const int left = (n * 5) % std::max(1, frame.width - side);
    for (int y = side; y < 2 * side; ++y)
        for (int x = left; x < left + side; ++x)
            frame.data[0][static_cast<std::ptrdiff_t>(y) * frame.linesize[0] + x] = 235;
    // In 4:2:0 both chroma planes have half the width and height. Plane 1 is flat and changes with
    // n; plane 2 is a fixed horizontal ramp.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < frame.height / 2; ++y)
            for (int x = 0; x < frame.width / 2; ++x)
                frame.data[plane][static_cast<std::ptrdiff_t>(y) * frame.linesize[plane] + x] =
                    static_cast<std::uint8_t>(plane == 1 ? 128 + (n % 32) : 128 - (x % 32));
}

// Appends a copy of each packet the encoder has ready to `out`, and its key flag to `keys` when
// given, so the two vectors stay index-aligned.
bool drain(AVCodecContext* context, AVPacket* packet, std::vector<Bytes>& out, std::vector<bool>* keys)
{
    for (;;) {
        const int got = avcodec_receive_packet(context, packet);
        // EAGAIN means the encoder wants more input and EOF that it has been flushed; neither is a
        // failure.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        out.emplace_back(packet->data, packet->data + packet->size);
        if (keys != nullptr)
            keys->push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
        av_packet_unref(packet);
    }
}

}  // namespace

std::uint32_t frameTimeMs(int n, bool halfRate)
{
    // Multiplying before dividing keeps rounding from accumulating: pictures 1, 2 and 3 fall at
    // 66, 133 and 200 ms at full rate.
    return static_cast<std::uint32_t>(static_cast<long long>(n) * (halfRate ? 2000 : 1000) / 15);
}

std::optional<VideoTrack> encodeVideo(int width, int height, bool halfRate, int frameCount, int keyIntervalMs,
                                      std::string& error)
{
    CodecHandles h;
    if (!h.make(AV_CODEC_ID_MPEG4, "no MPEG-4 encoder", error))
        return std::nullopt;
    AVCodecContext* c = h.context;
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = halfRate ? AVRational{2, 15} : AVRational{1, 15};
    // An interval of 2000 ms gives 30 pictures at full rate and 15 at half rate; one shorter than
    // a picture gives 1, making every picture intra.
    const int framesPerKey = std::max(1, keyIntervalMs * 15 / (halfRate ? 2000 : 1000));
    c->gop_size = framesPerKey;
    // Without B-pictures packets leave in display order, which lets packet n be matched with
    // picture n below.
    c->max_b_frames = 0;
    c->thread_count = 1;
    c->bit_rate = width >= 352 ? 384000 : 128000;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    // A threshold this high stops scene-change detection from inserting extra intra pictures
    // between the planned ones.
    av_opt_set_int(c, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
    // The global header flag puts the VOL in extradata at open, so empty extradata counts as
    // failure too.
    if (avcodec_open2(c, h.encoder, nullptr) < 0 || c->extradata_size <= 0) {
        error = "the MPEG-4 encoder does not open";
        return std::nullopt;
    }
    VideoTrack track;
    track.width = width;
    track.height = height;
    track.codecData.assign(c->extradata, c->extradata + c->extradata_size);
    h.frame->format = AV_PIX_FMT_YUV420P;
    h.frame->width = width;
    h.frame->height = height;
    if (av_frame_get_buffer(h.frame, 0) < 0) {
        error = "out of memory";
        return std::nullopt;
    }
    std::vector<Bytes> packets;
    std::vector<bool> keys;
    for (int n = 0; n < frameCount; ++n) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own before it is redrawn.
        if (av_frame_make_writable(h.frame) < 0) {
            error = "out of memory";
            return std::nullopt;
        }
        drawPicture(*h.frame, n);
        h.frame->pts = n;
        h.frame->pict_type = n % framesPerKey == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(c, h.frame) < 0 || !drain(c, h.packet, packets, &keys)) {
            error = "the MPEG-4 encoder refuses a picture";
            return std::nullopt;
        }
    }
    // A null frame flushes the encoder. The count check then guarantees that the indexing below
    // stays in range.
    if (avcodec_send_frame(c, nullptr) < 0 || !drain(c, h.packet, packets, &keys) ||
        packets.size() != static_cast<std::size_t>(frameCount)) {
        error = "the MPEG-4 encoder lost pictures";
        return std::nullopt;
    }
    for (int n = 0; n < frameCount; ++n)
        track.frames.push_back({std::move(packets[static_cast<std::size_t>(n)]), frameTimeMs(n, halfRate),
                                keys[static_cast<std::size_t>(n)]});
    return track;
}

std::optional<AudioTrack> encodeAudio(int objectBytes, int objectCount, std::string& error)
{
    // A negative size would become a huge unsigned count in `wanted`.
    if (objectBytes <= 0) {
        error = "no G.726 encoder";
        return std::nullopt;
    }
    CodecHandles h;
    if (!h.make(AV_CODEC_ID_ADPCM_G726, "no G.726 encoder", error))
        return std::nullopt;
    AVCodecContext* c = h.context;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = AudioTrack::kSampleRate;
    av_channel_layout_default(&c->ch_layout, 1);
    // 8000 samples at 4 bits make 32000 bit/s, from which the encoder derives its code size.
    c->bit_rate = AudioTrack::kSampleRate * AudioTrack::kBitsPerSample;
    if (avcodec_open2(c, h.encoder, nullptr) < 0) {
        error = "the G.726 encoder does not open";
        return std::nullopt;
    }
    const std::size_t wanted = static_cast<std::size_t>(objectBytes) * static_cast<std::size_t>(objectCount);
    // A frame size of 0 means the encoder sets none; 320 samples then code to 160 bytes.
    const int chunk = c->frame_size > 0 ? c->frame_size : 320;
    Bytes coded;
    std::vector<Bytes> packets;
    long long sample = 0;
    // Runs until enough bytes exist, so no flush is needed, and any surplus past `wanted` is left
    // unused.
    while (coded.size() < wanted) {
        // The unref at the end of each round resets the frame, so its fields and buffer are set up
        // anew here.
        h.frame->nb_samples = chunk;
        h.frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&h.frame->ch_layout, 1);
        h.frame->sample_rate = AudioTrack::kSampleRate;
        if (av_frame_get_buffer(h.frame, 0) < 0) {
            error = "out of memory";
            return std::nullopt;
        }
        auto* pcm = reinterpret_cast<std::int16_t*>(h.frame->data[0]);
        // `sample` carries over between chunks, keeping the tone's phase continuous.
        for (int i = 0; i < chunk; ++i, ++sample)
            pcm[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(sample) /
                                                                 AudioTrack::kSampleRate));
        // `sample` has already moved past this chunk, so subtracting gives its first sample.
        h.frame->pts = sample - chunk;
        packets.clear();
        const bool ok = avcodec_send_frame(c, h.frame) >= 0 && drain(c, h.packet, packets, nullptr);
        av_frame_unref(h.frame);
        if (!ok) {
            error = "the G.726 encoder refuses samples";
            return std::nullopt;
        }
        for (const Bytes& p : packets)
            coded.insert(coded.end(), p.begin(), p.end());
    }
    AudioTrack track;
    track.objectBytes = objectBytes;
    // Two samples per byte: an object of b bytes holds b / 4 ms.
    for (int n = 0; n < objectCount; ++n) {
        const auto at = coded.begin() + static_cast<std::ptrdiff_t>(n) * objectBytes;
        // Time comes from the total byte offset: with 128-byte objects, object 3 starts at 96 ms.
        // Each audio object is marked as a key.
        track.objects.push_back({Bytes(at, at + objectBytes), static_cast<std::uint32_t>(n * objectBytes / 4), true});
    }
    return track;
}

}  // namespace camsim::asf
