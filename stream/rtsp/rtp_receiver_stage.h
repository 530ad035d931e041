#pragma once
// What the RTP receiver does with one datagram taken from the packet ring:
// loss accounting by its sequence number, the payload cut from behind the
// header and its extension, and the payload's way into the stream store.
//
// The first payloads of a reception are gathered until they hold at least
// 134 bytes: the ASF header object's 30-byte preamble and the 104-byte
// file-properties object. The gathered block is then patched (bytes 86 to
// 109: data-packet count FF FF FF FF, play and send duration zero, so the
// stream reads as unbounded) and written, and the payload that completed the
// gathering follows it. Later payloads are written as they come. A write
// that does not fit into the store is dropped.
//
// Pure bytes: no thread, no lock; the RTP receiver serialises the calls.

#include "stream/rtsp/loss_window.h"
#include "stream/rtsp/stream_store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace stream::rtsp {

inline constexpr std::size_t kGatheredHeaderLength = 134;
inline constexpr std::size_t kHeaderPatchOffset = 86;
inline constexpr std::size_t kHeaderPatchLength = 24;

class RtpReceiverStage {
public:
    explicit RtpReceiverStage(StreamStore& store) : store_(store) {}

    // Starts gathering the header again (a new reception).
    void resetGathering();
    bool gathering() const { return gathering_; }
    std::size_t gatheredLength() const { return gathered_; }

    // One datagram as it came out of the ring (it passed checkDatagram).
    void process(std::span<const std::uint8_t> datagram);

    LossWindow& losses() { return losses_; }
    const LossWindow& losses() const { return losses_; }

    // Payload bytes written to the store, and those it refused.
    std::uint64_t bytesStored() const { return bytesStored_; }
    std::uint64_t bytesDropped() const { return bytesDropped_; }

private:
    void write(std::span<const std::uint8_t> bytes);

    StreamStore& store_;
    LossWindow losses_;
    bool gathering_ = true;
    std::size_t gathered_ = 0;
    // Room for 133 gathered bytes and one whole payload after them.
    std::array<std::uint8_t, kGatheredHeaderLength - 1 + 2048> header_{};
    std::uint64_t bytesStored_ = 0;
    std::uint64_t bytesDropped_ = 0;
};

}  // namespace stream::rtsp
