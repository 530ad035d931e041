#pragma once

// Encodes the test pattern (test_pattern.h) into the camera's MPEG-4 GOVs
// with libavcodec's MPEG-4 Visual encoder: simple profile, no B-frames, one
// thread, bit-exact output, a fixed quantiser, an intra picture at the start
// of every GOV and nowhere else. Frame n of the stream is the test pattern
// of frame number n, so a test can draw any frame again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/camsim/rtsp/stream_format.h"

namespace camsim {

using Bytes = std::vector<std::uint8_t>;

class GovEncoder {
public:
    explicit GovEncoder(const StreamFormat& format);
    ~GovEncoder();
    GovEncoder(const GovEncoder&) = delete;
    GovEncoder& operator=(const GovEncoder&) = delete;

    // False (see error()) when the encoder could not be opened.
    bool valid() const;
    const std::string& error() const { return error_; }
    const StreamFormat& format() const { return format_; }

    // The next GOV: the 26-byte configuration header followed by one VOP
    // per frame. Nothing (see error()) when encoding fails or the encoder's
    // output does not have the camera's layout.
    std::optional<Bytes> nextGov();
    // The frame number the next GOV starts with.
    std::uint32_t nextFrame() const { return nextFrame_; }

private:
    struct Codec;
    bool encodeFrame(bool intra, Bytes& out);
    bool fail(std::string message);

    StreamFormat format_;
    std::unique_ptr<Codec> codec_;
    std::uint32_t nextFrame_ = 0;
    std::string error_;
};

}  // namespace camsim
