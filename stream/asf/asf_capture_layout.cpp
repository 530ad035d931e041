/*
 * Builds the bytes around the packets by appending objects to a vector and patching sizes and
 * counts once they are known. The header always fills exactly the room asked for, or more if the
 * kept objects need it, with a padding object taking up the slack. That lets a live header and a
 * finished one of the same room replace each other without moving the packets. The index is a
 * separate block sized up front.
 */
#include "stream/asf/asf_capture_layout.h"

#include <algorithm>
#include <cstring>

namespace stream::asf {

namespace {

constexpr std::uint64_t kHundredNsPerMs = 10000;
constexpr std::uint64_t kUnbounded = 0xFFFFFFFFu;

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void appendLe(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Counts the same objects that buildCaptureHeader appends between preamble and padding; the two
// must change together, or the padding size goes wrong.
std::size_t keptObjectsSize(const AsfHeaderInfo& info)
{
    std::size_t size = kFilePropertiesSize + (info.hasHeaderExtension ? kHeaderExtensionFixedSize : 0) +
                       info.codecList.size();
    for (const auto& s : info.streamObjects)
        size += s.size();
    return size;
}

}  // namespace

std::size_t captureHeaderRoom(const AsfHeaderInfo& info)
{
    // The lone object header here is the smallest padding object, 24 bytes with no content.
    const std::size_t needed = kHeaderPreambleSize + keptObjectsSize(info) + kObjectHeaderSize + kDataObjectHeaderSize;
    return std::max(kCaptureHeaderRoom, needed);
}

std::vector<std::uint8_t> buildCaptureHeader(const AsfHeaderInfo& info, HeaderForm form, std::size_t room,
                                             std::uint64_t packets, std::uint64_t durationMs,
                                             std::uint64_t fileSize)
{
    // Raising a room that is too small keeps the padding subtraction further down from wrapping
    // below zero.
    room = std::max(room, captureHeaderRoom(info));
    const std::size_t headerObjectSize = room - kDataObjectHeaderSize;
    std::vector<std::uint8_t> out;
    out.reserve(room);
    append(out, info.preamble);
    // The header object ends where the data object begins, so a room of 2048 is stored as 1998.
    writeLe(out.data() + 16, headerObjectSize, 8);

    std::uint32_t objects = 0;
    std::array<std::uint8_t, kFilePropertiesSize> file = info.fileProperties;
    const bool live = form == HeaderForm::Live;
    // Readers trust the play duration only when the file size agrees with
    // the file, so the finished form gives the real one.
    if (!live)
        writeLe(file.data() + kFileSizeAt, fileSize, 8);
    writeLe(file.data() + kFilePacketCountAt, live ? kUnbounded : packets, 8);
    // Durations are stored in units of 100 ns: 1500 ms becomes 15,000,000.
    writeLe(file.data() + kFilePlayDurationAt, live ? 0 : durationMs * kHundredNsPerMs, 8);
    writeLe(file.data() + kFileSendDurationAt, live ? 0 : durationMs * kHundredNsPerMs, 8);
    // Bit 0 marks a broadcast, bit 1 a seekable file.
    writeLe(file.data() + kFileFlagsAt, live ? 1 : 2, 4);
    append(out, file);
    ++objects;
    if (info.hasHeaderExtension) {
        std::array<std::uint8_t, kHeaderExtensionFixedSize> extension = info.headerExtension;
        // The extension's data is dropped, so its object size shrinks to the fixed 46 bytes and
        // its data size, at offset 42, to 0.
        writeLe(extension.data() + 16, kHeaderExtensionFixedSize, 8);
        writeLe(extension.data() + 42, 0, 4);
        append(out, extension);
        ++objects;
    }
    for (const auto& s : info.streamObjects) {
        if (s.empty())
            continue;
        append(out, s);
        ++objects;
    }
    if (!info.codecList.empty()) {
        append(out, info.codecList);
        ++objects;
    }
    // The padding takes what is left, its own 24-byte header included: with 500 bytes written of
    // 1998, its size is 1498.
    const std::size_t paddingSize = headerObjectSize - out.size();
    append(out, kPaddingId);
    appendLe(out, paddingSize, 8);
    out.resize(headerObjectSize, 0);
    ++objects;
    // Empty slots and absent objects are not counted, so the total is known only here.
    writeLe(out.data() + 24, objects, 4);

    // The data object's GUID and file id as received; its size and count as written.
    append(out, std::span<const std::uint8_t>(info.dataHeader.data(), 40));
    // The size field counts the 50 header bytes too: ten packets give 50 + 14000 = 14050.
    writeLe(out.data() + headerObjectSize + 16, live ? kDataObjectHeaderSize : kDataObjectHeaderSize + packets * kPacketSize, 8);
    appendLe(out, live ? kUnbounded : packets, 8);
    appendLe(out, info.dataReserved, 2);
    return out;
}

std::vector<std::uint8_t> buildSimpleIndex(std::span<const IndexEntry> entries, std::uint32_t maxPacketCount)
{
    // Each entry takes six bytes, a four-byte packet number and a two-byte count, so three entries
    // make 74 bytes.
    std::vector<std::uint8_t> out(kSimpleIndexFixedSize + 6 * entries.size(), 0);
    std::uint8_t* p = out.data();
    std::memcpy(p, kSimpleIndexId.data(), kSimpleIndexId.size());
    writeLe(p + 16, out.size(), 8);
    // Bytes 24-39: a file id of zeros.
    writeLe(p + 40, std::uint64_t{kIndexIntervalMs} * kHundredNsPerMs, 8);
    writeLe(p + 48, maxPacketCount, 4);
    writeLe(p + 52, entries.size(), 4);
    p += kSimpleIndexFixedSize;
    for (const IndexEntry& e : entries) {
        writeLe(p, e.packet, 4);
        writeLe(p + 4, e.packetCount, 2);
        p += 6;
    }
    return out;
}

}  // namespace stream::asf
