/*
 * Sorts datagrams by their first two bytes and their length, and checks and cuts up an assembled
 * GOV by fixed offsets. checkGovSize builds on checkGovRate, so a size is judged only behind valid
 * start codes and a known rate. The planes returned are views into the caller's bytes and last
 * only as long as those do.
 */
#include "stream/camera/gov_datagram.h"

#include <algorithm>
#include <array>

namespace stream::camera {

namespace {

bool hasStartPrefix(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // The length test comes first, so short input yields false without a read past the end.
    return bytes.size() >= at + 3 && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
}

}  // namespace

DatagramKind classifyDatagram(std::span<const std::uint8_t> datagram)
{
    // A start marker with too little behind it is not taken as continuation: with 37 bytes it is
    // Dropped, with 38 a GovStart.
    if (datagram.size() >= 2 && datagram[0] == 0x80 && datagram[1] == 0xE2)
        return datagram.size() >= kMinGovStartDatagram ? DatagramKind::GovStart : DatagramKind::Dropped;
    return datagram.size() >= kRtpHeaderLength ? DatagramKind::Continuation : DatagramKind::Dropped;
}

GovFormat govFormat(std::span<const std::uint8_t> gov)
{
    if (gov.size() < kGovHeaderLength)
        return {};
    return {gov[13], gov[14], gov[16]};
}

GovCheck checkGovRate(std::span<const std::uint8_t> gov)
{
    if (gov.size() < kGovHeaderLength || !hasStartPrefix(gov, 0) || !hasStartPrefix(gov, 4))
        return GovCheck::BadStartCodes;
    const std::uint8_t rate = gov[13];
    if (rate != kRateByte30 && rate != kRateByte15 && rate != kRateByte7)
        return GovCheck::BadRate;
    return GovCheck::Accepted;
}

GovCheck checkGovSize(std::span<const std::uint8_t> gov)
{
    const GovCheck rate = checkGovRate(gov);
    if (rate != GovCheck::Accepted)
        return rate;
    const bool qvga = gov[14] == 10 && gov[16] == 30;
    const bool qqvga = gov[14] == 5 && gov[16] == 15;
    return qvga || qqvga ? GovCheck::Accepted : GovCheck::BadSize;
}

PictureSize pictureSizeOf(std::uint8_t widthByte)
{
    if (widthByte == 10)
        return {320, 240};
    if (widthByte == 5)
        return {160, 120};
    return {};
}

int graphModeOf(const GovFormat& format)
{
    // Holds the mode at the fastest rate; slower rates add 1 or 2, so bytes 5 and 15 with
    // kRateByte15 give 4 + 1 = 5.
    int first = 0;
    if (format.width == 10 && format.height == 30)
        first = 1;
    else if (format.width == 5 && format.height == 15)
        first = 4;
    else
        return 0;
    switch (format.rate) {
    case kRateByte30:
        return first;
    case kRateByte15:
        return first + 1;
    case kRateByte7:
        return first + 2;
    default:
        return 0;
    }
}

std::vector<std::span<const std::uint8_t>> splitVops(std::span<const std::uint8_t> gov)
{
    std::vector<std::span<const std::uint8_t>> cuts;
    if (gov.size() <= kGovHeaderLength)
        return cuts;
    const std::span<const std::uint8_t> planes = gov.subspan(kGovHeaderLength);
    static constexpr std::array<std::uint8_t, 4> kVopStart{0x00, 0x00, 0x01, 0xB6};
    std::size_t begin = 0;
    while (begin < planes.size()) {
        // Searching from one byte on skips the start code at begin itself, so each cut holds at
        // least one byte and the loop ends. Starts at 0 and 40 in 100 bytes give cuts 0-39 and
        // 40-99.
        const auto from = planes.begin() + static_cast<std::ptrdiff_t>(begin) + 1;
        const auto next = std::search(from, planes.end(), kVopStart.begin(), kVopStart.end());
        const auto end = static_cast<std::size_t>(next - planes.begin());
        cuts.push_back(planes.subspan(begin, end - begin));
        begin = end;
    }
    return cuts;
}

}  // namespace stream::camera
