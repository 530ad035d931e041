#pragma once
// The pause clips that ship with the streaming control: which resource
// number holds which picture size and rate, and how long one frame of a clip
// lasts for its rate code. Shared by the build-time clip generator and the
// cast, so that both read one table.

#include <array>
#include <cstdint>

namespace stream::cast {

// Frame duration in milliseconds for a clip's rate code (pictures per
// second, roughly); 0 for a code that names no rate. Code 4 depends on the
// clip's width.
constexpr int frameDurationForRate(int rateCode, int width)
{
    switch (rateCode) {
    case 3: return 320;
    case 4: return width < 321 ? 245 : 232;
    case 6: return 160;
    case 7: return 133;
    case 12: return 80;
    case 15: return 67;
    case 25: return 40;
    case 30: return 33;
    default: return 0;
    }
}

struct PauseClipEntry {
    int resource = 0;  // resource number of type "PAUSEDATA"
    int width = 0;
    int height = 0;
    int rateCode = 0;
    std::uint32_t set = 0;  // the bit of the "LoadPauseData" setting that selects it
};

inline constexpr char kPauseClipResourceType[] = "PAUSEDATA";

// Set bit 0: 4, 7, 15 (and 30) pictures a second; bit 1: 3, 6, 12 (and 25).
// Number 278 holds no clip.
inline constexpr std::array<PauseClipEntry, 14> kPauseClipSet{{
    {277, 352, 288, 4, 1},
    {279, 352, 288, 7, 1},
    {280, 352, 288, 15, 1},
    {281, 176, 144, 4, 1},
    {282, 176, 144, 7, 1},
    {283, 176, 144, 15, 1},
    {284, 176, 144, 30, 1},
    {285, 352, 288, 3, 2},
    {286, 352, 288, 6, 2},
    {287, 352, 288, 12, 2},
    {288, 176, 144, 3, 2},
    {289, 176, 144, 6, 2},
    {290, 176, 144, 12, 2},
    {291, 176, 144, 25, 2},
}};

}  // namespace stream::cast
