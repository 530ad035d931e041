#pragma once
// FrameInfo: the hand-off record between the frame download (which assembles
// each frame) and the camera object's delivery and display code.

#include "lumo/picture/frame.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumo {

struct FrameInfo {
    std::atomic<std::uint16_t> sequence{0};     // last request's sequence of the frame; differs per frame
    std::atomic<int> busy{0};                   // 1 while the next frame is being assembled
    std::atomic<int> delivering{0};             // 1 while DeliverFrame hands the frame over
    const std::array<std::uint8_t, 128>* tables = nullptr;  // the settings file's quantisation rows
    std::atomic<std::uint32_t> deliveredCount{0};
    std::atomic<int> reverse{0};                // the last frame's reverse bit (picture upside down)

    // The complete frame (null before the first); its sequence becomes the
    // record's.
    void publish(std::shared_ptr<const Frame> next)
    {
        if (next)
            sequence.store(next->sequence());
        std::lock_guard lock(frameMutex_);
        frame_ = std::move(next);
    }
    std::shared_ptr<const Frame> frame() const
    {
        std::lock_guard lock(frameMutex_);
        return frame_;
    }

    // Everything back to its state before any frame.
    void clear()
    {
        sequence = 0;
        busy = 0;
        delivering = 0;
        deliveredCount = 0;
        reverse = 0;
        publish(nullptr);
    }

private:
    mutable std::mutex frameMutex_;
    std::shared_ptr<const Frame> frame_;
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
