/*
 * Holds an FFmpeg decoder's context, packet and frame, with allocate and open kept apart so that
 * the context can be filled in between.
 */
#include "stream/graph/av_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace stream::graph {

Result AvDecoder::allocate(int codecId)
{
    release();
    codec_ = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (!codec_)
        return kCannotRender;
    context = avcodec_alloc_context3(codec_);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!context || !packet || !frame)
        return kOutOfMemory;
    return kOk;
}

Result AvDecoder::open()
{
    return avcodec_open2(context, codec_, nullptr) < 0 ? kTypeNotAccepted : kOk;
}

void AvDecoder::release()
{
    // These calls accept null and reset their pointers, so release also works twice or after a
    // partial allocate.
    avcodec_free_context(&context);
    av_packet_free(&packet);
    av_frame_free(&frame);
    codec_ = nullptr;
}

}  // namespace stream::graph
