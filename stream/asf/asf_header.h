#pragma once
// The received ASF header as the stream session keeps it: the header
// object's preamble, the file properties, the header extension's fixed
// part, up to eight stream-properties objects (stream numbers 0 to 7), the
// codec list, a padding object and the data object's first 50 bytes.
//
// Every object size must cover its object's fixed part and lie within the
// header, and every length nested in an object must lie within it; a header
// that breaks this is refused whole.
//
// Pure bytes-in, bytes-out code: no sockets, no clocks.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stream/asf/asf_format.h"

namespace stream::asf {

inline constexpr int kStreamSlots = 8;
inline constexpr int kNoStream = 8;
inline constexpr std::uint64_t kMaxHeaderObjectSize = 716800;

enum class StreamType : int { Other = 0, Video = 1, Audio = 2 };

struct AsfStreamInfo {
    StreamType type = StreamType::Other;
    std::uint64_t timeOffset = 0;
    bool encrypted = false;
    std::vector<std::uint8_t> typeData;
    std::vector<std::uint8_t> errorCorrection;
};

struct AsfHeaderInfo {
    std::array<std::uint8_t, kHeaderPreambleSize> preamble{};
    bool hasFileProperties = false;
    std::array<std::uint8_t, kFilePropertiesSize> fileProperties{};
    bool hasHeaderExtension = false;
    std::array<std::uint8_t, kHeaderExtensionFixedSize> headerExtension{};
    std::uint32_t headerExtensionDataSize = 0;
    // Whole stream-properties objects by stream number; empty when absent.
    std::array<std::vector<std::uint8_t>, kStreamSlots> streamObjects;
    std::array<AsfStreamInfo, kStreamSlots> streams;
    std::vector<std::uint8_t> codecList;
    std::vector<std::uint8_t> padding;
    std::array<std::uint8_t, kDataObjectHeaderSize> dataHeader{};
    std::uint16_t dataReserved = 0;

    // Derived once the header is walked.
    int videoStream = kNoStream;
    int audioStream = kNoStream;
    std::uint32_t encodedWidth = 0;
    std::uint32_t encodedHeight = 0;

    bool hasStream(int number) const
    {
        return number >= 0 && number < kStreamSlots && !streamObjects[static_cast<std::size_t>(number)].empty();
    }
    std::uint64_t prerollMs() const { return readU64(fileProperties.data() + kFilePrerollAt); }
};

// The size a 30-byte header preamble announces; nothing when the bytes are
// not a header object, or its size is below 30 or above 716800.
std::optional<std::uint64_t> headerObjectSize(std::span<const std::uint8_t> preamble);

// Walks a whole header object (its preamble included) into `info`. False
// when an object breaks the size rules or a kept object is missing
// (file properties) or malformed.
bool parseHeaderObject(std::span<const std::uint8_t> header, AsfHeaderInfo& info);

// The data object's first 50 bytes; false unless they begin with the data
// object's GUID. `totalPackets` gets the low 32 bits of the packet count.
bool parseDataObjectHeader(std::span<const std::uint8_t> bytes, AsfHeaderInfo& info, std::uint32_t& totalPackets);

}  // namespace stream::asf
