#pragma once
// The loader's two media format blocks, built from the type-specific data
// of the stream-properties objects:
// - video: the data begins with the encoded width and height (32-bit each),
//   a reserved byte and the format-data size (16-bit), then a bitmap-info
//   header whose first word is its own size. The block is 48 zero bytes
//   followed by that header and the codec data it covers (header size + 48
//   bytes). The header size must be at least 40 and lie within the data;
//   otherwise the stream counts as absent.
// - audio: a copy of the whole data, a wave format (18 bytes and its extra
//   bytes); a shorter one, or one whose extra size runs past the data,
//   counts as absent.
// Empty data gives no block.
//
// Pure bytes-in, bytes-out code.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace stream::asf {

inline constexpr std::size_t kVideoTypeDataPrefix = 11;  // width, height, reserved byte, format-data size
inline constexpr std::size_t kVideoInfoZeroBytes = 48;
inline constexpr std::size_t kMinBitmapHeaderSize = 40;
inline constexpr std::size_t kWaveFormatSize = 18;

// Receives the block's log line (level 200).
using FormatLogLine = std::function<void(std::string_view)>;

// The video format block; empty when absent or unusable.
std::vector<std::uint8_t> buildVideoFormatBlock(std::span<const std::uint8_t> typeData,
                                                const FormatLogLine& log = {});
// The audio format block; empty when absent or unusable.
std::vector<std::uint8_t> buildAudioFormatBlock(std::span<const std::uint8_t> typeData,
                                                const FormatLogLine& log = {});

}  // namespace stream::asf
