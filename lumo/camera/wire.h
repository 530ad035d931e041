/*
 * Writes integers and byte runs into a growing datagram, and reads them back from a received one.
 * The wider writers are built from putU16 and the wider read from u16, so the byte order is
 * decided in those two places. Writers enlarge the buffer as needed, while reads return nullopt
 * past its end.
 */
#pragma once
// Little-endian field access for the camera command datagrams, client side.
// Every read is checked against the datagram's length: a field beyond the end
// is absent (std::nullopt), never a read of stale bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumo::wire {

// Fields may be written in any order: the buffer grows to hold the field, a gap before it reads as
// zero, and bytes already beyond it stay.
inline void putU16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t v)
{
    if (out.size() < offset + 2)
        out.resize(offset + 2, 0);
    out[offset] = static_cast<std::uint8_t>(v & 0xFF);
    out[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void putU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v)
{
    putU16(out, offset, static_cast<std::uint16_t>(v & 0xFFFF));
    putU16(out, offset + 2, static_cast<std::uint16_t>(v >> 16));
}

inline void putU64(std::vector<std::uint8_t>& out, std::size_t offset, std::uint64_t v)
{
    putU32(out, offset, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    putU32(out, offset + 4, static_cast<std::uint32_t>(v >> 32));
}

// The bytes must not be a view into out, because the resize may move its storage.
inline void putBytes(std::vector<std::uint8_t>& out, std::size_t offset, std::span<const std::uint8_t> bytes)
{
    if (out.size() < offset + bytes.size())
        out.resize(offset + bytes.size(), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[offset + i] = bytes[i];
}

// A received datagram: only the bytes that arrived.
class Reply {
public:
    Reply() = default;
    explicit Reply(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool has(std::size_t offset, std::size_t width) const { return offset + width <= bytes_.size(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    std::optional<std::uint16_t> u16(std::size_t offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        // The lower address holds the low byte: 0x34 followed by 0x12 gives 0x1234.
        return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    }
    std::optional<std::int16_t> i16(std::size_t offset) const
    {
        auto v = u16(offset);
        if (!v)
            return std::nullopt;
        // The bits are reinterpreted as signed, so 0xFFFF reads as -1.
        return static_cast<std::int16_t>(*v);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const
    {
        // A field cut in the middle is absent as a whole; with three bytes left the low half is
        // read but not returned.
        auto lo = u16(offset);
        auto hi = u16(offset + 2);
        if (!lo || !hi)
            return std::nullopt;
        return static_cast<std::uint32_t>(*lo) | (static_cast<std::uint32_t>(*hi) << 16);
    }
    std::optional<std::span<const std::uint8_t>> span(std::size_t offset, std::size_t width) const
    {
        if (!has(offset, width))
            return std::nullopt;
        return bytes_.subspan(offset, width);
    }

    // The fixed reply fields.
    std::optional<std::uint16_t> sequence() const { return u16(0); }
    std::optional<std::int16_t> flagWord() const { return i16(2); }
    std::optional<std::int16_t> resultWord() const { return i16(4); }

private:
    // A view, not a copy: the receive buffer must outlive this object and any span taken from it.
    std::span<const std::uint8_t> bytes_;
};

}  // namespace lumo::wire
