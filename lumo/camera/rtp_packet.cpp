/*
 * Finds the first marked RTP header in a datagram and returns a view of what follows, without
 * copying.
 */
#include "lumo/camera/rtp_packet.h"

namespace lumo {

RtpPayload rtpPayload(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() >= kRtpHeaderSize) {
        // For 20 bytes, i runs from 0 to 8.
        for (std::size_t i = 0; i + kRtpHeaderSize <= datagram.size(); ++i) {
            if (datagram[i] == kRtpMarkedFirstByte && datagram[i + 1] == kRtpMarkedSecondByte)
                return RtpPayload{true, i, datagram.subspan(i + kRtpHeaderSize)};
        }
    }
    return RtpPayload{false, 0, datagram};
}

}  // namespace lumo
