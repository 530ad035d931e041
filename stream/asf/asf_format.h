/*
 * Gives the ASF code its shared constants and byte helpers. The helpers move one byte at a time,
 * so neither the machine's byte order nor the alignment of the pointer matters. The readers and
 * writeLe check no bounds: the caller must have made sure that the bytes are there. Only isGuid
 * checks the length itself.
 */
#pragma once
// The parts of the ASF container that the stream session reads and
// writes: object identifiers (GUIDs in their stored byte order), the fixed
// sizes of the objects it keeps, and little-endian field access.
//
// Pure bytes-in, bytes-out code: no sockets, no clocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace stream::asf {

using Guid = std::array<std::uint8_t, 16>;

// 75B22630-668E-11CF-A6D9-00AA0062CE6C
inline constexpr Guid kHeaderObjectId{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// 75B22636-668E-11CF-A6D9-00AA0062CE6C
inline constexpr Guid kDataObjectId{0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// 33000890-E5B1-11CF-89F4-00A0C90349CB
inline constexpr Guid kSimpleIndexId{0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                     0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
// 8CABDCA1-A947-11CF-8EE4-00C00C205365
inline constexpr Guid kFilePropertiesId{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
// B7DC0791-A9B7-11CF-8EE6-00C00C205365
inline constexpr Guid kStreamPropertiesId{0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                          0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
// 5FBF03B5-A92E-11CF-8EE3-00C00C205365
inline constexpr Guid kHeaderExtensionId{0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
// 86D15240-311D-11D0-A3A4-00A0C90348F6
inline constexpr Guid kCodecListId{0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                   0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
// 1806D474-CADF-4509-A4BA-9AABCB96AAE8
inline constexpr Guid kPaddingId{0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                                 0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};
// F8699E40-5B4D-11CF-A8FD-00805F5C442B
inline constexpr Guid kAudioMediaId{0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                    0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
// BC19EFC0-5B4D-11CF-A8FD-00805F5C442B
inline constexpr Guid kVideoMediaId{0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                    0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

// The 64-bit size sits at offset 16 and counts these 24 bytes too, so no valid object is smaller.
inline constexpr std::size_t kObjectHeaderSize = 24;        // GUID and 64-bit size
// The four-byte object count sits at offset 24.
inline constexpr std::size_t kHeaderPreambleSize = 30;      // + object count, two reserved bytes
inline constexpr std::size_t kFilePropertiesSize = 104;
// The last four of these bytes, at offset 42, give the size of the data that follows.
inline constexpr std::size_t kHeaderExtensionFixedSize = 46;
// The type-dependent data starts right here, with the error-correction data behind it.
inline constexpr std::size_t kStreamPropertiesFixedSize = 78;
// Ends with the four-byte entry count at offset 40; the entries follow.
inline constexpr std::size_t kCodecListFixedSize = 44;
// The packet count sits at offset 40 and two reserved bytes at 48; the first packet comes right
// after.
inline constexpr std::size_t kDataObjectHeaderSize = 50;
// Ends with the largest packet count at offset 48 and the number of entries at 52.
inline constexpr std::size_t kSimpleIndexFixedSize = 56;
// The parser takes packets of exactly this size, and the data object's size is computed from it.
inline constexpr std::size_t kPacketSize = 1400;

// Offsets inside the file-properties object.
inline constexpr std::size_t kFileSizeAt = 40;
// Offsets count from the start of the object, its 24-byte header included.
inline constexpr std::size_t kFilePacketCountAt = 56;
// Both durations are eight bytes in units of 100 ns.
inline constexpr std::size_t kFilePlayDurationAt = 64;
inline constexpr std::size_t kFileSendDurationAt = 72;
// Unlike the durations, the format counts this one in milliseconds.
inline constexpr std::size_t kFilePrerollAt = 80;
// A four-byte field.
inline constexpr std::size_t kFileFlagsAt = 88;

// n may be 0, which gives 0, and must not pass 8, where the shift would exceed 64 bits. The bytes
// 34 12 read as 0x1234. Each byte is widened before the shift, since an int could not hold the
// upper ones.
inline std::uint64_t readLe(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}
inline std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(readLe(p, 2)); }
inline std::uint32_t readU32(const std::uint8_t* p) { return static_cast<std::uint32_t>(readLe(p, 4)); }
inline std::uint64_t readU64(const std::uint8_t* p) { return readLe(p, 8); }

// Bytes of v above the first n are dropped without notice. 1400 written in four bytes is 78 05 00
// 00.
inline void writeLe(std::uint8_t* p, std::uint64_t v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Compares only the first 16 bytes, so a whole object can be passed; a shorter span is simply no
// match.
inline bool isGuid(std::span<const std::uint8_t> bytes, const Guid& id)
{
    return bytes.size() >= id.size() && std::memcmp(bytes.data(), id.data(), id.size()) == 0;
}

}  // namespace stream::asf
