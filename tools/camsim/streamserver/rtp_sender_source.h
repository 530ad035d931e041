#pragma once

// Where the simulated stream server's RTP sender takes the stream bytes
// from: a source hands out the next bytes in order, a chunk at a time; each
// chunk becomes the payload of one datagram.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace camsim::streamserver {

class RtpByteSource {
public:
    virtual ~RtpByteSource() = default;
    // Fills the start of `out` with the next bytes; how many (at most
    // out.size()). 0: the stream has ended.
    virtual std::size_t read(std::span<std::uint8_t> out) = 0;
};

// Bytes given whole (an ASF stream, or anything a test needs), cut into
// chunks: the sizes of `chunkSizes` in turn (the last one repeats), each
// at most what the sender asks for. No sizes: as much as the sender asks.
class BufferByteSource final : public RtpByteSource {
public:
    explicit BufferByteSource(std::vector<std::uint8_t> bytes, std::vector<std::size_t> chunkSizes = {});
    std::size_t read(std::span<std::uint8_t> out) override;

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> chunkSizes_;
    std::size_t at_ = 0;
    std::size_t chunk_ = 0;
};

// What the sender carries until the ASF stream is at hand: the 30-byte
// preamble of an ASF header object and a 104-byte file-properties object
// (finite data-packet count and durations, as a stored file has them), then
// bytes that count up (byte i of the stream is i modulo 251 after the
// header), `length` bytes in all (0: without end).
class PlaceholderAsfSource final : public RtpByteSource {
public:
    static constexpr std::size_t kHeaderLength = 134;

    explicit PlaceholderAsfSource(std::uint64_t length = 0);
    std::size_t read(std::span<std::uint8_t> out) override;

    // The first `length` bytes this source gives (for comparisons).
    static std::vector<std::uint8_t> bytes(std::size_t length);

private:
    std::uint64_t length_;
    std::uint64_t at_ = 0;
};

}  // namespace camsim::streamserver
