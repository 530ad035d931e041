#include "stream/graph/media_type.h"

#include <algorithm>
#include <cstdio>

namespace stream::graph {

namespace {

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
    std::vector<std::uint8_t> block(kVideoInfoHeaderSize + kBitmapHeaderSize + info.configuration.size(), 0);
    const std::size_t bmi = kVideoInfoHeaderSize;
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
    if (block.size() < bmi + kBitmapHeaderSize)
        return std::nullopt;
    const std::uint32_t headerSize = get32(block, bmi);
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
    info.height = static_cast<int>(absHeight);
    info.bitCount = static_cast<std::uint16_t>(get16(block, bmi + 14));
    info.compression = get32(block, bmi + 16);
    const auto config = block.subspan(bmi + kBitmapHeaderSize, headerSize - kBitmapHeaderSize);
    info.configuration.assign(config.begin(), config.end());
    return info;
}

MediaType mpeg4VideoType(int width, int height, std::span<const std::uint8_t> configuration)
{
    VideoInfo info;
    info.width = width;
    info.height = height;
    info.bitCount = 24;
    info.compression = kMpeg4FourCc;
    info.configuration.assign(configuration.begin(), configuration.end());
    MediaType type;
    type.major = MajorType::Video;
    type.subtype = Subtype::Mpeg4Video;
    type.formatType = FormatType::VideoInfo;
    type.temporalCompression = true;
    type.fixedSizeSamples = false;
    type.format = videoInfoBlock(info);
    return type;
}

MediaType pictureType(int width, int height)
{
    VideoInfo info;
    info.width = width;
    info.height = height;
    info.bitCount = 32;
    MediaType type;
    type.major = MajorType::Video;
    type.subtype = Subtype::Rgb32;
    type.formatType = FormatType::VideoInfo;
    type.fixedSizeSamples = true;
    type.format = videoInfoBlock(info);
    return type;
}

MediaType yuvPictureType(int width, int height)
{
    VideoInfo info;
    info.width = width;
    info.height = height;
    info.bitCount = 12;
    info.compression = kI420FourCc;
    MediaType type;
    type.major = MajorType::Video;
    type.subtype = Subtype::Yuv420;
    type.formatType = FormatType::VideoInfo;
    type.fixedSizeSamples = true;
    type.format = videoInfoBlock(info);
    return type;
}

bool isPictureType(const MediaType& type)
{
    return type.major == MajorType::Video && (type.subtype == Subtype::Rgb32 || type.subtype == Subtype::Yuv420);
}

MediaType defaultAudioType()
{
    std::vector<std::uint8_t> wave(18, 0);
    put16(wave, 0, 0x45);   // format tag: G.726 ADPCM
    put16(wave, 2, 1);      // channels
    put32(wave, 4, 8000);   // samples a second
    put32(wave, 8, 4000);   // bytes a second
    put16(wave, 12, 1);     // block alignment
    put16(wave, 14, 4);     // bits a sample
    put16(wave, 16, 0);     // extra bytes
    MediaType type;
    type.major = MajorType::Audio;
    type.subtype = Subtype::AdpcmG726;
    type.formatType = FormatType::WaveFormat;
    type.format = std::move(wave);
    return type;
}

std::optional<WaveFormat> readWaveFormat(std::span<const std::uint8_t> block)
{
    if (block.size() < 18)
        return std::nullopt;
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

MediaType pcmAudioType(int rate, int channels)
{
    std::vector<std::uint8_t> wave(18, 0);
    put16(wave, 0, 1);  // PCM
    put16(wave, 2, static_cast<std::uint32_t>(channels));
    put32(wave, 4, static_cast<std::uint32_t>(rate));
    put32(wave, 8, static_cast<std::uint32_t>(rate * channels * 2));
    put16(wave, 12, static_cast<std::uint32_t>(channels * 2));
    put16(wave, 14, 16);
    MediaType type;
    type.major = MajorType::Audio;
    type.subtype = Subtype::Pcm16;
    type.formatType = FormatType::WaveFormat;
    type.format = std::move(wave);
    return type;
}

}  // namespace stream::graph
