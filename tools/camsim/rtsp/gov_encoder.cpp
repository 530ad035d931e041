/*
 * Produces MPEG-4 video one group of pictures at a time from the moving test pattern, with
 * libavcodec as the encoder. The constructor sets up the codec for one fixed format; nextGov then
 * encodes one intra picture and the predicted ones after it through encodeFrame, and checks that
 * the headers lie where the camera's stream has them. The frame counter runs on from one group to
 * the next. Errors are kept in error_ and are final: after the first one nextGov returns nothing
 * more.
 */
#include "tools/camsim/rtsp/gov_encoder.h"

#include <algorithm>
#include <array>

#include "tools/camsim/test_pattern.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace camsim {

namespace {

constexpr std::array<std::uint8_t, 4> kVideoObjectStart{0x00, 0x00, 0x01, 0x00};
constexpr std::array<std::uint8_t, 4> kLayerStart{0x00, 0x00, 0x01, 0x20};
constexpr std::array<std::uint8_t, 4> kGovStart{0x00, 0x00, 0x01, 0xB3};
constexpr std::array<std::uint8_t, 4> kVopStart{0x00, 0x00, 0x01, 0xB6};
// Start codes of the video object and the layer take 8 bytes and the layer's payload 11, so the
// GOV header begins at 19.
constexpr std::size_t kGovHeaderOffset = 19;

bool startsWith(const Bytes& bytes, std::size_t offset, const std::array<std::uint8_t, 4>& code)
{
    return bytes.size() >= offset + code.size() && std::equal(code.begin(), code.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// RGB to 4:2:0 YCbCr (ITU-R BT.601, studio range); chroma from the mean of
// each 2 x 2 block.
void fillFrame(const RgbImage& image, AVFrame& frame)
{
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3];
        // Rows are addressed through linesize, since libavcodec may pad them beyond the picture
        // width.
        std::uint8_t* luma = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        for (int x = 0; x < image.width; ++x) {
            const int r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
            // White gives ((220 * 255 + 128) >> 8) + 16 = 235 and black gives 16, the two ends of
            // the studio range.
            luma[x] = clampByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        }
    }
    for (int y = 0; y < image.height / 2; ++y) {
        std::uint8_t* cb = frame.data[1] + static_cast<std::ptrdiff_t>(y) * frame.linesize[1];
        std::uint8_t* cr = frame.data[2] + static_cast<std::ptrdiff_t>(y) * frame.linesize[2];
        for (int x = 0; x < image.width / 2; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::size_t at = (static_cast<std::size_t>(2 * y + dy) * static_cast<std::size_t>(image.width) +
                                            static_cast<std::size_t>(2 * x + dx)) * 3;
                    r += image.pixels[at];
                    g += image.pixels[at + 1];
                    b += image.pixels[at + 2];
                }
            }
            r /= 4;
            g /= 4;
            b /= 4;
            // The factors add up to 0, so for grey pixels the shifted part vanishes and both
            // chroma values are 128.
            cb[x] = clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            cr[x] = clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
}

}  // namespace

