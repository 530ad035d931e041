#pragma once
// A media sample: what one delivery hands from an output pin to the input pin
// it is connected to. Samples travel as shared references (SampleRef) and are
// never copied between pins; a sample that came from an allocator goes back
// to it when the last reference is dropped.
//
// A byte sample owns a buffer of fixed capacity followed by kPadding zero
// bytes, which decoders may read past the data's end. A picture sample carries
// a decoded picture instead (its bytes are the picture's own): 32-bit
// pixels, or the decoder's own 4:2:0 planes, shared as they are.

#include "stream/graph/yuv_picture.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace stream::graph {

using Clock = std::chrono::steady_clock;

class MediaSample {
public:
    static constexpr std::size_t kPadding = 64;

    explicit MediaSample(std::size_t capacity = 0)
        : capacity_(capacity), bytes_(capacity ? std::make_unique<std::uint8_t[]>(capacity + kPadding) : nullptr)
    {
    }
    MediaSample(const MediaSample&) = delete;
    MediaSample& operator=(const MediaSample&) = delete;

    std::size_t capacity() const { return capacity_; }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t length() const { return length_; }
    std::span<const std::uint8_t> bytes() const { return {bytes_.get(), length_}; }

    // Sets the data length; false (and nothing changes) past the capacity.
    // The padding after the new end is cleared.
    bool setLength(std::size_t length)
    {
        if (length > capacity_)
            return false;
        length_ = length;
        if (bytes_)
            std::memset(bytes_.get() + length, 0, kPadding);
        return true;
    }
    // Copies bytes in; false when they do not fit.
    bool assign(std::span<const std::uint8_t> in)
    {
        if (in.size() > capacity_)
            return false;
        if (!in.empty())
            std::memcpy(bytes_.get(), in.data(), in.size());
        return setLength(in.size());
    }

    // Stream times in milliseconds.
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    bool syncPoint = false;
    bool discontinuity = false;
    // When the data entered the graph (the push), carried along so that the
    // renderer can tell how long a picture took to reach the screen.
    Clock::time_point arrival{};
    // A decoded picture (picture samples only): 32-bit pixels ...
    QImage picture;
    // ... or 4:2:0 planes.
    YuvPictureRef yuv;

    // Clears everything but the buffer, for reuse.
    void reset()
    {
        length_ = 0;
        startTime = endTime = 0;
        syncPoint = discontinuity = false;
        arrival = {};
        picture = QImage();
        yuv.reset();
    }

private:
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t length_ = 0;
};

using SampleRef = std::shared_ptr<MediaSample>;

}  // namespace stream::graph
