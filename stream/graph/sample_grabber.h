#pragma once
// The sample grabber ("Grabber"): passes decoded pictures on unchanged (the
// same sample, by reference) and keeps the last one, from which a snapshot
// is taken. The snapshot is a 24-bit device-independent bitmap: rows
// bottom-up, blue-green-red, each row padded to a multiple of 4 bytes.
//
// Keeping the picture costs a reference, not a copy; the 24-bit rows (and the
// 32-bit image of a picture that came as 4:2:0 planes) are made only when
// asked for.

#include "stream/graph/transform_filter.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace stream::graph {

struct Dib24 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    static std::size_t stride(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }
};

class SampleGrabber : public TransformFilter {
public:
    static constexpr const char* kFilterName = "Grabber";

    // Called with every picture that passes, on the streaming thread, before
    // it is handed on; it must not hold the graph up.
    using Callback = std::function<void(const MediaSample& picture)>;

    SampleGrabber();
    ~SampleGrabber() override;

    void setCallback(Callback callback);

    // The last picture as a 24-bit bitmap; false before the first picture.
    bool currentBuffer(Dib24& out) const;
    // The last picture as a 32-bit image (shared when it came as one, else
    // converted now); null before the first.
    QImage lastPicture() const;
    std::uint64_t pictures() const;
    // Forgets the last picture (a new stream starts).
    void clear();

private:
    bool checkInputType(const MediaType& type) const override { return isPictureType(type); }
    Result receive(const SampleRef& sample) override;
    // The output offers the input's own type.
    std::optional<MediaType> outputType(int position, const MediaType& input) const override
    {
        return position == 0 ? std::optional(input) : std::nullopt;
    }
    bool checkOutputType(const MediaType& type) const override { return isPictureType(type); }

    mutable std::mutex mutex_;
    Callback callback_;
    QImage last_;          // the last picture: 32-bit pixels ...
    YuvPictureRef lastYuv_;  // ... or 4:2:0 planes
    std::uint64_t pictures_ = 0;
};

}  // namespace stream::graph
