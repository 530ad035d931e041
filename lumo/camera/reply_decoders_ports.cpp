/*
 * Reads the replies of the port commands, two through decodeWordWithData and two straight from
 * fixed offsets.
 */
#include "lumo/camera/reply_decoders_ports.h"

#include <algorithm>

namespace lumo {

int decodeSetPortConfig(wire::Reply reply)
{
    const auto result = reply.i16(8);
    return result ? static_cast<int>(*result) : -1;
}

int decodeGetPortConfig(wire::Reply reply, std::uint16_t& deviceType, PortRecord& record)
{
    return decodeWordWithData(reply, 24, [&](wire::Reply r) {
        deviceType = *r.u16(10);
        // Widened before the multiplication: 96 on the wire gives 9600, and 65535 still fits as
        // 6553500.
        record.speed = static_cast<std::uint32_t>(*r.u16(12)) * 100u;
        for (std::size_t i = 0; i < record.settings.size(); ++i)
            record.settings[i] = *r.u16(14 + 2 * i);
    });
}

int decodeGetPortMode(wire::Reply reply, std::uint16_t& mode)
{
    return decodeWordWithData(reply, 10, [&](wire::Reply r) { mode = *r.u16(8); });
}

int decodePassThrough(wire::Reply reply, std::span<std::uint8_t> answer, std::uint16_t& reportedSize,
                      std::size_t& copied)
{
    // A reply without this byte returns -1 and leaves all three outputs untouched.
    const auto result = reply.span(5, 1);
    if (!result)
        return -1;
    constexpr std::size_t kAnswerOffset = 12;
    const auto size = reply.u16(7);
    reportedSize = size ? *size : 0;
    copied = 0;
    // subspan needs an offset within the reply, so a shorter one just copies nothing. The reported
    // size is not compared with the bytes copied.
    if (reply.size() > kAnswerOffset) {
        const auto bytes = reply.bytes().subspan(kAnswerOffset);
        copied = std::min(bytes.size(), answer.size());
        std::copy_n(bytes.begin(), copied, answer.begin());
    }
    return (*result)[0];
}

}  // namespace lumo
