#pragma once
// Our ASF packetizer: turns the samples of a live stream into data packets
// of the stream header's packet size, in the multiple-payload layout: two
// bytes of error-correction data, the padding length as a word, byte-sized
// stream and media object numbers, 32-bit offsets into the media object,
// 8 bytes of replicated data (object size and presentation time), 16-bit
// payload lengths, then padding up to the packet size.
//
// A sample larger than the room left in a packet goes on in the next one
// (its payloads carry their offset into the object). A video key frame
// always opens a packet of its own, so that a viewer who joins late can
// start at that packet; such packets are flagged when handed out. Without
// a video stream every packet that opens with the start of an object is
// such a place. Sample times come in 100-nanosecond units; the packets
// carry milliseconds with the preroll added back.
//
// Pure bytes-in, bytes-out code: no sockets, no clocks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace stream::asf {

inline constexpr std::size_t kPacketizerHeadSize = 14;   // before the first payload
inline constexpr std::size_t kPacketizerPayloadHead = 17;  // before each payload's bytes
inline constexpr std::size_t kPacketizerMaxPayloads = 63;

struct PacketizerSetup {
    std::size_t packetSize = 0;
    std::uint32_t prerollMs = 0;
};

// The packet size and preroll that a stream header (a header object, as in
// the live form) gives in its file-properties object. Nothing when the bytes
// are not a header object, an object's size breaks the header, the file
// properties are missing, or the smallest and largest packet sizes differ or
// leave no room for a payload.
std::optional<PacketizerSetup> packetizerSetupFromHeader(std::span<const std::uint8_t> header);

struct PacketizerSample {
    int stream = 0;             // 1 to 127
    std::uint64_t time = 0;     // presentation time, 100-nanosecond units
    bool cleanPoint = false;    // a key frame
    std::span<const std::uint8_t> bytes;
};

class AsfPacketizer {
public:
    // Called with each finished packet (packetSize bytes, valid during the
    // call) and whether a late viewer may start at it.
    using PacketSink = std::function<void(std::span<const std::uint8_t> packet, bool startsHere)>;

    // videoStream: the video stream's number, or 0 when there is none.
    AsfPacketizer(PacketizerSetup setup, int videoStream, PacketSink sink);

    // Packs a sample; an empty sample has nothing to carry and is left out.
    // Samples of a stream number outside 1 to 127 are left out too.
    void add(const PacketizerSample& sample);
    // Pads and hands out the packet being filled, if it holds anything.
    void flush();

    std::uint64_t packetsWritten() const { return packets_; }
    const PacketizerSetup& setup() const { return setup_; }

private:
    void openPacket(std::uint32_t sendTimeMs);
    void closePacket();
    std::size_t room() const;

    PacketizerSetup setup_;
    int videoStream_;
    PacketSink sink_;
    std::vector<std::uint8_t> packet_;
    std::size_t used_ = 0;  // 0: no packet open
    std::size_t payloads_ = 0;
    bool startsHere_ = false;
    std::uint8_t objectNumbers_[128] = {};
    std::uint64_t packets_ = 0;
};

}  // namespace stream::asf
