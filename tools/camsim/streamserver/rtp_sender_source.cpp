/*
 * Hands out stream bytes in order, either cut from a given buffer or computed from their position
 * as a made-up ASF header followed by a counting pattern. Both sources keep a read position that
 * moves on by exactly the count returned, so successive reads join up without gaps. A return of 0
 * tells the caller that the stream has ended. Neither source has a lock, so one thread at a time
 * should read from it.
 */
#include "tools/camsim/streamserver/rtp_sender_source.h"

#include <algorithm>
#include <array>

namespace camsim::streamserver {

namespace {

// The header object's and the file-properties object's identifiers as they
// lie in the stream (the first three fields little-endian).
constexpr std::array<std::uint8_t, 16> kHeaderObjectId{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<std::uint8_t, 16> kFilePropertiesId{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::size_t kPreambleLength = 30;
constexpr std::size_t kFilePropertiesLength = 104;
constexpr std::uint32_t kPacketSize = 1400;

// Writes the low `bytes` bytes of `value`, lowest first: 1400 (0x578) in 4 bytes becomes 78 05 00
// 00. `out` must already reach to at + bytes, since nothing here grows it.
void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> placeholderHeader()
{
    // Zero filling covers the fields not written below. The last write, 4 bytes at 30 + 100, ends
    // exactly at byte 133, so the two lengths and kHeaderLength have to change together.
    std::vector<std::uint8_t> header(PlaceholderAsfSource::kHeaderLength, 0);
    std::copy(kHeaderObjectId.begin(), kHeaderObjectId.end(), header.begin());
    putLe(header, 16, PlaceholderAsfSource::kHeaderLength, 8);  // object size
    putLe(header, 24, 1, 4);                                    // one sub-object
    header[28] = 0x01;                                          // reserved bytes 1 and 2
    header[29] = 0x02;
    const std::size_t f = kPreambleLength;
    std::copy(kFilePropertiesId.begin(), kFilePropertiesId.end(), header.begin() + static_cast<std::ptrdiff_t>(f));
    putLe(header, f + 16, kFilePropertiesLength, 8);
    for (std::size_t i = 0; i < 16; ++i)
        header[f + 24 + i] = static_cast<std::uint8_t>(0xA0 + i);  // file id
    putLe(header, f + 40, 1400ull * 500, 8);        // file size
    putLe(header, f + 48, 0x01D0000000000000ull, 8);  // creation date
    putLe(header, f + 56, 500, 8);                  // data packets
    putLe(header, f + 64, 100'000'000ull, 8);       // play duration: 10 s
    putLe(header, f + 72, 70'000'000ull, 8);        // send duration: 7 s
    putLe(header, f + 80, 3000, 8);                 // preroll, ms
    putLe(header, f + 88, 2, 4);                    // flags: seekable
    putLe(header, f + 92, kPacketSize, 4);          // minimum packet size
    putLe(header, f + 96, kPacketSize, 4);          // maximum packet size
    putLe(header, f + 100, 256000, 4);              // maximum bit rate
    return header;
}

// The value depends on the position alone, so chunk sizes cannot change the stream: byte 134 is 0,
// byte 384 is 250 and byte 385 is 0 again.
std::uint8_t placeholderByte(std::uint64_t at, const std::vector<std::uint8_t>& header)
{
    if (at < header.size())
        return header[static_cast<std::size_t>(at)];
    return static_cast<std::uint8_t>((at - header.size()) % 251);
}

}  // namespace

BufferByteSource::BufferByteSource(std::vector<std::uint8_t> bytes, std::vector<std::size_t> chunkSizes)
    : bytes_(std::move(bytes)), chunkSizes_(std::move(chunkSizes))
{
}

std::size_t BufferByteSource::read(std::span<std::uint8_t> out)
{
    std::size_t want = out.size();
    if (!chunkSizes_.empty()) {
        // With sizes {100, 50} successive reads want 100, 50, 50 and so on. A size is used up even
        // when `out` was too small for it, and a size of 0 reads as the end of the stream.
        want = std::min(want, chunkSizes_[std::min(chunk_, chunkSizes_.size() - 1)]);
        ++chunk_;
    }
    const std::size_t count = std::min(want, bytes_.size() - at_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, out.begin());
    at_ += count;
    return count;
}

PlaceholderAsfSource::PlaceholderAsfSource(std::uint64_t length) : length_(length) {}

std::size_t PlaceholderAsfSource::read(std::span<std::uint8_t> out)
{
    static const std::vector<std::uint8_t> header = placeholderHeader();
    std::size_t count = out.size();
    // A length below 134 cuts the header short; with length 0 each read fills `out` completely.
    if (length_ != 0)
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - at_));
    for (std::size_t i = 0; i < count; ++i)
        out[i] = placeholderByte(at_ + i, header);
    at_ += count;
    return count;
}

std::vector<std::uint8_t> PlaceholderAsfSource::bytes(std::size_t length)
{
    // Length 0 would make the source endless, but `out` is then empty too, so the result is still
    // empty.
    PlaceholderAsfSource source(length);
    std::vector<std::uint8_t> out(length);
    source.read(out);
    return out;
}

}  // namespace camsim::streamserver
