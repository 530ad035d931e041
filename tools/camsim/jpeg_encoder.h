#pragma once

// Encodes the simulated camera's frames with libjpeg: baseline, three
// components (luminance sampled 2x1 or 2x2 with table 0, both chrominance
// components 1x1 with table 1), the typical Huffman tables of the JPEG
// standard (no optimisation), no restart markers, and quantisation tables
// derived from a quality value:
//   entry for row v, column u: base = 4 * (u + v + 1); p = base * q;
//   e = p / 50, plus 1 when p % 50 >= 25; clamped to 1..255.
// Both tables use the same entries.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/camsim/test_pattern.h"

namespace camsim {

using Bytes = std::vector<std::uint8_t>;

struct JpegSettings {
    int qualityValue = 50;
    bool samplingTwoByOne = true;  // else 2x2
    bool jfifApp0 = false;         // an 18-byte JFIF APP0 segment after SOI
    Bytes comment;                 // a COM segment (after APP0) when not empty
};

// Quantisation entries in natural (row-major) order for quality value q.
std::array<unsigned, 64> quantisationTable(int qualityValue);

// The whole JPEG file; empty when libjpeg fails.
std::optional<Bytes> encodeJpeg(const RgbImage& image, const JpegSettings& settings);

// A JPEG file split at its scan: `header` runs from SOI through the SOS
// segment, `scan` is the entropy-coded data after it up to (not including)
// the EOI marker. Empty when the file has no SOS segment or no EOI at its end.
struct JpegParts {
    Bytes header;
    Bytes scan;
};
std::optional<JpegParts> splitAtScan(std::span<const std::uint8_t> file);

}  // namespace camsim
