/*
 * Recognises a camera's alarm by its length and command code, then copies out the address and
 * alarm type. The address can be had as a number or as text.
 */
#include "lumo/camera/alarm_datagram.h"

#include "lumo/camera/wire.h"

#include <cstdio>

namespace lumo {

std::uint32_t AlarmDatagram::cameraAddressValue() const
{
    return (static_cast<std::uint32_t>(cameraAddress[0]) << 24) | (static_cast<std::uint32_t>(cameraAddress[1]) << 16) |
           (static_cast<std::uint32_t>(cameraAddress[2]) << 8) | cameraAddress[3];
}

std::string AlarmDatagram::cameraAddressText() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", cameraAddress[0], cameraAddress[1], cameraAddress[2],
                  cameraAddress[3]);
    return text;
}

std::optional<AlarmDatagram> parseAlarmDatagram(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < kAlarmDatagramLength || datagram.size() > kAlarmDatagramMax)
        return std::nullopt;
    const wire::Reply bytes(datagram);
    if (bytes.u16(2) != kAlarmDatagramCommand)
        return std::nullopt;
    AlarmDatagram alarm;
    for (std::size_t i = 0; i < alarm.cameraAddress.size(); ++i)
        alarm.cameraAddress[i] = datagram[4 + i];
    // The length test above guarantees bytes 10 and 11, so the value is present.
    alarm.alarmType = *bytes.i16(10);
    return alarm;
}

}  // namespace lumo
