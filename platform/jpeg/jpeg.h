#pragma once
// JPEG pictures in memory: header information, decoding into the 24-bit DIB
// layout the picture code works with, and encoding of saved pictures.
//
// DIB layout: rows bottom-up (the first row in memory is the bottom row of
// the picture), 3 bytes per pixel in the order blue, green, red, each row
// padded with zero or more bytes to a multiple of 4 bytes (dibStride).
//
// Every function may be called from several threads at once. Each call reads
// its file with a decoder of its own, so a file gives the same result
// whatever was decoded before it (on any thread); each thread has its own
// encoder.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform::jpeg {

// Pictures wider or higher than this are refused as absurd.
constexpr int kMaxDimension = 8192;

struct PictureInfo {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int16_t xDensity = 0, yDensity = 0, colourDepth = 24;
};

// Reads the headers only. False for anything that is not a JPEG this module
// can decode (no frame header, zero or absurd dimensions, CMYK); `info` is
// then unchanged. Densities come from a JFIF APP0 segment (0 without one).
bool GetPictureInfo(std::span<const std::uint8_t> file, PictureInfo& info);

// Bytes per DIB row of a 24-bit picture `width` pixels wide (0 for width < 1).
std::size_t dibStride(int width);

// Decodes into caller memory in DIB layout (dibStride(width) * height bytes,
// row fill bytes set to zero).
// True with width and height set on a complete, clean decode. False when the
// data is not a decodable JPEG, is damaged or cut short, the dimensions are
// absurd, or the picture does not fit `capacity`; width and height are then
// unchanged. On false the target is untouched when the headers were refused
// or the picture does not fit, but may be partly written when the damage
// lies in the compressed data: callers that must keep their old picture
// decode into a work buffer first.
// A file that ends without its end-of-image marker decodes like one that has
// it (some cameras send frames that way).
bool decodeToDib(std::span<const std::uint8_t> file, std::uint8_t* target, std::size_t capacity,
                 int& width, int& height);

// Decodes straight into `image` as an RGB32 picture (the format the pictures
// are shown and painted in without conversion). The image's memory is reused
// when it already is an unshared RGB32 image of the file's size; otherwise
// `image` gets new memory. The picture's 4 * width * height bytes must fit
// `capacity`.
// With `turned` the picture comes out turned by 180 degrees (the last pixel
// of the last row first), as an upside-down camera's frames are shown.
// Results as decodeToDib: on false `image` is unchanged when the headers were
// refused or the picture does not fit, and may be partly written when the
// damage lies in the compressed data.
bool decodeToImage(std::span<const std::uint8_t> file, QImage& image, std::size_t capacity,
                   bool turned = false);

// A decoded picture that owns its bits (DIB layout).
struct Dib {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;
};
// Decodes a whole picture; nothing when decodeToDib would fail.
std::optional<Dib> GetPicture(std::span<const std::uint8_t> file);

// Encodes a picture (any format; null gives an empty result) as a baseline
// JFIF file with 4:2:0 sampling. Quality is clamped to 1..100. A non-empty
// comment goes into a COM segment right after the APP0 segment (cut to the
// 65533 bytes a segment can carry).
std::vector<std::uint8_t> encode(const QImage& image, int quality, std::string_view comment = {});

// A deep copy of DIB bits (width x height, layout above) as an RGB888 image;
// a null image for a null pointer or non-positive sizes.
QImage dibToImage(const std::uint8_t* bits, int width, int height);
// The same into `image`, reusing its memory when it already is an unshared
// RGB888 image of that size (else `image` gets new memory). False, with
// `image` unchanged, for a null pointer or non-positive sizes.
bool dibToImage(const std::uint8_t* bits, int width, int height, QImage& image);

// Copies DIB bits (width x height, layout above) turned by 180 degrees: the
// last pixel of the last row comes first. Each row's fill bytes are copied
// unchanged from the source row that lands there. The areas must not overlap.
void copyDibTurned(const std::uint8_t* source, std::uint8_t* target, int width, int height);
// The same within one area: the rows' fill bytes move with their rows.
void turnDib(std::uint8_t* bits, int width, int height);

}  // namespace platform::jpeg
