/*
 * Judges a datagram and cuts it up in place: nothing is copied, so the payload returned points
 * into the caller's bytes. extensionLength checks that the extension fits, and both checkDatagram
 * and datagramPayload go through it before they read or skip the extension. No state is kept
 * between calls.
 */
#include "stream/rtsp/rtp_datagram.h"

namespace stream::rtsp {

namespace {

constexpr std::uint8_t kExtensionBit = 0x10;
constexpr std::uint8_t kCsrcCountMask = 0x0F;
constexpr std::uint8_t kPayloadTypeMask = 0x7F;
constexpr std::uint16_t kEndMarkWords = 1;

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

}  // namespace

std::optional<std::size_t> extensionLength(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < kRtpHeaderLength)
        return std::nullopt;
    if ((datagram[0] & kExtensionBit) == 0)
        return 0;
    if (datagram.size() < kRtpHeaderLength + kRtpExtensionHeaderLength)
        return std::nullopt;
    // The count leaves out the extension's own header: a count of 1 gives 4 + 4 * 1 = 8, so the
    // payload starts at byte 20.
    const std::size_t length = kRtpExtensionHeaderLength + 4 * static_cast<std::size_t>(u16At(datagram, 14));
    if (kRtpHeaderLength + length > datagram.size())
        return std::nullopt;
    return length;
}

int checkDatagram(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < kRtpHeaderLength)
        return kDatagramMalformed;
    if ((datagram[1] & kPayloadTypeMask) != kStreamPayloadType)
        return kDatagramWrongType;
    // Contributing sources would sit between header and extension; the fixed offsets 14 and 19
    // hold only without them.
    if ((datagram[0] & kCsrcCountMask) != 0)
        return kDatagramHasCsrc;
    const auto extension = extensionLength(datagram);
    if (!extension)
        return kDatagramMalformed;
    // With a count of 1 extensionLength has made sure of 20 bytes, so byte 19 can be read.
    if (*extension > 0 && u16At(datagram, 14) == kEndMarkWords && (datagram[19] & 0x01) != 0)
        return kDatagramEndOfStream;
    return kDatagramAccepted;
}

std::uint16_t sequenceNumber(std::span<const std::uint8_t> datagram)
{
    return datagram.size() < 4 ? 0 : u16At(datagram, 2);
}

std::span<const std::uint8_t> datagramPayload(std::span<const std::uint8_t> datagram)
{
    const auto extension = extensionLength(datagram);
    if (!extension)
        return {};
    return datagram.subspan(kRtpHeaderLength + *extension);
}

}  // namespace stream::rtsp
