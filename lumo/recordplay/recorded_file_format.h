#pragma once
// The recorded file: an 8390-byte header followed by the frames back to back
// (.rec: complete JPEG files; .m4r: MPEG-4 blocks). Shared by the recording
// and the playback side of the engine, in both controls.

#include "lumo/camera/jpeg_comment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::recfile {

constexpr std::size_t kHeaderSize = 8390;
constexpr std::size_t kSignatureLength = 31;            // 30 characters and their NUL
constexpr std::string_view kSignature = "KD-M Motion Jpeg Recorded File";
constexpr std::size_t kFlagOffset = 31;
constexpr std::size_t kConstantOffset = 32;
constexpr std::uint16_t kConstant = 336;
constexpr std::size_t kFirstFrameTimeOffset = 34;
constexpr std::size_t kLastFrameTimeOffset = 50;
constexpr std::size_t kNameSlotsOffset = 66;
constexpr std::size_t kNameSlotCount = 32;
constexpr std::size_t kNameSlotSize = 260;
constexpr std::size_t kFrameCountOffset = 8386;

struct Header {
    std::uint8_t flag = 0;
    SystemTime firstFrame;
    SystemTime lastFrame;
    std::vector<std::string> names;  // at most 32, each at most 259 bytes
    std::uint32_t frameCount = 0;
};

// The header as written when a recording is created: signature and 336 only.
std::array<std::uint8_t, kHeaderSize> newHeaderBytes();
// The whole header of a closed recording.
std::array<std::uint8_t, kHeaderSize> headerBytes(const Header& header);
// Reads a header; nullopt when the bytes are too short or the signature
// differs. (Times may be zero: see isFinished.)
std::optional<Header> parseHeader(std::span<const std::uint8_t> bytes);
// A finished recording: year, month and day of both times are nonzero.
bool isFinished(const Header& header);

enum class Kind { Jpeg, Mpeg4 };
// "<folder>/YYYYMMDDhhmmss.rec" (or .m4r).
std::filesystem::path recordingPath(const std::filesystem::path& folder, const SystemTime& time, Kind kind);

}  // namespace lumo::recfile
