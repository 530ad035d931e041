/*
 * Converts a link record to and from its datagram bytes, building each word byte by byte so the
 * result does not depend on the machine's byte order.
 */
#include "platform/window/link_record.h"

namespace platform {

namespace {

std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Widening before the shift keeps a top byte of 0x80 or more out of a signed int's sign bit.
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8
           | static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void putWord(std::vector<std::uint8_t>& out, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(word >> shift));
}

}  // namespace

std::optional<LinkRecord> readLinkRecord(std::span<const std::uint8_t> datagram)
{
    // This check also keeps the reads at 0, 4 and 8 within the datagram.
    if (datagram.size() != kLinkRecordSize)
        return std::nullopt;
    return LinkRecord{wordAt(datagram, 0), wordAt(datagram, 4), wordAt(datagram, 8)};
}

std::vector<std::uint8_t> linkDatagram(const LinkRecord& record, std::string_view text)
{
    std::vector<std::uint8_t> out;
    out.reserve(kLinkRecordSize + text.size());
    putWord(out, record.message);
    putWord(out, record.wParam);
    putWord(out, record.lParam);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace platform
