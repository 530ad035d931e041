#pragma once
// The time in a snapshot window's caption: hour, minute, second and the
// first two digits of the milliseconds, joined by ":" (14:05:09:12), and
// the time stamp a JPEG still carries in its comment segment.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace app::liveview {

struct ClockTime {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// "hh:mm:ss:cc": each field two digits; cc the first two characters of the
// milliseconds written without leading zeros (123 -> 12, 45 -> 45, 5 -> 05).
QString snapshotTimeText(const ClockTime& time);

// The computer's local time now.
ClockTime localClockNow();

// The time stamp "timestamp = YYYYMMDDhhmmssmmm" of the file's comment
// segment (the first COM segment before the picture data); nullopt when the
// file has none, the segment is cut short or the digits are no time.
std::optional<ClockTime> jpegCommentTime(std::span<const std::uint8_t> file);

}  // namespace app::liveview
