/*
 * Turns a camera state or a caller's settings into one of two picture sizes and three rates, then
 * derives the header bytes, frame time and RTP ticks from them. Each function that takes a rate
 * mode sends it through validMode(), so a mode outside 0 to 2 counts as 0 and cannot index past a
 * table.
 */
#include "tools/camsim/rtsp/stream_format.h"

#include <algorithm>

namespace camsim {

namespace {
int validMode(int rateMode) { return rateMode >= 0 && rateMode <= 2 ? rateMode : 0; }
}  // namespace

StreamFormat streamFormatOf(const CameraState& state)
{
    StreamFormat format;
    format.rateMode = validMode(state.mpeg4FramerateMode);
    if (state.frameSize.width <= 160) {
        format.width = 160;
        format.height = 120;
    }
    return format;
}

StreamFormat normalised(StreamFormat format)
{
    if (format.width <= 160) {
        format.width = 160;
        format.height = 120;
    } else {
        format.width = 320;
        format.height = 240;
    }
    format.rateMode = validMode(format.rateMode);
    format.govFrames = std::clamp(format.govFrames, 1, 60);
    format.quantiser = std::clamp(format.quantiser, 2, 31);
    return format;
}

int timeResolution(int rateMode)
{
    static constexpr int kResolution[] = {30, 15, 7};
    return kResolution[validMode(rateMode)];
}

// Mode 0: 30 << 3 is 0xF0, with 0x05 0xF5. Mode 2: 7 << 3 is 0x38, with 0x05 0x3D.
std::uint8_t rateByte(int rateMode)
{
    // The resolution's low five bits, a marker bit, fixed_vop_rate 0 and
    // the marker bit before the width.
    return static_cast<std::uint8_t>(((timeResolution(rateMode) & 0x1F) << 3) | 0x05);
}

std::uint8_t widthByte(int width) { return static_cast<std::uint8_t>((width >> 5) & 0xFF); }
std::uint8_t heightByte(int height) { return static_cast<std::uint8_t>((height >> 3) & 0xFF); }

std::chrono::microseconds framePeriod(int rateMode)
{
    // Integer division drops the fraction: 33333, 66666 and 133333 microseconds.
    static constexpr std::chrono::microseconds kPeriod[] = {
        std::chrono::microseconds(1000000 / 30), std::chrono::microseconds(1000000 / 15),
        std::chrono::microseconds(2000000 / 15)};
    return kPeriod[validMode(rateMode)];
}

std::uint32_t rtpTicksPerFrame(int rateMode)
{
    static constexpr std::uint32_t kTicks[] = {3000, 6000, 12000};
    return kTicks[validMode(rateMode)];
}

}  // namespace camsim
