// The reply reading of the camera-side recording, clock, motion, alarm,
// serial-port and server commands on arbitrary datagrams: no read past the
// received bytes, no write past the caller's buffers, counts and texts
// bounded, and a reply too short for its data leaves the outputs alone.

#include "lumo/camera/reply_decoders_alarm.h"
#include "lumo/camera/reply_decoders_motion.h"
#include "lumo/camera/reply_decoders_ports.h"
#include "lumo/camera/reply_decoders_recording.h"
#include "lumo/camera/reply_decoders_servers.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const lumo::wire::Reply reply(std::span<const std::uint8_t>(data, size));

    // Recording and clock.
    std::uint16_t word = 7;
    lumo::LocalRecStatus status;
    lumo::RecordTime time;
    time.fields[6] = 0xBEEF;
    lumo::decodeGetLocalRecStatus(reply, word, status, time);
    check(status.fileName.size() <= 64);  // 32 bytes, two UTF-8 bytes each at most
    check(time.fields[6] == 0xBEEF);
    if (size < 54)
        check(word == 7 && status.fileName.empty());
    lumo::LocalRecInfo info;
    lumo::decodeGetLocalRecInfo(reply, info);
    lumo::CameraClock clock;
    lumo::decodeGetCurrentDatetime(reply, clock);
    check(clock.setting.first >= -128 && clock.setting.first <= 127);
    lumo::CfInformation cf;
    lumo::decodeGetCfInfo(reply, cf);

    // Motion.
    lumo::MotionDetectInfo motion;
    lumo::decodeGetMotionDetectInfo(reply, motion);
    lumo::AreaBitmap area{};
    lumo::decodeGetAreaInfo(reply, area);
    const lumo::AreaBitmap packed = lumo::packArea(lumo::unpackArea(area));
    check(packed[38] == 0 && packed[39] == 0 && (packed[37] & 0xF0) == 0);
    lumo::AreaDetail detail;
    lumo::decodeGetAreaDetailInfo(reply, detail);
    check(detail.y <= 255 && detail.percent <= 255 && detail.diffAverage <= 255);
    lumo::MotionAction action;
    lumo::decodeGetMotionDetectAction(reply, action);

    // Alarms: the list never reports more entries than the datagram and the
    // buffer hold, and never writes past the buffer (a guard entry follows).
    std::uint16_t count = 7;
    lumo::decodeAlarmGetCount(reply, count);
    lumo::AlarmInit init{};
    lumo::decodeAlarmGetInit(reply, init);
    for (std::size_t capacity : {0u, 1u, 2u, 5u}) {
        std::vector<lumo::AlarmEntry> entries(capacity + 1);
        entries[capacity].fill(0xA5);
        std::size_t copied = 99;
        const int result = lumo::decodeAlarmGetList(reply, std::span(entries).first(capacity), copied);
        if (result == 0) {
            check(copied <= capacity);
            check(size >= 8 && copied <= (size - 8) / 12);
        }
        for (std::uint8_t b : entries[capacity])
            check(b == 0xA5);
    }

    // Ports: the answer is copied only as far as the buffer holds.
    std::uint16_t deviceType = 0;
    lumo::PortRecord record;
    lumo::decodeGetPortConfig(reply, deviceType, record);
    check(record.speed % 100 == 0);
    std::uint16_t mode = 0;
    lumo::decodeGetPortMode(reply, mode);
    lumo::decodeSetPortConfig(reply);
    std::array<std::uint8_t, 17> answer{};
    answer[16] = 0x5A;
    std::uint16_t reported = 0;
    std::size_t copied = 99;
    const int pass = lumo::decodePassThrough(reply, std::span(answer).first(16), reported, copied);
    check(pass == -1 || (pass >= 0 && pass <= 255));
    if (pass >= 0)
        check(copied <= 16 && copied <= (size > 12 ? size - 12 : 0));
    check(answer[16] == 0x5A);

    // Servers: texts stay inside their 32-byte field.
    std::int16_t ftpWord = 7;
    lumo::FtpInit ftp;
    const int ftpResult = lumo::decodeFtpGetInit(reply, ftpWord, ftp);
    check(size >= 176 ? ftpResult >= 0 : ftpResult == -1 && ftpWord == 7);
    std::uint16_t value = 0;
    lumo::decodeWordAndU16At6(reply, value);
    lumo::decodeSetHttpPort(reply);
    std::string page = "keep";
    const int pageResult = lumo::decodeGetHttpDefaultPage(reply, page);
    if (size < 38)
        check(pageResult == -1 && page == "keep");
    else
        check(page.size() <= 64);
    return 0;
}
