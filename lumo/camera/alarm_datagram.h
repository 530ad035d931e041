#pragma once
// The alarm datagram a camera pushes to a registered receiver, read from its
// bytes alone (no socket): u16 sender's sequence at 0 (not read), u16
// command code 0x0990 at 2, the camera's IPv4 address at 4..7 in dotted
// order, two bytes not read, i16 alarm type at 10 (1 alarm input 1, 10
// alarm input 2, 100 motion detection; passed on as sent).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumo {

inline constexpr std::uint16_t kAlarmDatagramCommand = 0x0990;
inline constexpr std::size_t kAlarmDatagramLength = 12;
// The most bytes taken of one datagram; a longer one is no alarm.
inline constexpr std::size_t kAlarmDatagramMax = 1024;

struct AlarmDatagram {
    std::array<std::uint8_t, 4> cameraAddress{};  // in dotted order
    std::int16_t alarmType = 0;

    // The address in host byte order (first number in the high byte).
    std::uint32_t cameraAddressValue() const;
    // "%d.%d.%d.%d"
    std::string cameraAddressText() const;
};

// An alarm when the datagram is 12 to 1024 bytes long and carries the alarm
// command code; anything else is not.
std::optional<AlarmDatagram> parseAlarmDatagram(std::span<const std::uint8_t> datagram);

}  // namespace lumo
