#pragma once
// Converts decoded 4:2:0 pictures to 32-bit pixels (0xFFRRGGBB, blue first in
// memory) for painting, and to 24-bit bitmaps for snapshots.
//
// The arithmetic is limited-range BT.601 in 16-bit fixed point, each chroma
// sample used for its 2x2 block of pixels (no chroma interpolation): one
// integer formula, so the vector and the plain conversions give the same
// bytes. The vector conversion (AVX2) is chosen at run time when the
// processor has it.

#include "stream/graph/yuv_picture.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace stream::graph {

enum class RgbConverter { Plain, Avx2 };

// The conversion in use: the fastest the processor runs.
RgbConverter activeRgbConverter();
bool rgbConverterAvailable(RgbConverter converter);

// Converts the pixels [left, left + width) x [top, top + height) of `picture`
// (which must lie inside it) to 32-bit pixels: row j of the rectangle goes to
// `out + j * outStride`.
void convertToRgb32(const YuvPicture& picture, int left, int top, int width, int height, std::uint8_t* out,
                    std::ptrdiff_t outStride);
void convertToRgb32(RgbConverter converter, const YuvPicture& picture, int left, int top, int width, int height,
                    std::uint8_t* out, std::ptrdiff_t outStride);

// The whole picture as a new 32-bit image (null when it cannot be made).
QImage toRgb32Image(const YuvPicture& picture);

// Writes a 24-bit bitmap: blue-green-red, rows bottom-up, each row padded
// with zeros to `stride` bytes (at least 3 * width). `out` holds stride *
// height bytes.
void convertToBgr24BottomUp(const YuvPicture& picture, std::uint8_t* out, std::size_t stride);

}  // namespace stream::graph
