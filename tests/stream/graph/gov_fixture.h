#pragma once
// Camera-like MPEG-4 streams for the graph's tests and benchmarks, made with
// Debian's ffmpeg: the test pattern encoded in the Simple profile without
// bidirectional planes, cut into groups of pictures (GOVs) as the camera
// sends them (a 26-byte configuration header, then the planes of one group),
// together with ffmpeg's own decoding of the same stream as reference
// pictures.

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kdtest::gov {

using Bytes = std::vector<std::uint8_t>;

struct StreamParams {
    StreamParams(int width = 320, int height = 240, int rate = 30, int frames = 60, int govLength = 15,
               int quality = 3, std::string filter = {})
        : width(width), height(height), rate(rate), frames(frames), govLength(govLength), quality(quality),
          filter(std::move(filter))
    {
    }

    int width;
    int height;
    int rate;  // pictures a second (as the time base of the stream)
    int frames;
    int govLength;
    int quality;  // ffmpeg's -q:v
    // A filter after the test pattern (ffmpeg's filter syntax), such as
    // "noise=alls=12:allf=t" for the grain of a camera's sensor; empty for
    // none.
    std::string filter;
};

struct Stream {
    StreamParams params;
    std::vector<Bytes> govs;    // as the camera sends them
    std::vector<Bytes> planes;  // every plane in order (headers stripped)
    std::vector<bool> intra;    // per plane: intra-coded
    std::vector<QImage> reference;  // ffmpeg's decoding, one per plane (RGB32)
};

// The camera's 26-byte header for a stream of the given size and rate byte.
Bytes cameraHeader(std::uint8_t rateByte, std::uint8_t widthByte, std::uint8_t heightByte, int govIndex);

// Cuts one camera GOV into its planes, as the control does: the 26-byte
// header is dropped and a plane ends where the next 00 00 01 B6 begins.
std::vector<Bytes> planesOf(const Bytes& gov);

// Encodes and cuts a stream in `folder`; nothing (with the reason in
// `error`) when ffmpeg fails or the stream is not as expected.
std::optional<Stream> makeStream(const std::filesystem::path& folder, const StreamParams& params, std::string* error);

// Peak signal-to-noise ratio of two pictures of the same size over their
// red, green and blue channels (dB; 99 for identical pictures, 0 for a size
// mismatch).
double psnr(const QImage& a, const QImage& b);

}  // namespace kdtest::gov
