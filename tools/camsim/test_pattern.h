#pragma once

// The picture the simulated camera films: eight vertical colour bars, a
// grey block that moves with the frame number, and a strip along the
// bottom that shows the frame number in binary (16 cells, lowest bit on the
// left, white for 1, black for 0). The picture depends only on its size and
// the frame number, so a test can draw the same frame again.

#include <array>
#include <cstdint>
#include <vector>

namespace camsim {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes per pixel
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The bar colours from left to right: white, yellow, cyan, green, magenta,
// red, blue, black.
inline constexpr std::array<Rgb, 8> kBarColours{{
    {235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
    {235, 16, 235}, {235, 16, 16}, {16, 16, 235}, {16, 16, 16},
}};
inline constexpr Rgb kBlockColour{128, 128, 128};
inline constexpr int kCounterCells = 16;

// Layout: the bars fill the picture above the counter strip (the bottom
// eighth of the height). The block is a square of a quarter of the height,
// at the vertical middle of the bars, its left edge at
// (frameNumber * 8) mod (width - block side).
struct PatternLayout {
    int barsHeight = 0;
    int blockSide = 0;
    int blockLeft = 0;
    int blockTop = 0;
};
PatternLayout patternLayout(int width, int height, std::uint32_t frameNumber);

RgbImage renderTestPattern(int width, int height, std::uint32_t frameNumber);

}  // namespace camsim
