/*
 * Draws a numbered test frame pixel by pixel, taking the geometry from patternLayout so that a
 * test can compute the same positions without drawing.
 */
#include "tools/camsim/test_pattern.h"

#include <cstddef>

namespace camsim {

// For 640x480 and frame 100: bars 420 high, block side 120, travel 520, left edge 800 mod 520 =
// 280, top 150. A picture no wider than the block keeps it at 0, which also avoids a modulo by
// zero.
PatternLayout patternLayout(int width, int height, std::uint32_t frameNumber)
{
    PatternLayout layout;
    layout.barsHeight = height - height / 8;
    layout.blockSide = height / 4;
    const int travel = width - layout.blockSide;
    layout.blockLeft = travel > 0 ? static_cast<int>((frameNumber * 8u) % static_cast<unsigned>(travel)) : 0;
    layout.blockTop = (layout.barsHeight - layout.blockSide) / 2;
    return layout;
}

RgbImage renderTestPattern(int width, int height, std::uint32_t frameNumber)
{
    RgbImage image;
    // A size without area gives an empty image with width and height 0.
    if (width <= 0 || height <= 0)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const PatternLayout layout = patternLayout(width, height, frameNumber);
    const Rgb white{235, 235, 235};
    const Rgb black{16, 16, 16};

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb colour;
            if (y < layout.barsHeight) {
                const bool inBlock = x >= layout.blockLeft && x < layout.blockLeft + layout.blockSide &&
                                     y >= layout.blockTop && y < layout.blockTop + layout.blockSide;
                colour = inBlock ? kBlockColour
                                 : kBarColours[static_cast<std::size_t>(x * 8 / width)];
            } else {
                // x is below width, so the cell is 0 to 15. Only the low 16 bits show: frames 1
                // and 65537 have the same strip.
                const int cell = x * kCounterCells / width;
                colour = ((frameNumber >> cell) & 1u) != 0 ? white : black;
            }
            std::uint8_t* p =
                &image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) * 3];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }
    return image;
}

}  // namespace camsim
