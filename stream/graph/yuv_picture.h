#pragma once
// A decoded picture as the decoder gives it: 8-bit 4:2:0 planes (luma at full
// size, the two chroma planes at half size each way, rounded up), limited
// range. Read-only and shared: the owner keeps the planes alive for as long
// as any holder needs them, so a picture goes from the decoder to the grabber
// and the renderer without a copy.

#include <cstdint>
#include <memory>

namespace stream::graph {

struct YuvPicture {
    int width = 0;
    int height = 0;
    const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};  // Y, Cb, Cr
    int strides[3] = {0, 0, 0};
    std::shared_ptr<const void> owner;

    const std::uint8_t* luma(int row) const { return planes[0] + static_cast<std::ptrdiff_t>(row) * strides[0]; }
    const std::uint8_t* cb(int row) const { return planes[1] + static_cast<std::ptrdiff_t>(row / 2) * strides[1]; }
    const std::uint8_t* cr(int row) const { return planes[2] + static_cast<std::ptrdiff_t>(row / 2) * strides[2]; }
};

using YuvPictureRef = std::shared_ptr<const YuvPicture>;

}  // namespace stream::graph
