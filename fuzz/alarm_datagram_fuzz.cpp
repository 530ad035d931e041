// The alarm datagram reader fed arbitrary datagrams.
//
// Checked: an alarm only for 12..1024 bytes carrying the alarm command code;
// its address and type are the datagram's bytes 4..7 and 10..11; the
// address text is the dotted form of those bytes.

#include "lumo/camera/alarm_datagram.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the datagram's bytes, so a read past them is seen.
    const std::vector<std::uint8_t> datagram(data, data + size);
    const auto alarm = lumo::parseAlarmDatagram(datagram);
    const bool isAlarm = size >= 12 && size <= 1024 && datagram[2] == 0x90 && datagram[3] == 0x09;
    check(alarm.has_value() == isAlarm);
    if (!alarm)
        return 0;
    for (std::size_t i = 0; i < 4; ++i)
        check(alarm->cameraAddress[i] == datagram[4 + i]);
    check(alarm->alarmType == static_cast<std::int16_t>(datagram[10] | (datagram[11] << 8)));
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", datagram[4], datagram[5], datagram[6], datagram[7]);
    check(alarm->cameraAddressText() == text);
    return 0;
}
