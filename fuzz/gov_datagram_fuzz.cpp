// The camera road's datagram and GOV checks on arbitrary datagrams: no read
// past the bytes, a start is taken only with both headers whole, accepted
// GOVs carry one of the known formats, and the planes cover everything
// after the configuration header, in order, each after the first beginning
// with a plane start code.

#include "stream/camera/gov_datagram.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace stream::camera;
    const std::span<const std::uint8_t> datagram(data, size);
    const DatagramKind kind = classifyDatagram(datagram);
    if (kind == DatagramKind::GovStart)
        check(size >= kMinGovStartDatagram && data[0] == 0x80 && data[1] == 0xE2);
    if (kind == DatagramKind::Dropped)
        check(size < kRtpHeaderLength || (data[0] == 0x80 && data[1] == 0xE2 && size < kMinGovStartDatagram));
    if (size < kRtpHeaderLength)
        return 0;

    const std::span<const std::uint8_t> gov = datagram.subspan(kRtpHeaderLength);
    const GovCheck rate = checkGovRate(gov);
    const GovCheck sizeCheck = checkGovSize(gov);
    const GovFormat format = govFormat(gov);
    if (rate != GovCheck::Accepted)
        check(sizeCheck == rate);
    if (sizeCheck == GovCheck::Accepted) {
        check(format.rate == kRateByte30 || format.rate == kRateByte15 || format.rate == kRateByte7);
        const PictureSize picture = pictureSizeOf(format.width);
        check((picture.width == 320 && format.height == 30) || (picture.width == 160 && format.height == 15));
    }

    static constexpr std::uint8_t kVopStart[] = {0x00, 0x00, 0x01, 0xB6};
    const auto vops = splitVops(gov);
    const std::uint8_t* expected = gov.size() > kGovHeaderLength ? gov.data() + kGovHeaderLength : nullptr;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < vops.size(); ++i) {
        check(!vops[i].empty() && vops[i].data() == expected);
        if (i > 0)
            check(vops[i].size() >= 4 && std::memcmp(vops[i].data(), kVopStart, 4) == 0);
        expected += vops[i].size();
        covered += vops[i].size();
    }
    check(covered == (gov.size() > kGovHeaderLength ? gov.size() - kGovHeaderLength : 0));
    return 0;
}
