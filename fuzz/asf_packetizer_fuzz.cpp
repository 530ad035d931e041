// Arbitrary bytes as a stream header and a run of samples for our ASF
// packetizer: the setup it takes from a header has a packet size with room
// for a payload; every packet it makes has that size, is read back whole by
// the session's packet parser, and the samples come back from the packets
// byte for byte with their object sizes and times (preroll added).
//
// Input: one byte for the header's length (in units of 8 bytes), the header
// bytes, then samples of four bytes each (stream number with the key-frame
// bit, a time step, and a 16-bit length) whose bytes are taken from the
// input, wrapping.

#include "stream/asf/asf_data_packet.h"
#include "stream/asf/asf_packetizer.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "fuzz_check.h"

using namespace stream::asf;

namespace {

struct Sent {
    int stream;
    std::uint32_t presentation;
    bool key;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t headerLength = std::min<std::size_t>(std::size_t{data[0]} * 8, size - 1);
    const std::span<const std::uint8_t> header(data + 1, headerLength);
    if (const auto setup = packetizerSetupFromHeader(header)) {
        check(setup->packetSize >= kPacketizerHeadSize + kPacketizerPayloadHead + 1);
        check(setup->packetSize <= 65535);
    }
    // The samples go into 1400-byte packets, which the parser reads.
    const PacketizerSetup setup{kPacketSize, 3000};
    std::vector<std::vector<std::uint8_t>> packets;
    AsfPacketizer packetizer(setup, 1, [&](std::span<const std::uint8_t> p, bool) {
        check(p.size() == kPacketSize);
        packets.emplace_back(p.begin(), p.end());
    });
    std::vector<Sent> sent;
    const std::span<const std::uint8_t> rest(data + 1 + headerLength, size - 1 - headerLength);
    std::uint64_t time = 0;
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 4 <= rest.size() && sent.size() < 64; at += 4) {
        const int stream = (rest[at] & 0x01) + 1;
        const bool key = (rest[at] & 0x80) != 0;
        time += std::uint64_t{rest[at + 1]} * 10000;
        const std::size_t length = std::size_t{rest[at + 2]} | (static_cast<std::size_t>(rest[at + 3] & 0x1F) << 8);
        bytes.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = rest.empty() ? 0 : rest[(at + i) % rest.size()];
        packetizer.add({stream, time, key, bytes});
        if (length > 0)
            sent.push_back({stream, static_cast<std::uint32_t>(time / 10000) + 3000, key, bytes});
    }
    packetizer.flush();
    check(packetizer.packetsWritten() == packets.size());

    std::vector<Sent> got;
    std::map<int, std::size_t> open;
    for (const auto& p : packets) {
        PacketView view;
        check(parseDataPacket(std::span<const std::uint8_t, kPacketSize>(p.data(), kPacketSize), view) ==
              PacketParse::Ok);
        check(view.payloadCount >= 1 && view.payloadCount <= kPacketizerMaxPayloads);
        for (std::size_t i = 0; i < view.payloadCount; ++i) {
            const PayloadView& pl = view.payloads[i];
            const std::vector<std::uint8_t> fragment(p.begin() + static_cast<std::ptrdiff_t>(pl.dataAt),
                                                  p.begin() + static_cast<std::ptrdiff_t>(pl.dataAt + pl.length));
            if (pl.offset == 0) {
                got.push_back({pl.stream, pl.presentationMs, pl.keyFrame, fragment});
                open[pl.stream] = got.size() - 1;
            } else {
                check(open.count(pl.stream) == 1);
                Sent& s = got[open[pl.stream]];
                check(pl.offset == s.bytes.size());
                s.bytes.insert(s.bytes.end(), fragment.begin(), fragment.end());
            }
            check(pl.objectSize >= pl.offset + pl.length);
        }
    }
    check(got.size() == sent.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        check(got[i].stream == sent[i].stream);
        check(got[i].presentation == sent[i].presentation);
        check(got[i].key == sent[i].key);
        check(got[i].bytes == sent[i].bytes);
    }
    return 0;
}
