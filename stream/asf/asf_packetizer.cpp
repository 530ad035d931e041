/*
 * Cuts timed samples into fixed-size ASF data packets and hands each finished packet to a sink.
 * Packet size and preroll come from the file properties found by walking the objects of a stream
 * header. add() writes payloads into one reused buffer, closing the packet when nothing more fits,
 * and closePacket() fills in the fields known only at the end. A partly filled packet stays open
 * between samples until it fills, a video key frame arrives or flush() is called.
 */
#include "stream/asf/asf_packetizer.h"

#include "stream/asf/asf_format.h"

#include <algorithm>

namespace stream::asf {

namespace {

constexpr std::size_t kFileMinPacketSizeAt = 92;
constexpr std::size_t kFileMaxPacketSizeAt = 96;
// The padding length is written as a word.
constexpr std::size_t kLargestPacket = 65535;

constexpr std::uint8_t kErrorCorrectionFlags = 0x82;  // present, two bytes of data
constexpr std::uint8_t kLengthTypeFlags = 0x11;       // multiple payloads, padding length as a word
constexpr std::uint8_t kPropertyFlags = 0x5D;         // byte replicated length, dword offset, byte object and stream
constexpr std::uint8_t kPayloadLengthWord = 0x80;
constexpr std::uint8_t kKeyFrameBit = 0x80;
constexpr std::uint8_t kReplicatedLength = 8;
constexpr std::size_t kPaddingAt = 5;
constexpr std::size_t kSendTimeAt = 7;
constexpr std::size_t kPayloadFlagsAt = 13;

}  // namespace

std::optional<PacketizerSetup> packetizerSetupFromHeader(std::span<const std::uint8_t> header)
{
    if (header.size() < kHeaderPreambleSize || !isGuid(header, kHeaderObjectId))
        return std::nullopt;
    const std::uint64_t size = readU64(header.data() + 16);
    if (size < kHeaderPreambleSize || size > header.size())
        return std::nullopt;
    // Every object's size is checked against the bytes left, so at never passes size and the
    // subtraction cannot wrap. The lower bound on objectSize makes each step move forward; a size
    // of 0 would loop for ever.
    for (std::size_t at = kHeaderPreambleSize; size - at >= kObjectHeaderSize;) {
        const std::uint64_t objectSize = readU64(header.data() + at + 16);
        if (objectSize < kObjectHeaderSize || objectSize > size - at)
            return std::nullopt;
        if (isGuid(header.subspan(at), kFilePropertiesId)) {
            if (objectSize < kFilePropertiesSize)
                return std::nullopt;
            const std::uint8_t* file = header.data() + at;
            const std::uint32_t smallest = readU32(file + kFileMinPacketSizeAt);
            const std::uint32_t largest = readU32(file + kFileMaxPacketSizeAt);
            // The least size is 14 + 17 + 1 = 32 bytes, one payload byte per packet, so that add()
            // always advances.
            if (smallest != largest || smallest < kPacketizerHeadSize + kPacketizerPayloadHead + 1 ||
                smallest > kLargestPacket)
                return std::nullopt;
            const std::uint64_t preroll = readU64(file + kFilePrerollAt);
            if (preroll > UINT32_MAX)
                return std::nullopt;
            return PacketizerSetup{smallest, static_cast<std::uint32_t>(preroll)};
        }
        at += static_cast<std::size_t>(objectSize);
    }
    return std::nullopt;
}

AsfPacketizer::AsfPacketizer(PacketizerSetup setup, int videoStream, PacketSink sink)
    : setup_(setup), videoStream_(videoStream), sink_(std::move(sink)), packet_(setup.packetSize)
{
}

std::size_t AsfPacketizer::room() const
{
    // Zero tells add() to start another packet. With a 100-byte packet and 80 bytes used, 20 are
    // left and 3 of them can be sample data.
    if (used_ == 0 || payloads_ == kPacketizerMaxPayloads || setup_.packetSize - used_ <= kPacketizerPayloadHead)
        return 0;
    return setup_.packetSize - used_ - kPacketizerPayloadHead;
}

void AsfPacketizer::openPacket(std::uint32_t sendTimeMs)
{
    std::fill(packet_.begin(), packet_.end(), std::uint8_t{0});
    packet_[0] = kErrorCorrectionFlags;
    packet_[3] = kLengthTypeFlags;
    packet_[4] = kPropertyFlags;
    writeLe(packet_.data() + kSendTimeAt, sendTimeMs, 4);
    used_ = kPacketizerHeadSize;
    payloads_ = 0;
    startsHere_ = false;
}

void AsfPacketizer::closePacket()
{
    // used_ of 0 means no packet is open, which makes a repeated flush() harmless.
    if (used_ == 0)
        return;
    writeLe(packet_.data() + kPaddingAt, setup_.packetSize - used_, 2);
    // The count shares its byte with the length-type bits; at most 63 payloads fit the low six
    // bits, and three payloads give 0x83.
    packet_[kPayloadFlagsAt] = static_cast<std::uint8_t>(kPayloadLengthWord | payloads_);
    used_ = 0;
    ++packets_;
    sink_(packet_, startsHere_);
}

void AsfPacketizer::add(const PacketizerSample& sample)
{
    if (sample.bytes.empty() || sample.stream < 1 || sample.stream > 127 || sample.bytes.size() > UINT32_MAX)
        return;
    // A time of 12345678 units becomes 1234 ms, and a preroll of 3000 makes the presentation time
    // 4234.
    const std::uint32_t timeMs = static_cast<std::uint32_t>(sample.time / 10000);
    const std::uint32_t presentation = timeMs + setup_.prerollMs;
    const bool video = sample.stream == videoStream_;
    // A key frame opens a packet of its own: a late viewer starts there.
    if (video && sample.cleanPoint)
        closePacket();
    // One number serves all payloads of the sample; the byte wraps from 255 to 0.
    const std::uint8_t objectNumber = objectNumbers_[sample.stream]++;
    const auto objectSize = static_cast<std::uint32_t>(sample.bytes.size());
    std::size_t offset = 0;
    while (offset < sample.bytes.size()) {
        std::size_t space = room();
        if (space == 0) {
            closePacket();
            openPacket(timeMs);
            space = room();
            // A packet that opens with the rest of a sample keeps the false set by openPacket().
            if (offset == 0)
                startsHere_ = (video && sample.cleanPoint) || videoStream_ == 0;
        }
        // In 100-byte packets a 150-byte sample that opens a packet is cut into 69, 69 and 12
        // bytes, at offsets 0, 69 and 138.
        const std::size_t length = std::min(space, sample.bytes.size() - offset);
        std::uint8_t* p = packet_.data() + used_;
        p[0] = static_cast<std::uint8_t>(sample.stream | (sample.cleanPoint ? kKeyFrameBit : 0));
        p[1] = objectNumber;
        writeLe(p + 2, offset, 4);
        p[6] = kReplicatedLength;
        writeLe(p + 7, objectSize, 4);
        writeLe(p + 11, presentation, 4);
        writeLe(p + 15, length, 2);
        std::copy_n(sample.bytes.data() + offset, length, p + kPacketizerPayloadHead);
        used_ += kPacketizerPayloadHead + length;
        ++payloads_;
        offset += length;
    }
}

void AsfPacketizer::flush() { closePacket(); }

}  // namespace stream::asf