// Owns the three libav objects. Their free functions accept null, so a constructor that stopped
// halfway still cleans up properly.
struct GovEncoder::Codec {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Codec()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

// Does not throw on codec trouble but records it, so valid() has to be asked afterwards. The codec
// settings must be complete before avcodec_open2, which reads them.
GovEncoder::GovEncoder(const StreamFormat& format)
    : format_(normalised(format)), codec_(std::make_unique<Codec>())
{
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (encoder == nullptr) {
        fail("no MPEG-4 encoder in libavcodec");
        return;
    }
    AVCodecContext* c = codec_->context = avcodec_alloc_context3(encoder);
    codec_->frame = av_frame_alloc();
    codec_->packet = av_packet_alloc();
    if (c == nullptr || codec_->frame == nullptr || codec_->packet == nullptr) {
        fail("out of memory");
        return;
    }
    c->width = format_.width;
    c->height = format_.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // The time resolution of the layer header is the time base's
    // denominator; every frame advances one tick.
    c->time_base = AVRational{1, timeResolution(format_.rateMode)};
    // Matches the loop in nextGov, so the encoder's own intra interval agrees with the pictures
    // requested there.
    c->gop_size = format_.govFrames;
    c->max_b_frames = 0;
    c->thread_count = 1;
    c->profile = FF_PROFILE_MPEG4_SIMPLE;
    // BITEXACT keeps the encoder from writing its name as user data, which would push the GOV
    // header away from byte 19. QSCALE makes it use the fixed quantiser from global_quality
    // instead of a bit rate.
    c->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * format_.quantiser;
    // No intra picture for a scene change: only the first of each GOV.
    av_opt_set_int(c, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
    if (avcodec_open2(c, encoder, nullptr) < 0) {
        fail("the MPEG-4 encoder does not open");
        return;
    }
    AVFrame* f = codec_->frame;
    f->format = AV_PIX_FMT_YUV420P;
    f->width = format_.width;
    f->height = format_.height;
    if (av_frame_get_buffer(f, 0) < 0)
        fail("out of memory");
}

GovEncoder::~GovEncoder() = default;

bool GovEncoder::valid() const { return error_.empty(); }

// Keeps the first message, as later ones are mostly consequences of it. Returning false lets
// callers write return fail(...).
bool GovEncoder::fail(std::string message)
{
    if (error_.empty())
        error_ = std::move(message);
    return false;
}

bool GovEncoder::encodeFrame(bool intra, Bytes& out)
{
    AVFrame* f = codec_->frame;
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(f) < 0)
        return fail("out of memory");
    fillFrame(renderTestPattern(format_.width, format_.height, nextFrame_), *f);
    f->pts = nextFrame_;
    // NONE leaves the choice to the encoder, which is why the result is checked against intra
    // further down.
    f->pict_type = intra ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    f->quality = codec_->context->global_quality;
    ++nextFrame_;
    if (avcodec_send_frame(codec_->context, f) < 0)
        return fail("the encoder refuses a frame");
    // Without B-frames and with one thread each frame gives its packet at once.
    const int got = avcodec_receive_packet(codec_->context, codec_->packet);
    if (got < 0)
        return fail("the encoder gives no packet for a frame");
    const bool key = (codec_->packet->flags & AV_PKT_FLAG_KEY) != 0;
    out.assign(codec_->packet->data, codec_->packet->data + codec_->packet->size);
    // The data was copied to out above, so the packet can be emptied here for the next picture.
    av_packet_unref(codec_->packet);
    if (key != intra)
        return fail(intra ? "the first picture of a GOV is not intra" : "an intra picture inside a GOV");
    return true;
}

std::optional<Bytes> GovEncoder::nextGov()
{
    if (!valid())
        return std::nullopt;
    Bytes gov;
    Bytes packet;
    if (!encodeFrame(true, packet))
        return std::nullopt;
    // The intra packet starts with the visual object sequence and object
    // headers, which the camera does not send: the GOV begins at the video
    // object start code.
    std::size_t start = 0;
    // If the code is not found, what is left is too short to match and the layout check below
    // reports the failure.
    while (start + 4 <= packet.size() && !startsWith(packet, start, kVideoObjectStart))
        ++start;
    gov.assign(packet.begin() + static_cast<std::ptrdiff_t>(std::min(start, packet.size())), packet.end());
    // Compares the fixed positions of the four start codes and the bytes for rate, width and
    // height, so an encoder that lays out its headers differently is noticed here and not by a
    // receiver.
    const bool layout = startsWith(gov, 0, kVideoObjectStart) && startsWith(gov, 4, kLayerStart) &&
                        startsWith(gov, kGovHeaderOffset, kGovStart) &&
                        startsWith(gov, kGovConfigHeaderLength, kVopStart) && gov[13] == rateByte(format_.rateMode) &&
                        gov[14] == widthByte(format_.width) && gov[16] == heightByte(format_.height);
    if (!layout) {
        fail("the encoder's headers do not have the camera's layout");
        return std::nullopt;
    }
    // Starts at 1 because the intra picture is already in gov; with govFrames = 1 the group
    // consists of that picture alone.
    for (int i = 1; i < format_.govFrames; ++i) {
        if (!encodeFrame(false, packet))
            return std::nullopt;
        if (!startsWith(packet, 0, kVopStart)) {
            fail("a picture does not begin with a VOP start code");
            return std::nullopt;
        }
        gov.insert(gov.end(), packet.begin(), packet.end());
    }
    return gov;
}

}  // namespace camsim
