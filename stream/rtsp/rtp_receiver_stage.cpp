#include "stream/rtsp/rtp_receiver_stage.h"

#include "stream/rtsp/rtp_datagram.h"

#include <algorithm>
#include <cstring>

namespace stream::rtsp {

void RtpReceiverStage::resetGathering()
{
    gathering_ = true;
    gathered_ = 0;
}

void RtpReceiverStage::write(std::span<const std::uint8_t> bytes)
{
    if (store_.Write(bytes))
        bytesStored_ += bytes.size();
    else
        bytesDropped_ += bytes.size();
}

void RtpReceiverStage::process(std::span<const std::uint8_t> datagram)
{
    losses_.account(sequenceNumber(datagram));
    const std::span<const std::uint8_t> payload = datagramPayload(datagram);
    if (payload.empty())
        return;
    if (!gathering_) {
        write(payload);
        return;
    }
    if (gathered_ < kGatheredHeaderLength) {
        // The ring gives back datagrams of at most a slot; a payload that
        // would not fit behind the gathered bytes is cut to the room left.
        const std::size_t taken = std::min(payload.size(), header_.size() - gathered_);
        std::memcpy(header_.data() + gathered_, payload.data(), taken);
        gathered_ += taken;
        return;
    }
    std::fill_n(header_.begin() + kHeaderPatchOffset, 4, std::uint8_t{0xFF});
    std::fill_n(header_.begin() + kHeaderPatchOffset + 4, kHeaderPatchLength - 4, std::uint8_t{0});
    write(std::span<const std::uint8_t>(header_.data(), gathered_));
    write(payload);
    gathering_ = false;
}

}  // namespace stream::rtsp
