// Build-time tool: draws the still picture that cast viewers see while a cast
// is paused and encodes it, for every entry of the pause-clip set, as a short
// MPEG-4 Part 2 simple-profile clip in the clip format (each frame a 32-bit
// little-endian length followed by the frame). The first frame is an
// intra-coded plane behind its own stream headers (up to the video object
// layer); the rest are predicted planes of the same still picture. The
// encoder runs single-threaded and bit-exact, so a build always writes the
// same bytes and no encoder identification lands in the stream.
//
// Usage: kd_pauseclips OUTPUT.cpp
// writes a C++ source that defines stream::cast::pauseClipResources().

#include "stream/cast/pause_clip_set.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// A calm picture: a dark slate gradient from top to bottom with a light
// pause sign (two upright bars) in the middle.
void drawStill(AVFrame& frame)
{
    const int w = frame.width;
    const int h = frame.height;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        const int shade = 48 + (40 * y) / std::max(1, h - 1);
        std::fill(row, row + w, static_cast<std::uint8_t>(shade));
    }
    const int barWidth = std::max(2, w / 16) & ~1;
    const int barHeight = (h / 3) & ~1;
    const int top = ((h - barHeight) / 2) & ~1;
    const int gap = barWidth;
    const int left = ((w - (2 * barWidth + gap)) / 2) & ~1;
    for (int y = top; y < top + barHeight; ++y) {
        std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        std::fill(row + left, row + left + barWidth, std::uint8_t{208});
        std::fill(row + left + barWidth + gap, row + left + 2 * barWidth + gap, std::uint8_t{208});
    }
    // A faint blue cast everywhere; the bars stay neutral grey.
    for (int plane = 1; plane <= 2; ++plane) {
        const std::uint8_t tint = plane == 1 ? 136 : 124;
        for (int y = 0; y < h / 2; ++y) {
            std::uint8_t* row = frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
            std::fill(row, row + w / 2, tint);
            if (2 * y >= top && 2 * y < top + barHeight) {
                std::fill(row + left / 2, row + (left + barWidth) / 2, std::uint8_t{128});
                std::fill(row + (left + barWidth + gap) / 2, row + (left + 2 * barWidth + gap) / 2, std::uint8_t{128});
            }
        }
    }
}

void appendFrame(std::vector<std::uint8_t>& clip, const AVPacket& packet)
{
    const auto size = static_cast<std::uint32_t>(packet.size);
    for (int shift = 0; shift < 32; shift += 8)
        clip.push_back(static_cast<std::uint8_t>(size >> shift));
    clip.insert(clip.end(), packet.data, packet.data + packet.size);
}

// Takes every packet the encoder has ready; false on an encoder error.
bool drain(AVCodecContext& encoder, AVPacket& packet, std::vector<std::uint8_t>& clip, int& frames)
{
    for (;;) {
        const int rc = avcodec_receive_packet(&encoder, &packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        appendFrame(clip, packet);
        ++frames;
        av_packet_unref(&packet);
    }
}

// One clip of about a second of the still picture: the frame count is
// 1000 ms over the frame duration, at least two frames.
std::vector<std::uint8_t> encodeClip(const stream::cast::PauseClipEntry& entry)
{
    const int duration = stream::cast::frameDurationForRate(entry.rateCode, entry.width);
    const int frameCount = std::clamp((1000 + duration / 2) / std::max(1, duration), 2, 100);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec || duration <= 0)
        return {};
    std::unique_ptr<AVCodecContext, CodecContextDeleter> encoder(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!encoder || !frame || !packet)
        return {};
    AVRational timeBase{duration, 1000};
    av_reduce(&timeBase.num, &timeBase.den, timeBase.num, timeBase.den, 65535);
    encoder->width = entry.width;
    encoder->height = entry.height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = timeBase;
    encoder->framerate = AVRational{timeBase.den, timeBase.num};
    encoder->gop_size = frameCount;
    encoder->max_b_frames = 0;
    encoder->profile = FF_PROFILE_MPEG4_SIMPLE;
    encoder->level = 3;
    encoder->thread_count = 1;
    encoder->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    encoder->global_quality = FF_QP2LAMBDA * 3;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return {};

    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = entry.width;
    frame->height = entry.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    drawStill(*frame);

    std::vector<std::uint8_t> clip;
    int written = 0;
    for (int i = 0; i < frameCount; ++i) {
        if (av_frame_make_writable(frame.get()) < 0)
            return {};
        frame->pts = i;
        frame->quality = encoder->global_quality;
        frame->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_P;
        if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || !drain(*encoder, *packet, clip, written))
            return {};
    }
    if (avcodec_send_frame(encoder.get(), nullptr) < 0 || !drain(*encoder, *packet, clip, written))
        return {};
    if (written != frameCount)
        return {};
    return clip;
}

void writeBytes(std::ofstream& out, const std::vector<std::uint8_t>& bytes)
{
    char cell[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "0x%02x,", bytes[i]);
        out << cell << ((i % 16 == 15) ? "\n" : "");
    }
    out << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const std::string target = argv[1];
    const std::string temporary = target + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
            return 1;
        }
        out << "// Written by kd_pauseclips at build time: the pause clips, one array each.\n"
               "#include \"stream/cast/pause_clip_resources.h\"\n\n"
               "namespace stream::cast {\nnamespace {\n\n";
        for (const auto& entry : stream::cast::kPauseClipSet) {
            const auto clip = encodeClip(entry);
            if (clip.empty()) {
                std::fprintf(stderr, "cannot encode pause clip %d\n", entry.resource);
                return 1;
            }
            out << "const std::uint8_t clip" << entry.resource << "[] = {\n";
            writeBytes(out, clip);
            out << "};\n\n";
        }
        out << "}  // namespace\n\n"
               "std::span<const PauseClipResource> pauseClipResources()\n{\n"
               "    static const PauseClipResource table[] = {\n";
        for (const auto& entry : stream::cast::kPauseClipSet)
            out << "        {kPauseClipSet[" << (&entry - stream::cast::kPauseClipSet.data()) << "], clip"
                << entry.resource << "},\n";
        out << "    };\n    return table;\n}\n\n}  // namespace stream::cast\n";
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    return 0;
}
