#pragma once
// The hand-over between the renderer (streaming thread) and its window (GUI
// thread): the newest picture waits here until the window paints it. A
// picture that is replaced before it was painted is never shown; the window
// always paints the newest. The slot also keeps what the window has shown:
// how many pictures and how long the last one took from its push to the
// screen.

#include "stream/graph/media_sample.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace stream::graph {

class PictureSlot {
public:
    struct Picture {
        QImage image;       // 32-bit pixels ...
        YuvPictureRef yuv;  // ... or 4:2:0 planes, converted where painted
        std::uint64_t sequence = 0;  // 0: no picture yet
        Clock::time_point arrival{};
    };

    struct Shown {
        std::uint64_t pictures = 0;  // distinct pictures painted
        std::uint64_t lastSequence = 0;
        std::chrono::microseconds lastLatency{0};  // push to painted
    };

    // Streaming thread: a new picture. True when the window has to be asked
    // to paint (no request is outstanding).
    bool put(const QImage& image, const YuvPictureRef& yuv, Clock::time_point arrival)
    {
        std::lock_guard lock(mutex_);
        latest_.image = image;
        latest_.yuv = yuv;
        latest_.arrival = arrival;
        ++latest_.sequence;
        const bool ask = !paintAsked_;
        paintAsked_ = true;
        return ask;
    }

    // GUI thread: the picture to paint; clears the outstanding request.
    Picture take()
    {
        std::lock_guard lock(mutex_);
        paintAsked_ = false;
        return latest_;
    }

    // GUI thread: `picture` has been painted.
    void painted(const Picture& picture)
    {
        const auto latency =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - picture.arrival);
        std::lock_guard lock(mutex_);
        if (picture.sequence == 0 || picture.sequence == shown_.lastSequence)
            return;
        ++shown_.pictures;
        shown_.lastSequence = picture.sequence;
        shown_.lastLatency = latency;
    }

    Shown shown() const
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }

    std::uint64_t received() const
    {
        std::lock_guard lock(mutex_);
        return latest_.sequence;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        latest_.image = QImage();
        latest_.yuv.reset();
    }

private:
    mutable std::mutex mutex_;
    Picture latest_;
    bool paintAsked_ = false;
    Shown shown_;
};

}  // namespace stream::graph
