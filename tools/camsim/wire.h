#pragma once

// Little-endian field access for the simulated camera's datagrams. The
// simulator keeps its own readers and writers so that it never shares a
// codec with the client it is testing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace camsim {

using Datagram = std::vector<std::uint8_t>;

// Reads fields at fixed offsets. A field that does not fit in the buffer
// reads as zero; callers check lengths first (the request decoder does).
class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    bool has(std::size_t offset, std::size_t width) const
    {
        return offset <= bytes_.size() && width <= bytes_.size() - offset;
    }
    std::uint8_t u8(std::size_t offset) const { return has(offset, 1) ? bytes_[offset] : 0; }
    std::uint16_t u16(std::size_t offset) const
    {
        if (!has(offset, 2))
            return 0;
        return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    }
    std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::size_t offset) const
    {
        if (!has(offset, 4))
            return 0;
        return static_cast<std::uint32_t>(bytes_[offset]) |
               (static_cast<std::uint32_t>(bytes_[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes_[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes_[offset + 3]) << 24);
    }
    // Copies `out.size()` bytes from `offset`; missing bytes read as zero.
    void copy(std::size_t offset, std::span<std::uint8_t> out) const
    {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = u8(offset + i);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// Writes fields at fixed offsets into a datagram, growing it with zero bytes
// as needed, so a reply's length is the end of its last field.
class WireWriter {
public:
    explicit WireWriter(Datagram& bytes) : bytes_(bytes) {}

    void reserve(std::size_t length)
    {
        if (bytes_.size() < length)
            bytes_.resize(length, 0);
    }
    void u8(std::size_t offset, std::uint8_t value)
    {
        reserve(offset + 1);
        bytes_[offset] = value;
    }
    void u16(std::size_t offset, std::uint16_t value)
    {
        reserve(offset + 2);
        bytes_[offset] = static_cast<std::uint8_t>(value & 0xff);
        bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void i16(std::size_t offset, std::int16_t value) { u16(offset, static_cast<std::uint16_t>(value)); }
    void u32(std::size_t offset, std::uint32_t value)
    {
        reserve(offset + 4);
        for (int i = 0; i < 4; ++i)
            bytes_[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void bytes(std::size_t offset, std::span<const std::uint8_t> data)
    {
        reserve(offset + data.size());
        for (std::size_t i = 0; i < data.size(); ++i)
            bytes_[offset + i] = data[i];
    }

private:
    Datagram& bytes_;
};

}  // namespace camsim
