/*
 * Reads the alarm count, initialisation block and receiver list; the first two have a fixed length
 * and use decodeWordWithData, while the list bounds its own varying length.
 */
#include "lumo/camera/reply_decoders_alarm.h"

#include <algorithm>

namespace lumo {

int decodeAlarmGetCount(wire::Reply reply, std::uint16_t& count)
{
    return decodeWordWithData(reply, 8, [&](wire::Reply r) { count = *r.u16(6); }, true);
}

int decodeAlarmGetInit(wire::Reply reply, AlarmInit& init)
{
    // The 42 bytes are 6 before the data plus nine values of 4.
    return decodeWordWithData(
        reply, 42,
        [&](wire::Reply r) {
            for (std::size_t i = 0; i < init.size(); ++i)
                init[i] = *r.u32(6 + 4 * i);
        },
        true);
}

int decodeAlarmGetList(wire::Reply reply, std::span<AlarmEntry> entries, std::size_t& copied)
{
    const auto word = reply.u16(4);
    if (!word)
        return -1;
    if (*word != 0)
        return *word;
    const auto count = reply.u16(6);
    if (!count)
        return -1;
    constexpr std::size_t kFirstEntry = 8;
    // The count at 6 was read, so the size is at least 8 and the subtraction cannot wrap. A
    // 30-byte reply holds 22 / 12 = 1 whole entry.
    const std::size_t present = (reply.size() - kFirstEntry) / sizeof(AlarmEntry);
    const std::size_t n = std::min({std::size_t{*count}, present, entries.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const auto bytes = *reply.span(kFirstEntry + i * sizeof(AlarmEntry), sizeof(AlarmEntry));
        std::copy(bytes.begin(), bytes.end(), entries[i].begin());
    }
    copied = n;
    return 0;
}

}  // namespace lumo
