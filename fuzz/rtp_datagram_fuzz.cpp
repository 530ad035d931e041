// The stream-server road's datagram path after the socket: the UDP
// receiver's checks, the packet ring, and the RTP receiver's loss
// accounting, payload cutting, header gathering and store writes.
//
// Input: records of [length: u16 little-endian][length bytes], one per
// datagram (a length above 2048 stands for a datagram the read refuses).
//
// Checked against a model written here: the outcome of each datagram's
// checks (nothing past a datagram's end is ever read: the sanitizers watch
// that), that the ring gives back exactly what it took, that the store holds
// the payloads in order with the gathered header block patched, and the
// loss figures' bounds and next expected number.

#include "stream/rtsp/packet_ring.h"
#include "stream/rtsp/rtp_datagram.h"
#include "stream/rtsp/rtp_receiver_stage.h"
#include "stream/rtsp/stream_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace stream::rtsp;

struct Model {
    int outcome = 0;
    std::size_t payloadOffset = 0;
};

Model model(std::span<const std::uint8_t> d)
{
    if (d.size() > 2048)
        return {-1, 0};
    if (d.size() < 12)
        return {-2, 0};
    if ((d[1] & 0x7F) != 101)
        return {-3, 0};
    if ((d[0] & 0x0F) != 0)
        return {-4, 0};
    if ((d[0] & 0x10) == 0)
        return {0, 12};
    if (d.size() < 16)
        return {-2, 0};
    const std::size_t words = static_cast<std::size_t>(d[14]) << 8 | d[15];
    if (16 + 4 * words > d.size())
        return {-2, 0};
    const bool end = words == 1 && (d[19] & 1) != 0;
    return {end ? 1 : 0, 16 + 4 * words};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PacketRing ring(4, 2048);
    // A small store keeps each run cheap; the reads below keep it from filling.
    StreamStore store(65536);
    check(store.Open());
    RtpReceiverStage stage(store);

    Bytes expectedStore;
    Bytes gathered;
    bool gathering = true;
    Bytes slot(8000);
    Bytes stored(store.size());
    std::size_t storedLength = 0;
    std::uint32_t lastTotal = 0;

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t declared = data[at] | (data[at + 1] << 8);
        const std::size_t length = std::min(declared, size - at - 2);
        const std::span<const std::uint8_t> datagram(data + at + 2, length);
        at += 2 + length;

        const Model m = model(datagram);
        if (length > 2048)
            continue;  // the read refuses it; nothing looks at its bytes
        check(checkDatagram(datagram) == m.outcome);
        if (m.outcome < 0)
            continue;
        check(datagramPayload(datagram).size() == length - m.payloadOffset);

        check(ring.Put(datagram));
        const std::size_t got = ring.Get(slot);
        check(got == length && std::equal(datagram.begin(), datagram.end(), slot.begin()));

        const std::uint16_t expectedBefore = stage.losses().expected();
        const std::uint16_t sequence = static_cast<std::uint16_t>(datagram[2] << 8 | datagram[3]);
        stage.process(std::span<const std::uint8_t>(slot.data(), got));

        const int behind = static_cast<std::int16_t>(static_cast<std::uint16_t>(expectedBefore - sequence));
        const bool late = behind > 0 && behind <= 10;
        check(stage.losses().expected() == (late ? expectedBefore : static_cast<std::uint16_t>(sequence + 1)));
        check(stage.losses().rate() >= 0 && stage.losses().rate() <= 99);
        check(stage.losses().total() >= lastTotal);
        check(static_cast<std::uint32_t>(stage.losses().rate()) <= stage.losses().total());
        lastTotal = stage.losses().total();

        const Bytes payload(datagram.begin() + static_cast<std::ptrdiff_t>(m.payloadOffset), datagram.end());
        if (payload.empty())
            continue;
        if (!gathering) {
            expectedStore.insert(expectedStore.end(), payload.begin(), payload.end());
        } else if (gathered.size() < kGatheredHeaderLength) {
            gathered.insert(gathered.end(), payload.begin(), payload.end());
        } else {
            std::fill(gathered.begin() + 86, gathered.begin() + 90, std::uint8_t{0xFF});
            std::fill(gathered.begin() + 90, gathered.begin() + 110, std::uint8_t{0});
            expectedStore.insert(expectedStore.end(), gathered.begin(), gathered.end());
            expectedStore.insert(expectedStore.end(), payload.begin(), payload.end());
            gathering = false;
        }
        // The session's side: read what came, so the store never fills.
        storedLength += store.Read(std::span<std::uint8_t>(stored.data() + storedLength, stored.size() - storedLength));
        if (storedLength > stored.size() / 2) {
            check(std::equal(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(storedLength),
                             expectedStore.begin()));
            expectedStore.erase(expectedStore.begin(), expectedStore.begin() + static_cast<std::ptrdiff_t>(storedLength));
            storedLength = 0;
        }
    }
    storedLength += store.Read(std::span<std::uint8_t>(stored.data() + storedLength, stored.size() - storedLength));
    check(gathering == stage.gathering());
    check(storedLength == expectedStore.size());
    check(std::equal(expectedStore.begin(), expectedStore.end(), stored.begin()));
    check(stage.bytesDropped() == 0);
    return 0;
}
