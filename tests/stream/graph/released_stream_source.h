#pragma once
// A stream source over a made ASF stream held in memory: reads hand out the
// header and then the packets the subclass has released so far, in order.
// Opening, starting and stopping always succeed; nothing is lost.

#include "stream/asf/asf_stream_source.h"
#include "tools/camsim/streamserver/asf_stream_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

namespace kdtest::graph {

class ReleasedStreamSource : public stream::asf::AsfStreamSource {
public:
    explicit ReleasedStreamSource(const camsim::asf::Stream& stream)
        : bytes_(stream.bytes()), header_(stream.header.size()), sendTimes_(stream.sendTimesMs)
    {
    }

    bool open(const stream::asf::SessionEndpoints&) override { return true; }
    bool close() override { return true; }
    bool startReceive() override { return true; }
    bool stopReceive() override { return true; }
    std::size_t read(std::span<std::uint8_t> destination) override
    {
        std::lock_guard g(readLock_);
        const std::size_t allowed = std::min(bytes_.size(), releasedBytes());
        const std::size_t n = std::min(destination.size(), allowed - std::min(allowed, served_));
        std::memcpy(destination.data(), bytes_.data() + served_, n);
        served_ += n;
        return n;
    }
    int lossRate(long& totalLost) const override
    {
        totalLost = 0;
        return 0;
    }
    int resultCode() const override { return code_; }
    void setResultCode(int c) override { code_ = c; }
    void postNotice(int) override {}

protected:
    // How many of the stream's bytes may have been read by now.
    virtual std::size_t releasedBytes() const = 0;
    // The header and the first `packets` packets.
    std::size_t headerAndPackets(std::size_t packets) const { return header_ + packets * camsim::asf::kPacketSize; }

    const std::vector<std::uint8_t> bytes_;
    const std::size_t header_;
    const std::vector<std::uint32_t> sendTimes_;

private:
    std::mutex readLock_;
    std::size_t served_ = 0;
    int code_ = 0;
};

}  // namespace kdtest::graph
