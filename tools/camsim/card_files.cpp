// The memory card's files as the block downloads send them: the file list
// (one 64-byte record per file, in card order) and a file's bytes; and a
// card file made from the bytes of a recording.

#include "tools/camsim/commands.h"

#include <algorithm>
#include <cstring>

namespace camsim {
namespace {

constexpr std::size_t kListRecordSize = 64;
constexpr std::size_t kListNameLength = 27;  // ended by a NUL when shorter
constexpr std::size_t kListStartOffset = 28;
constexpr std::size_t kListEndOffset = 44;
constexpr std::size_t kListCountOffset = 60;

// What a recording's header says: its signature, its first and last frame
// times and its frame count.
constexpr std::string_view kRecordingSignature = "KD-M Motion Jpeg Recorded File";
constexpr std::size_t kRecordingHeaderSize = 8390;
constexpr std::size_t kFirstFrameTimeOffset = 34;
constexpr std::size_t kLastFrameTimeOffset = 50;
constexpr std::size_t kFrameCountOffset = 8386;

std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::array<std::uint16_t, 8> timeAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::array<std::uint16_t, 8> time{};
    for (std::size_t i = 0; i < time.size(); ++i)
        time[i] = u16At(bytes, at + 2 * i);
    return time;
}

}  // namespace

Datagram cardFileList(const CameraState& state)
{
    Datagram list;
    WireWriter w(list);
    for (std::size_t i = 0; i < state.cardFiles.size(); ++i) {
        const CameraState::CardFile& file = state.cardFiles[i];
        const std::size_t at = i * kListRecordSize;
        w.reserve(at + kListRecordSize);
        w.bytes(at, std::span(file.name).first(kListNameLength));
        for (std::size_t f = 0; f < file.start.size(); ++f) {
            w.u16(at + kListStartOffset + 2 * f, file.start[f]);
            w.u16(at + kListEndOffset + 2 * f, file.end[f]);
        }
        w.u32(at + kListCountOffset, static_cast<std::uint32_t>(file.count));
    }
    return list;
}

Datagram cardFileContent(const CameraState::CardFile& file)
{
    if (!file.content.empty())
        return file.content;
    Datagram bytes(file.size);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + file.name[0] + (i >> 8)) & 0xFF);
    return bytes;
}

CameraState::CardFile cardFileOf(std::string_view name, std::vector<std::uint8_t> bytes)
{
    CameraState::CardFile file;
    std::memcpy(file.name.data(), name.data(), std::min(name.size(), file.name.size()));
    file.size = static_cast<std::uint32_t>(bytes.size());
    const bool recording =
        bytes.size() >= kRecordingHeaderSize &&
        std::equal(kRecordingSignature.begin(), kRecordingSignature.end(), bytes.begin());
    if (recording) {
        file.start = timeAt(bytes, kFirstFrameTimeOffset);
        file.end = timeAt(bytes, kLastFrameTimeOffset);
        file.count = static_cast<std::int32_t>(u16At(bytes, kFrameCountOffset) |
                                               (static_cast<std::uint32_t>(u16At(bytes, kFrameCountOffset + 2)) << 16));
    } else {
        file.count = 1;  // any other file counts one
    }
    file.content = std::move(bytes);
    return file;
}

}  // namespace camsim
