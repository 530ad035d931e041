#pragma once
// Row-by-row JPEG decoding (libjpeg's scanline interface), for pictures that
// are worked on row by row while each row is still in the cache: the caller
// says where every picture row goes and hears about each batch of rows just
// after the decoder wrote it.
//
// The rules are those of a whole-picture TurboJPEG decode with scan limits:
// any warning (corrupt data, premature end) fails the decode, and so does a
// progressive file with more than 500 scans.

#include <cstdint>
#include <functional>
#include <span>

namespace platform::jpeg::detail {

// Where picture row y (0 = top) goes: width 32-bit pixels 0xffRRGGBB in the
// machine's byte order (QImage::Format_RGB32).
using RowTarget = std::function<std::uint8_t*(int y)>;
// Rows [first, first + count) have just been written.
using RowsDone = std::function<void(int first, int count)>;

// Decodes `file` (a complete JPEG file ending with its end-of-image marker)
// whose headers say width x height into such rows. False when the file does
// not decode cleanly or its size is not width x height; rows may then be
// partly written.
bool decodeRgb32Rows(std::span<const std::uint8_t> file, int width, int height, const RowTarget& rowFor,
                   const RowsDone& done);

}  // namespace platform::jpeg::detail
