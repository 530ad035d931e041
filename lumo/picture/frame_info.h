#pragma once
// FrameInfo: the hand-off record between the frame download (which fills the
// frame buffer) and the camera object's delivery and display code.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lumo {

struct FrameInfo {
    std::atomic<std::uint16_t> sequence{0};     // last request's sequence of the frame; differs per frame
    std::atomic<int> busy{0};                   // 1 while the frame buffer is being filled
    std::atomic<int> delivering{0};             // 1 while DeliverFrame copies the frame
    const std::array<std::uint8_t, 128>* tables = nullptr;  // the settings file's quantisation rows
    std::atomic<std::uint32_t> deliveredCount{0};
    int width = 0;                              // of the frame, from its first page packet
    int height = 0;
    std::size_t size = 0;                       // bytes of the complete JPEG file in `buffer`
    std::uint8_t* buffer = nullptr;             // the channel's frame buffer
    std::size_t capacity = 0;                   // its size
    int reverse = 0;                            // the frame's reverse bit (picture upside down)

    void clear()
    {
        sequence = 0;
        busy = 0;
        delivering = 0;
        deliveredCount = 0;
        width = height = 0;
        size = 0;
        reverse = 0;
    }
};

// Notices the download posts to the control windows as WM_USER+501 (code in
// wParam, value in lParam).
enum CameraNotice : int {
    kNoticeMpegMode = 0,
    kNoticeFrameSize = 1,
    kNoticeQuality = 2,
    kNoticeUpsideDown = 3,
    kNoticeMotorMoving = 4,
    kNoticePanTilt = 5,
    kNoticePanLimit = 6,
    kNoticeTiltLimit = 7,
    kNoticeZoom = 8,
    kNoticeInitialMoving = 9,
    kNoticeDownloadEnd = 10,
    kNoticeMotion = 11,
};

}  // namespace lumo
