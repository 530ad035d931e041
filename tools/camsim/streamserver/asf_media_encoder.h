#pragma once

// The media the simulated stream server sends: MPEG-4 Visual pictures from
// libavcodec's mpeg4 encoder (global header, so the VOL comes apart as codec
// data) and G.726 audio at 32 kbit/s from its g726 encoder, cut into objects
// of a fixed size. Times are milliseconds from the first object, before the
// stream's preroll is added.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace camsim::asf {

using Bytes = std::vector<std::uint8_t>;

// One media object: a coded picture or a block of coded audio.
struct MediaObject {
    Bytes bytes;
    std::uint32_t timeMs = 0;
    bool key = false;
};

struct VideoTrack {
    int width = 0;
    int height = 0;
    Bytes codecData;  // the VOL (with the sequence and object headers before it)
    std::vector<MediaObject> frames;
};

struct AudioTrack {
    static constexpr int kSampleRate = 8000;
    static constexpr int kBitsPerSample = 4;
    int objectBytes = 0;
    std::vector<MediaObject> objects;
};

// `frameCount` pictures at 15 (or 7.5 with `halfRate`) a second, an intra
// picture every `keyIntervalMs`. Nothing, with `error` set, when the encoder
// fails.
std::optional<VideoTrack> encodeVideo(int width, int height, bool halfRate, int frameCount, int keyIntervalMs,
                                      std::string& error);

// Time of picture `n` at 15 or 7.5 a second, in whole milliseconds.
std::uint32_t frameTimeMs(int n, bool halfRate);

// `objectCount` objects of `objectBytes` (128 holds 32 ms, 256 holds 64 ms)
// of a 440 Hz tone.
std::optional<AudioTrack> encodeAudio(int objectBytes, int objectCount, std::string& error);

}  // namespace camsim::asf
