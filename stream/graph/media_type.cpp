/*
 * Converts between media types and the little-endian byte blocks in their format field. The type
 * makers fill a VideoInfo or WaveFormat, which videoType() or audioType() packs at fixed offsets;
 * audioTypeFromWaveFormat() instead keeps the bytes it is given. The read functions go the other
 * way and check the block's length and its inner size field before they read what these cover,
 * returning nothing when a check fails. Writers and readers share the same offsets, so a change to
 * one side must be made to the other.
 */
#include "stream/graph/media_type.h"

#include <algorithm>
#include <cstdio>

namespace stream::graph {

namespace {

// Stores the low 16 bits of v, low byte first: 0x1234 becomes 34 12. Higher bits are dropped,
// which lets put32() pass its whole value for the lower half. The caller must have sized `out`, as
// nothing is checked here.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    put16(out, at, v);
    put16(out, at + 2, v >> 16);
}

// Reads without a bounds check, so callers must first make sure that at + 1 lies inside `in`.
std::uint32_t get16(std::span<const std::uint8_t> in, std::size_t at)
{
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8;
}

std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at)
{
    return get16(in, at) | get16(in, at + 2) << 16;
}

const char* name(Subtype s)
{
    switch (s) {
    case Subtype::Mpeg4Video:
        return "M4S2";
    case Subtype::Rgb32:
        return "RGB32";
    case Subtype::Yuv420:
        return "I420";
    case Subtype::AdpcmG726:
        return "G726";
    case Subtype::Pcm16:
        return "PCM16";
    case Subtype::None:
        break;
    }
    return "none";
}

}  // namespace

// Gives text such as "video/M4S2 640x480"; the size is left off when the format block is not
// readable video info.
std::string describe(const MediaType& type)
{
    const char* major = type.major == MajorType::Video ? "video" : type.major == MajorType::Audio ? "audio" : "none";
    std::string text = std::string(major) + "/" + name(type.subtype);
    if (type.formatType == FormatType::VideoInfo) {
        if (auto info = readVideoInfo(type.format)) {
            char size[32];
            std::snprintf(size, sizeof size, " %dx%d", info->width, info->height);
            text += size;
        }
    }
    return text;
}

std::vector<std::uint8_t> videoInfoBlock(const VideoInfo& info)
{
    // Filled with zeros, so the 48 bytes of rectangles and rates, and the header fields not set
    // below, stay zero.
    std::vector<std::uint8_t> block(kVideoInfoHeaderSize + kBitmapHeaderSize + info.configuration.size(), 0);
    const std::size_t bmi = kVideoInfoHeaderSize;
    // The configuration counts as part of the header: 20 bytes of it give 60, and readVideoInfo()
    // subtracts 40 again to find its length.
    put32(block, bmi, static_cast<std::uint32_t>(kBitmapHeaderSize + info.configuration.size()));
    put32(block, bmi + 4, static_cast<std::uint32_t>(info.width));
    put32(block, bmi + 8, static_cast<std::uint32_t>(info.height));
    put16(block, bmi + 12, 1);  // planes
    put16(block, bmi + 14, info.bitCount);
    put32(block, bmi + 16, info.compression);
    std::copy(info.configuration.begin(), info.configuration.end(), block.begin() + bmi + kBitmapHeaderSize);
    return block;
}

std::optional<VideoInfo> readVideoInfo(std::span<const std::uint8_t> block)
{
    constexpr std::size_t bmi = kVideoInfoHeaderSize;
    // Both headers must be there before get32() may read from them; this also keeps the
    // subtraction in the next check from wrapping below zero.
    if (block.size() < bmi + kBitmapHeaderSize)
        return std::nullopt;
    const std::uint32_t headerSize = get32(block, bmi);
    // In a block of 108 bytes the header size may be 40 to 60; bytes after it are ignored.
    if (headerSize < kBitmapHeaderSize || headerSize > block.size() - bmi)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(get32(block, bmi + 4));
    const auto height = static_cast<std::int32_t>(get32(block, bmi + 8));
    // Compared as 64-bit numbers so that the most negative height cannot
    // overflow when its sign is dropped.
    const std::int64_t absHeight = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (width <= 0 || width > kMaxPictureSide || absHeight == 0 || absHeight > kMaxPictureSide)
        return std::nullopt;
    VideoInfo info;
    info.width = width;
    // A height of -480 is returned as 480, so the row order is lost here.
    info.height = static_cast<int>(absHeight);
    info.bitCount = static_cast<std::uint16_t>(get16(block, bmi + 14));
    info.compression = get32(block, bmi + 16);
    const auto config = block.subspan(bmi + kBitmapHeaderSize, headerSize - kBitmapHeaderSize);
    info.configuration.assign(config.begin(), config.end());
    return info;
}

