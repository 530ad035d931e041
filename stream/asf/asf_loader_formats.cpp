/*
 * Turns a stream's type-specific bytes into a video or audio format block, checking the sizes
 * stored in the bytes before relying on them. Both builders answer unusable data with an empty
 * vector and log a line only when they make a block.
 */
#include "stream/asf/asf_loader_formats.h"

#include <cstdio>

#include "stream/asf/asf_format.h"

namespace stream::asf {

namespace {

void logLine(const FormatLogLine& log, const char* text)
{
    if (log)
        log(text);
}

}  // namespace

std::vector<std::uint8_t> buildVideoFormatBlock(std::span<const std::uint8_t> typeData, const FormatLogLine& log)
{
    // The 4 bytes past the prefix are the size field read next, so 15 bytes is the least accepted.
    if (typeData.size() < kVideoTypeDataPrefix + 4)
        return {};
    const std::uint64_t headerSize = readU32(typeData.data() + kVideoTypeDataPrefix);
    // The header size comes from the stream: it must cover a whole bitmap
    // header and stay within the data, or the block would read past it.
    if (headerSize < kMinBitmapHeaderSize || headerSize > typeData.size() - kVideoTypeDataPrefix)
        return {};
    // With 51 bytes of data and a header size of 40, the header just fits (51 - 11 = 40) and the
    // block is 88 bytes.
    std::vector<std::uint8_t> block(kVideoInfoZeroBytes + headerSize, 0);
    std::copy_n(typeData.begin() + kVideoTypeDataPrefix, headerSize, block.begin() + kVideoInfoZeroBytes);
    char line[128];
    std::snprintf(line, sizeof line, "V:TypeSpecLen %d, Alloc Size %d = %d + ( %d - %d )",
                  static_cast<int>(typeData.size()), static_cast<int>(block.size()),
                  static_cast<int>(kVideoInfoZeroBytes + kMinBitmapHeaderSize), static_cast<int>(headerSize),
                  static_cast<int>(kMinBitmapHeaderSize));
    logLine(log, line);
    return block;
}

std::vector<std::uint8_t> buildAudioFormatBlock(std::span<const std::uint8_t> typeData, const FormatLogLine& log)
{
    if (typeData.size() < kWaveFormatSize)
        return {};
    const std::size_t extra = readU16(typeData.data() + 16);
    // Subtracting cannot wrap, as the size is at least 18 here. An extra size of 10 needs 28
    // bytes.
    if (extra > typeData.size() - kWaveFormatSize)
        return {};
    std::vector<std::uint8_t> block(typeData.begin(), typeData.end());
    char line[96];
    std::snprintf(line, sizeof line, "A:TypeSpecLen %d, Alloc Size %d", static_cast<int>(typeData.size()),
                  static_cast<int>(block.size()));
    logLine(log, line);
    return block;
}

}  // namespace stream::asf
