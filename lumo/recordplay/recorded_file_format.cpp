/*
 * Turns a Header into the fixed 8390 bytes at the start of a recorded file and back, and builds
 * file names from a time. All numbers pass through putU16 and getU16, low byte first, so the
 * layout does not depend on the host's byte order. headerBytes fills in the zeroed block from
 * newHeaderBytes; a header that was never completed therefore parses with zero times, which
 * isFinished rejects.
 */
#include "lumo/recordplay/recorded_file_format.h"

#include <algorithm>
#include <cstdio>

namespace lumo::recfile {

namespace {

void putU16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v & 0xFF);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t getU16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

void putTime(std::uint8_t* at, const SystemTime& t)
{
    // Eight 16-bit fields take 16 bytes, so the first time fills 34 to 49 and the last 50 to 65.
    // getTime must list the fields in the same order, with the day of the week before the day.
    const std::uint16_t fields[8] = {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
    for (int i = 0; i < 8; ++i)
        putU16(at + 2 * i, fields[i]);
}

SystemTime getTime(const std::uint8_t* at)
{
    SystemTime t;
    std::uint16_t* fields[8] = {&t.year, &t.month, &t.dayOfWeek, &t.day, &t.hour, &t.minute, &t.second, &t.milliseconds};
    for (int i = 0; i < 8; ++i)
        *fields[i] = getU16(at + 2 * i);
    return t;
}

}  // namespace

std::array<std::uint8_t, kHeaderSize> newHeaderBytes()
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    std::copy(kSignature.begin(), kSignature.end(), bytes.begin());
    putU16(bytes.data() + kConstantOffset, kConstant);
    return bytes;
}

std::array<std::uint8_t, kHeaderSize> headerBytes(const Header& header)
{
    std::array<std::uint8_t, kHeaderSize> bytes = newHeaderBytes();
    bytes[kFlagOffset] = header.flag;
    putTime(bytes.data() + kFirstFrameTimeOffset, header.firstFrame);
    putTime(bytes.data() + kLastFrameTimeOffset, header.lastFrame);
    const std::size_t nameSlots = std::min(header.names.size(), kNameSlotCount);
    for (std::size_t i = 0; i < nameSlots; ++i) {
        const std::string& name = header.names[i];
        // Cutting at 259 bytes leaves the slot's last byte zero, the NUL that parseHeader looks
        // for.
        const std::size_t length = std::min(name.size(), kNameSlotSize - 1);
        std::copy_n(name.begin(), length, bytes.begin() + kNameSlotsOffset + i * kNameSlotSize);
    }
    const std::uint32_t count = header.frameCount;
    // The 32-bit count is stored as two halves, the low one first: 70000 becomes 4464 at 8386 and
    // 1 at 8388.
    putU16(bytes.data() + kFrameCountOffset, static_cast<std::uint16_t>(count & 0xFFFF));
    putU16(bytes.data() + kFrameCountOffset + 2, static_cast<std::uint16_t>(count >> 16));
    return bytes;
}

std::optional<Header> parseHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    // The NUL after the 30 characters must match too, so a longer text with the same beginning is
    // refused.
    if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin()) || bytes[kSignature.size()] != 0)
        return std::nullopt;
    Header header;
    header.flag = bytes[kFlagOffset];
    header.firstFrame = getTime(bytes.data() + kFirstFrameTimeOffset);
    header.lastFrame = getTime(bytes.data() + kLastFrameTimeOffset);
    for (std::size_t i = 0; i < kNameSlotCount; ++i) {
        const std::uint8_t* slot = bytes.data() + kNameSlotsOffset + i * kNameSlotSize;
        const std::uint8_t* end = std::find(slot, slot + kNameSlotSize, 0);
        if (end == slot && i > 0)
            break;  // unused slots are zero; slot 0 may hold the empty text
        header.names.emplace_back(slot, end);
    }
    header.frameCount = static_cast<std::uint32_t>(getU16(bytes.data() + kFrameCountOffset)) |
                        (static_cast<std::uint32_t>(getU16(bytes.data() + kFrameCountOffset + 2)) << 16);
    return header;
}

bool isFinished(const Header& header)
{
    const auto dated = [](const SystemTime& t) { return t.year != 0 && t.month != 0 && t.day != 0; };
    return dated(header.firstFrame) && dated(header.lastFrame);
}

std::filesystem::path recordingPath(const std::filesystem::path& folder, const SystemTime& t, Kind kind)
{
    char name[64];
    // The remainders keep each field to its width, so the name has 14 digits and sorts by time: 13
    // December 2002, 12:00:05 gives "20021213120005.rec".
    std::snprintf(name, sizeof name, "%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d.%s", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100, kind == Kind::Jpeg ? "rec" : "m4r");
    return folder / name;
}

}  // namespace lumo::recfile
