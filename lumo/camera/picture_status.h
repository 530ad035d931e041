#pragma once
// What the live-picture download last reported to the host, plus the frame
// size the host last chose. The download compares every frame's status
// fields with these values and posts a notice for each one that changed; some
// commands set them as well, so that a change the host caused itself is not
// reported back to it as news.
//
// Written by the GUI thread (commands) and read and written by the download
// thread, hence atomic fields. Values are 16-bit, as the frame status fields.

#include <atomic>
#include <cstdint>

namespace lumo {

struct PictureStatusMemory {
    // "Nothing reported yet": every value differs from what a frame carries.
    static constexpr std::int16_t kUnreported = -1;

    std::atomic<std::int16_t> motorMoving{kUnreported};  // set to 1 by motor queries
    std::atomic<std::int16_t> quality{kUnreported};      // compression value
    std::atomic<std::int16_t> zoom{kUnreported};         // lens zoom position

    // The frame size last selected with the frame-size codes (0 x 0 before).
    std::atomic<std::uint16_t> frameWidth{0};
    std::atomic<std::uint16_t> frameHeight{0};

    // At every opening of the channel, so that the first frame reports every
    // status. The chosen frame size is kept.
    void resetReported()
    {
        motorMoving.store(kUnreported);
        quality.store(kUnreported);
        zoom.store(kUnreported);
    }
};

}  // namespace lumo
