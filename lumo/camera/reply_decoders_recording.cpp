/*
 * Reads the replies of the recording and clock commands into records and translates frame rates to
 * and from their wire codes. The decoders pass decodeWordWithData the end of their last field as
 * the length, which their unchecked reads depend on; a new field further out must raise it.
 */
#include "lumo/camera/reply_decoders_recording.h"

#include <algorithm>

namespace lumo {

namespace {

struct RateCode {
    std::uint16_t fps, code;
};
// No single formula gives these codes, so both directions search the table: 6 fps is code 5, but 5
// fps is code 6 and 4 fps is code 8.
constexpr RateCode kRateCodes[] = {{30, 0}, {15, 1}, {10, 2}, {8, 3}, {7, 4}, {6, 5},
                                   {5, 6},  {4, 8},  {3, 9},  {2, 14}, {1, 29}};

template <std::size_t N>
void copyField(wire::Reply r, std::size_t offset, std::array<std::uint8_t, N>& out)
{
    const auto bytes = *r.span(offset, N);
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

}  // namespace

std::optional<std::uint16_t> recordRateCode(std::uint16_t framesPerSecond)
{
    for (const RateCode& r : kRateCodes)
        if (r.fps == framesPerSecond)
            return r.code;
    return std::nullopt;
}

std::uint16_t recordFramesPerSecond(std::uint16_t code)
{
    for (const RateCode& r : kRateCodes)
        if (r.code == code)
            return r.fps;
    return 0;
}

int decodeGetLocalRecStatus(wire::Reply reply, std::uint16_t& word, LocalRecStatus& status, RecordTime& time)
{
    return decodeWordWithData(reply, 54, [&](wire::Reply r) {
        word = *r.u16(4);
        status.at6 = *r.u16(6);
        status.fileName = fieldText(*r.span(8, 32));
        for (std::size_t i = 0; i < 6; ++i)
            time.fields[i] = *r.u16(40 + 2 * i);
        // The seventh wire value, at 52, goes to field 7, not to field 6.
        time.fields[7] = *r.u16(52);
    });
}

int decodeGetLocalRecInfo(wire::Reply reply, LocalRecInfo& info)
{
    return decodeWordWithData(reply, 212, [&](wire::Reply r) {
        info.trigger = *r.u32(8);
        info.alarmRec = *r.u32(12);
        copyField(r, 16, info.timerRec);
        for (std::size_t i = 0; i < 4; ++i)
            info.changeFps[i] = *r.u16(196 + 2 * i);
        // Only entries 1 and 3 hold rate codes: code 14 becomes 2 fps, and a code outside the
        // table becomes 0.
        info.changeFps[1] = recordFramesPerSecond(info.changeFps[1]);
        info.changeFps[3] = recordFramesPerSecond(info.changeFps[3]);
        info.cfFull = *r.u32(204);
        info.timeLapse = *r.u32(208);
    });
}

int decodeGetCurrentDatetime(wire::Reply reply, CameraClock& clock)
{
    return decodeWordWithData(reply, 32, [&](wire::Reply r) {
        const auto rec = *r.span(8, 24);
        clock.ntp = rec[0];
        // The cast restores the sign, so a byte of 0xFF is stored as -1.
        clock.setting.first = static_cast<std::int8_t>(rec[1]);
        std::copy(rec.begin() + 2, rec.begin() + 8, clock.setting.rest.begin());
        // These offsets count from the start of the reply, not of rec: 16, 20, 24 and 28.
        for (std::size_t i = 0; i < 4; ++i)
            clock.dateTime[i] = *r.u32(16 + 4 * i);
    });
}

int decodeGetCfInfo(wire::Reply reply, CfInformation& info)
{
    // The two blocks adjoin: 8 + 292 is 300, and 300 + 292 is 592.
    return decodeWordWithData(reply, 592, [&](wire::Reply r) {
        info.count = *r.u16(6);
        copyField(r, 8, info.cf1);
        copyField(r, 300, info.cf2);
    });
}

}  // namespace lumo
