/*
 * Walks a packet front to back with a bounds-checked cursor and records both values and byte
 * positions in the view. rebaseTimes later uses those positions to patch the times in place
 * without parsing again, so it needs a view from a successful parse of that same packet. When a
 * parse stops early, the view is only partly filled.
 */
#include "stream/asf/asf_data_packet.h"

#include <algorithm>

namespace stream::asf {

namespace {

// Two-bit codes 0 to 3 mean 0, 1, 2 or 4 bytes. The mask lets callers pass flags that are shifted
// but not trimmed: length flags of 0x10 shifted right by 3 give 2, a two-byte padding length.
constexpr std::size_t fieldSize(unsigned lengthType)
{
    constexpr std::size_t sizes[] = {0, 1, 2, 4};
    return sizes[lengthType & 3];
}

// Reads fields front to back, never past `end`.
class Cursor {
public:
    Cursor(const std::uint8_t* bytes, std::size_t end) : bytes_(bytes), end_(end) {}

    // A size of 0 succeeds, yields 0 and moves nothing, which is how absent fields get their
    // default. The check subtracts rather than adds, so a huge size cannot wrap; it relies on at_
    // never passing end_.
    bool field(std::size_t size, std::uint32_t& value)
    {
        if (end_ - at_ < size)
            return false;
        value = static_cast<std::uint32_t>(readLe(bytes_ + at_, size));
        at_ += size;
        return true;
    }
    bool skip(std::size_t size)
    {
        if (end_ - at_ < size)
            return false;
        at_ += size;
        return true;
    }
    std::size_t at() const { return at_; }
    // The new end must not lie before the current position, or the subtractions above would wrap.
    void limit(std::size_t end) { end_ = end; }
    std::size_t end() const { return end_; }

private:
    const std::uint8_t* bytes_;
    std::size_t end_;
    std::size_t at_ = 0;
};

}  // namespace

PacketParse parseDataPacket(std::span<const std::uint8_t, kPacketSize> packet, PacketView& view)
{
    const std::uint8_t* p = packet.data();
    Cursor c(p, kPacketSize);
    std::uint32_t first = 0;
    c.field(1, first);
    std::uint32_t lengthFlags = first;
    // Without the top bit, this first byte is itself the length flags. With it, they come later:
    // 0x82 skips two bytes and takes them from offset 3.
    if ((first & 0x80) != 0) {
        // Error-correction data: its length is the low four bits when the
        // length-type bits are clear.
        if ((first & 0x60) == 0 && !c.skip(first & 0x0F))
            return PacketParse::Malformed;
        if (!c.field(1, lengthFlags))
            return PacketParse::Malformed;
    }
    std::uint32_t propertyFlags = 0;
    std::uint32_t ignored = 0;
    std::uint32_t padding = 0;
    if (!c.field(1, propertyFlags) || !c.field(fieldSize(lengthFlags >> 5), ignored) ||
        !c.field(fieldSize(lengthFlags >> 1), ignored) || !c.field(fieldSize(lengthFlags >> 3), padding))
        return PacketParse::Malformed;
    // Kept for rebaseTimes, since the fields before it vary in size.
    view.sendTimeAt = c.at();
    std::uint32_t duration = 0;
    std::uint32_t payloadFlags = 0;
    if (!c.field(4, view.sendTimeMs) || !c.field(2, duration) || !c.field(1, payloadFlags))
        return PacketParse::Malformed;
    // The padding fills the packet's end: the payloads lie before it.
    if (padding > kPacketSize - c.at())
        return PacketParse::Malformed;
    // From here on a payload that reaches into the padding fails like one past the packet: 100
    // bytes of padding move the end to 1300.
    c.limit(kPacketSize - padding);

    // Six bits give at most 63, the size of the payload array, so the index below stays in range.
    view.payloadCount = payloadFlags & 0x3F;
    if (view.payloadCount == 0)
        return PacketParse::NoPayloads;
    // For example, property flags of 0x5D mean a one-byte object number, a four-byte offset and a
    // one-byte replicated length.
    const std::size_t numberSize = fieldSize(propertyFlags >> 4);
    const std::size_t offsetSize = fieldSize(propertyFlags >> 2);
    const std::size_t replicatedSize = fieldSize(propertyFlags);
    const std::size_t lengthSize = fieldSize(payloadFlags >> 6);
    for (std::size_t i = 0; i < view.payloadCount; ++i) {
        PayloadView& payload = view.payloads[i];
        // Clears what an earlier parse left when the caller reuses a view.
        payload = PayloadView{};
        std::uint32_t streamByte = 0;
        std::uint32_t replicated = 0;
        std::uint32_t length = 0;
        if (!c.field(1, streamByte) || !c.field(numberSize, payload.objectNumber) ||
            !c.field(offsetSize, payload.offset) || !c.field(replicatedSize, replicated))
            return PacketParse::Malformed;
        payload.stream = static_cast<int>(streamByte & 0x7F);
        payload.keyFrame = (streamByte & 0x80) != 0;
        const std::size_t replicatedAt = c.at();
        if (!c.skip(replicated))
            return PacketParse::Malformed;
        // Both fields need eight bytes. With fewer, timeAt stays kNoField and rebaseTimes passes
        // over this payload.
        if (replicated > 7) {
            payload.objectSize = readU32(p + replicatedAt);
            payload.presentationMs = readU32(p + replicatedAt + 4);
            payload.timeAt = replicatedAt + 4;
        }
        if (!c.field(lengthSize, length))
            return PacketParse::Malformed;
        payload.dataAt = c.at();
        payload.length = length;
        if (!c.skip(length))
            return PacketParse::Malformed;
    }
    return PacketParse::Ok;
}

void rebaseTimes(std::span<std::uint8_t, kPacketSize> packet, const PacketView& view, std::uint32_t base)
{
    auto rebase = [&](std::size_t at) {
        const std::uint32_t t = readU32(packet.data() + at);
        // A time earlier than the base becomes 0 instead of wrapping: with base 3000, 5000 turns
        // into 2000 and 1000 into 0.
        writeLe(packet.data() + at, t - std::min(base, t), 4);
    };
    rebase(view.sendTimeAt);
    for (std::size_t i = 0; i < view.payloadCount; ++i)
        if (view.payloads[i].timeAt != kNoField)
            rebase(view.payloads[i].timeAt);
}

}  // namespace stream::asf
