#pragma once
// Media types: what flows over a pin connection. A type names its kind
// (video, audio), its subtype (compressed MPEG-4 Part 2 video, 32-bit
// pictures, ADPCM audio) and carries a format block whose byte layout is the
// one the system's formats use: a video-info block (rectangles, rates, then a
// bitmap header with the decoder configuration after it) or a wave format.
//
// The format block of a video type can come from outside (the stream server's
// stream header), so readVideoInfo checks every size in it before use.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace stream::graph {

enum class MajorType { None, Video, Audio };
enum class Subtype {
    None,
    Mpeg4Video,  // MPEG-4 Part 2 video object planes (four-character code M4S2)
    Rgb32,       // decoded pictures, 32 bits a pixel, top-down rows
    Yuv420,      // decoded pictures, 8-bit 4:2:0 planes (four-character code I420)
    AdpcmG726,   // G.726 ADPCM audio (format tag 0x45)
    Pcm16,       // decoded audio: signed 16-bit samples, interleaved
};
enum class FormatType { None, VideoInfo, WaveFormat };

struct MediaType {
    MajorType major = MajorType::None;
    Subtype subtype = Subtype::None;
    FormatType formatType = FormatType::None;
    bool temporalCompression = false;
    bool fixedSizeSamples = false;
    std::vector<std::uint8_t> format;

    bool operator==(const MediaType&) const = default;
};

std::string describe(const MediaType& type);

// Four-character codes as the bitmap header stores them (little-endian).
constexpr std::uint32_t fourCc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a))
           | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8
           | static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16
           | static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}
constexpr std::uint32_t kMpeg4FourCc = fourCc('M', '4', 'S', '2');
constexpr std::uint32_t kI420FourCc = fourCc('I', '4', '2', '0');

// The video-info block: 48 bytes of rectangles and rates, a 40-byte bitmap
// header, then (bitmap header size - 40) bytes of decoder configuration.
constexpr std::size_t kVideoInfoHeaderSize = 48;
constexpr std::size_t kBitmapHeaderSize = 40;
// The largest picture side the graph takes; bigger ones are refused before
// anything is allocated for them.
constexpr int kMaxPictureSide = 4096;

struct VideoInfo {
    int width = 0;
    int height = 0;  // always positive; the block's sign only tells row order
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::vector<std::uint8_t> configuration;
};

std::vector<std::uint8_t> videoInfoBlock(const VideoInfo& info);
// Reads a video-info block; nothing when it is shorter than its headers, its
// bitmap header size is below 40 or runs past the block, or the picture size
// is zero or above kMaxPictureSide.
std::optional<VideoInfo> readVideoInfo(std::span<const std::uint8_t> block);

// An MPEG-4 Part 2 video type with the given picture size and configuration
// (video object and video object layer headers).
MediaType mpeg4VideoType(int width, int height, std::span<const std::uint8_t> configuration);
// Decoded pictures of the given nominal size: 32-bit pixels, or 4:2:0 planes.
MediaType pictureType(int width, int height);
MediaType yuvPictureType(int width, int height);
// Whether `type` carries decoded pictures (either kind).
bool isPictureType(const MediaType& type);
// The audio output's type when no stream supplied one: G.726 ADPCM, one
// channel, 8000 samples a second, 4000 bytes a second, 4 bits a sample.
MediaType defaultAudioType();

// A wave format block as the audio types carry it (18 bytes and extra).
struct WaveFormat {
    std::uint16_t tag = 0;
    int channels = 0;
    int samplesPerSecond = 0;
    int bytesPerSecond = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    std::vector<std::uint8_t> extra;
};
// Reads a wave format; nothing when it is shorter than 18 bytes or its
// extra size runs past the block.
std::optional<WaveFormat> readWaveFormat(std::span<const std::uint8_t> block);
// An audio type with the given wave format block (G.726 when its tag is 0x45).
MediaType audioTypeFromWaveFormat(std::span<const std::uint8_t> block);
// Decoded audio: 16-bit samples of `channels` at `rate`.
MediaType pcmAudioType(int rate, int channels);

}  // namespace stream::graph
