/*
 * Formats a clock time for the caption and obtains one either from the computer's clock or from a
 * JPEG's bytes. For a JPEG, the segment headers are walked to the first comment, the key text is
 * searched in its payload, and the fixed-width digits after it are split into fields. A step that
 * finds something missing or malformed ends the whole search with nullopt.
 */
#include "app/liveview/snapshot_time.h"

#include <QTime>

#include <algorithm>
#include <string_view>

namespace app::liveview {

namespace {

QString twoDigits(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kComment = 0xFE;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::string_view kTimeStampKey = "timestamp = ";
constexpr std::size_t kTimeStampDigits = 17;

// The payload of the first comment segment before the scan, or nothing.
std::optional<std::span<const std::uint8_t>> commentPayload(std::span<const std::uint8_t> file)
{
    if (file.size() < 2 || file[0] != kMarker || file[1] != kStartOfImage)
        return std::nullopt;
    std::size_t at = 2;
    // Four bytes must remain: the marker pair and the two length bytes read below.
    while (at + 4 <= file.size()) {
        if (file[at] != kMarker)
            return std::nullopt;
        const std::uint8_t marker = file[at + 1];
        // Moving on by one byte lets the second 0xFF serve as the start of the next marker pair.
        if (marker == kMarker) {  // fill byte
            ++at;
            continue;
        }
        if (marker == kStartOfScan)
            return std::nullopt;
        // The big-endian length counts its own two bytes but not the marker, so a value below 2 is
        // malformed. A segment at 2 with length 16 has 14 payload bytes from 6, and the next
        // marker is at 20.
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (length < 2 || at + 2 + length > file.size())
            return std::nullopt;
        if (marker == kComment)
            return file.subspan(at + 4, length - 2);
        at += 2 + length;
    }
    return std::nullopt;
}

bool readNumber(std::span<const std::uint8_t> digits, std::uint16_t& out)
{
    unsigned value = 0;
    for (const std::uint8_t c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // The callers pass at most four digits, so the value is 9999 at most and fits.
    out = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

QString snapshotTimeText(const ClockTime& time)
{
    // Cutting comes before padding: 5 becomes "5" and then "05", and 45 stays "45".
    const QString cc = QString::number(time.milliseconds).left(2).rightJustified(2, QLatin1Char('0'));
    return twoDigits(time.hour) + QLatin1Char(':') + twoDigits(time.minute) + QLatin1Char(':')
        + twoDigits(time.second) + QLatin1Char(':') + cc;
}

ClockTime localClockNow()
{
    const QTime now = QTime::currentTime();
    return {static_cast<std::uint16_t>(now.hour()), static_cast<std::uint16_t>(now.minute()),
            static_cast<std::uint16_t>(now.second()), static_cast<std::uint16_t>(now.msec())};
}

std::optional<ClockTime> jpegCommentTime(std::span<const std::uint8_t> file)
{
    const std::optional<std::span<const std::uint8_t>> comment = commentPayload(file);
    if (!comment)
        return std::nullopt;
    const auto key = std::search(comment->begin(), comment->end(), kTimeStampKey.begin(), kTimeStampKey.end());
    if (key == comment->end())
        return std::nullopt;
    const auto offset = static_cast<std::size_t>(key - comment->begin()) + kTimeStampKey.size();
    // The match ends inside the payload, so the subtraction cannot wrap below zero.
    if (comment->size() - offset < kTimeStampDigits)
        return std::nullopt;
    // YYYYMMDD hh mm ss mmm: the caption uses the clock fields.
    const std::span<const std::uint8_t> digits = comment->subspan(offset, kTimeStampDigits);
    // Receives the year and then month and day, only to check that they are digits; the value is
    // not used.
    std::uint16_t date = 0;
    ClockTime time;
    if (!readNumber(digits.subspan(0, 4), date) || !readNumber(digits.subspan(4, 4), date)
        || !readNumber(digits.subspan(8, 2), time.hour) || !readNumber(digits.subspan(10, 2), time.minute)
        || !readNumber(digits.subspan(12, 2), time.second) || !readNumber(digits.subspan(14, 3), time.milliseconds))
        return std::nullopt;
    // Three digits cannot exceed 999, so the milliseconds need no test.
    if (time.hour > 23 || time.minute > 59 || time.second > 59)
        return std::nullopt;
    return time;
}

}  // namespace app::liveview