namespace {

// A video type whose format is the video-info block of a `width` x `height`
// picture; compressed samples vary in size, pictures do not.
MediaType videoType(Subtype subtype, int width, int height, std::uint16_t bitCount, std::uint32_t compression,
                    bool compressed, std::span<const std::uint8_t> configuration = {})
{
    VideoInfo info;
    info.width = width;
    info.height = height;
    info.bitCount = bitCount;
    info.compression = compression;
    info.configuration.assign(configuration.begin(), configuration.end());
    MediaType type;
    type.major = MajorType::Video;
    type.subtype = subtype;
    type.formatType = FormatType::VideoInfo;
    type.temporalCompression = compressed;
    type.fixedSizeSamples = !compressed;
    type.format = videoInfoBlock(info);
    return type;
}

}  // namespace

MediaType mpeg4VideoType(int width, int height, std::span<const std::uint8_t> configuration)
{
    return videoType(Subtype::Mpeg4Video, width, height, 24, kMpeg4FourCc, true, configuration);
}

MediaType pictureType(int width, int height)
{
    return videoType(Subtype::Rgb32, width, height, 32, 0, false);
}

MediaType yuvPictureType(int width, int height)
{
    // 12 bits a pixel: 8 of luma, and two chroma planes at a quarter of the pixels add 2 each.
    return videoType(Subtype::Yuv420, width, height, 12, kI420FourCc, false);
}

bool isPictureType(const MediaType& type)
{
    return type.major == MajorType::Video && (type.subtype == Subtype::Rgb32 || type.subtype == Subtype::Yuv420);
}

namespace {

// An audio type whose format is the 18-byte wave format of `w` (no extra
// bytes).
MediaType audioType(Subtype subtype, const WaveFormat& w)
{
    // Bytes 16 and 17, the extra size, stay zero, so readWaveFormat() finds no extra bytes;
    // w.extra is not written.
    std::vector<std::uint8_t> wave(18, 0);
    put16(wave, 0, w.tag);
    put16(wave, 2, static_cast<std::uint32_t>(w.channels));
    put32(wave, 4, static_cast<std::uint32_t>(w.samplesPerSecond));
    put32(wave, 8, static_cast<std::uint32_t>(w.bytesPerSecond));
    put16(wave, 12, static_cast<std::uint32_t>(w.blockAlign));
    put16(wave, 14, static_cast<std::uint32_t>(w.bitsPerSample));
    MediaType type;
    type.major = MajorType::Audio;
    type.subtype = subtype;
    type.formatType = FormatType::WaveFormat;
    type.format = std::move(wave);
    return type;
}

}  // namespace

// The byte rate follows from the other values: 8000 samples of 4 bits are 32000 bits, or 4000
// bytes, a second.
MediaType defaultAudioType()
{
    // G.726 ADPCM, one channel, 8000 samples of 4 bits a second.
    return audioType(Subtype::AdpcmG726, {.tag = 0x45,
                                          .channels = 1,
                                          .samplesPerSecond = 8000,
                                          .bytesPerSecond = 4000,
                                          .blockAlign = 1,
                                          .bitsPerSample = 4,
                                          .extra = {}});
}

std::optional<WaveFormat> readWaveFormat(std::span<const std::uint8_t> block)
{
    if (block.size() < 18)
        return std::nullopt;
    // The extra size comes from the block itself, so it is held against the bytes that really
    // follow the first 18: a block of 20 may claim 2 at most.
    const std::size_t extra = get16(block, 16);
    if (extra > block.size() - 18)
        return std::nullopt;
    WaveFormat w;
    w.tag = static_cast<std::uint16_t>(get16(block, 0));
    w.channels = static_cast<int>(get16(block, 2));
    w.samplesPerSecond = static_cast<int>(get32(block, 4));
    w.bytesPerSecond = static_cast<int>(get32(block, 8));
    w.blockAlign = static_cast<int>(get16(block, 12));
    w.bitsPerSample = static_cast<int>(get16(block, 14));
    w.extra.assign(block.begin() + 18, block.begin() + 18 + static_cast<std::ptrdiff_t>(extra));
    return w;
}

// Keeps the block even when it cannot be read or has another tag. The subtype is then None while
// the major type is still Audio, so a caller must look at the subtype.
MediaType audioTypeFromWaveFormat(std::span<const std::uint8_t> block)
{
    MediaType type;
    type.major = MajorType::Audio;
    const auto wave = readWaveFormat(block);
    type.subtype = wave && wave->tag == 0x45 ? Subtype::AdpcmG726 : Subtype::None;
    type.formatType = FormatType::WaveFormat;
    type.format.assign(block.begin(), block.end());
    return type;
}

// For 8000 Hz and two channels a block is 4 bytes and the byte rate 32000.
MediaType pcmAudioType(int rate, int channels)
{
    return audioType(Subtype::Pcm16, {.tag = 1,  // PCM
                                      .channels = channels,
                                      .samplesPerSecond = rate,
                                      .bytesPerSecond = rate * channels * 2,
                                      .blockAlign = channels * 2,
                                      .bitsPerSample = 16,
                                      .extra = {}});
}

}  // namespace stream::graph
