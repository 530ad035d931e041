#pragma once
// The files of the streaming control's snapshots: the 24-bit bitmap file of
// a picture, whole-file writes, and the bounded read of a GOV file.

#include "stream/graph/sample_grabber.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace stream::control {

inline constexpr std::size_t kBitmapHeadersSize = 54;

// The bitmap file of a picture: the 14-byte file header, the 40-byte
// picture header (bottom-up rows, 24 bits, no compression) and the rows as
// the grabber gives them. Nothing when the picture's rows do not fill
// height times the padded stride, or the file would exceed 4 GB.
std::optional<std::vector<std::uint8_t>> bitmapFileBytes(const graph::Dib24& picture);

// Creates the file or truncates an existing one (mode 0600 when new) and
// writes all of `bytes`. False on any error, a short write included.
bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

enum class ReadStatus {
    Read,
    Empty,
    TooLong,     // more than the limit
    FileError,   // missing, not a regular file, or a read failed
    OutOfMemory,
};

struct BoundedRead {
    ReadStatus status = ReadStatus::FileError;
    std::vector<std::uint8_t> bytes;
};

// Reads a whole regular file of at most `limit` bytes. Special files (a
// pipe, a device) are refused without being read, so a read never waits.
BoundedRead readWholeFile(const std::string& path, std::size_t limit);

}  // namespace stream::control
