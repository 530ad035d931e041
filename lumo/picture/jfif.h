#pragma once
// JFIF assembly around a camera frame's scan data, and the frame comment.
//
// Every frame file the control produces carries a COM segment
//   "size = %10d; reverse = %d; timestamp = YYYYMMDDhhmmssmmm; camera = ;"
// whose size value is the exact length of the complete JPEG file. Cameras of
// types 11 and 20 write the comment themselves and may add a "motion" item and
// a "mask" item (two 300-cell grids of 20 x 15, one bit per cell).
//
// Camera types 11, 13 and 20 send a header block of their own; every other
// type gets the whole header built here (SOI, APP0, COM, SOF0, DQT, DHT, SOS).
// The caller appends the scan data and then 0xFF 0xD9.
//
// The readers take outside input: every read is checked against the span.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lumo/camera/jpeg_comment.h"
#include "lumo/camera/system_time.h"

namespace lumo {

// A built header is this long plus the comment length L.
constexpr std::size_t kBuiltHeaderFixedLength = 611;
// L for the comment the control writes (it leaves the camera name empty).
constexpr std::size_t kEmptyNameCommentLength = 73;
// Offset of the time stamp item in a type-11 camera's header block, and its length.
constexpr std::size_t kStampOffset = 56;
constexpr std::size_t kStampLength = 31;

// Quantisation table for quality value q, zig-zag order, as the cameras'
// encoder uses it: base entry 4 x (u + v + 1), scaled by q / 50 rounded half
// up, clamped to 1 ... 255 (q = 50 gives the base table, q = 0 all ones).
std::array<std::uint8_t, 64> qualityTable(int q);

// Header for built-header camera types (all but 11, 13, 20) into out; returns
// its length (611 + L), 0 when out is too small. `dataLength` is the scan data
// length that will follow. `sampling` 2 writes 2x2 luminance sampling, any
// other value 2x1. The same table (qualityTable(quality)) serves luminance and
// chrominance; the Huffman tables are the typical ones of ITU-T T.81 K.3.
std::size_t BuildJfifHeader(std::span<std::uint8_t> out, int width, int height, int sampling,
                            int quality, int reverse, std::uint32_t dataLength, const SystemTime& now);

// Type-13 header: inserts APP0 + COM right after the SOI of the camera's block
// (in place; `block` is the whole buffer, blockLength its used part); returns
// the new length (blockLength + 22 + L), 0 when there is no room or the block
// does not begin with SOI (the block is then left as it was). `dataLength` is
// everything that follows the header: the camera's data end with their own
// end-of-image marker, so nothing is appended.
std::size_t InsertJfifComment(std::span<std::uint8_t> block, std::size_t blockLength, int reverse,
                              std::uint32_t dataLength, const SystemTime& now);

// Cameras of types 11 and 20 write their own comment, whose size item says
// the file length plus 6. Rewrites that item's value in the header block
// with `fileLength`, right-aligned in the item's own width (every character
// between "=" and ";" is the field). True when rewritten; false, with the
// block unchanged, when the block has no comment with a size item of blanks
// and digits before the scan, or the value needs more room than the field.
bool RewriteCommentSize(std::span<std::uint8_t> block, std::size_t blockLength, std::uint64_t fileLength);

// Type-11: overwrites the 31 bytes at offset 56 (the camera's time stamp item)
// with "timestamp = YYYYMMDDhhmmssmmm; "; returns blockLength, or 0 when the
// block is shorter than 87 bytes (nothing written).
std::size_t StampJpegComment(std::span<std::uint8_t> block, std::size_t blockLength,
                             const SystemTime& now);

}  // namespace lumo
