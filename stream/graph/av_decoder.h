#pragma once
// A libavcodec decoder: its context with the packet it is fed through and
// the frame it is read through. Not locked: the filter that owns it guards
// it with its own lock.

#include "stream/graph/result_codes.h"

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace stream::graph {

class AvDecoder {
public:
    AvDecoder() = default;
    ~AvDecoder() { release(); }
    AvDecoder(const AvDecoder&) = delete;
    AvDecoder& operator=(const AvDecoder&) = delete;

    // Allocates the context, packet and frame for libavcodec's decoder
    // `codecId` (an AVCodecID): kOk, kCannotRender when libavcodec has no
    // such decoder, kOutOfMemory.
    Result allocate(int codecId);
    // Opens the context as set up since allocate: kOk, or kTypeNotAccepted
    // when the decoder refuses the set-up.
    Result open();
    // Frees all three; allocate may follow.
    void release();

    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

private:
    const AVCodec* codec_ = nullptr;
};

}  // namespace stream::graph
