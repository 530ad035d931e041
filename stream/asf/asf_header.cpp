/*
 * Checks and takes apart the ASF header object and the data object's header that follows it.
 * headerObjectSize needs only the preamble, so a caller can learn how many bytes to gather before
 * handing exactly that many to parseHeaderObject. That walks the child objects, keeps the raw
 * bytes of those a capture writes again, and then picks one video and one audio stream.
 * parseDataObjectHeader must come after it, because parseHeaderObject resets the info that both
 * fill.
 */
#include "stream/asf/asf_header.h"

#include <algorithm>

namespace stream::asf {

namespace {

// 4 + 4 + 1 + 2 bytes; the format data size is therefore read at offset 9.
constexpr std::size_t kVideoFormatPrefix = 11;  // encoded width, height, reserved byte, format data size
constexpr std::size_t kBitmapInfoSize = 40;
// Includes the two-byte count of extra bytes at offset 16.
constexpr std::size_t kWaveFormatSize = 18;

// The video stream's format: the bitmap-info header (whose first word is
// its own size, codec data included) must lie within the format data, and
// the format data within the type-dependent data.
bool videoFormatFits(const std::vector<std::uint8_t>& t)
{
    // At least 51 bytes, which also covers the width and height that parseHeaderObject reads
    // later.
    if (t.size() < kVideoFormatPrefix + kBitmapInfoSize)
        return false;
    const std::size_t formatSize = readU16(t.data() + 9);
    if (formatSize < kBitmapInfoSize || formatSize > t.size() - kVideoFormatPrefix)
        return false;
    // With 60 bytes of type data, the format size may be 40 to 49, and the bitmap size 40 up to
    // that format size.
    const std::size_t bitmapSize = readU32(t.data() + kVideoFormatPrefix);
    return bitmapSize >= kBitmapInfoSize && bitmapSize <= formatSize;
}

// The audio stream's wave format with its extra bytes.
bool audioFormatFits(const std::vector<std::uint8_t>& t)
{
    // The first test guards the read at offset 16. Ten extra bytes, for example, need 28 in all.
    return t.size() >= kWaveFormatSize && kWaveFormatSize + readU16(t.data() + 16) <= t.size();
}

// False means a damaged object and makes the caller refuse the whole header. A stream that is
// merely left out returns true.
bool keepStream(std::span<const std::uint8_t> object, AsfHeaderInfo& info)
{
    if (object.size() < kStreamPropertiesFixedSize)
        return false;
    const std::uint8_t* p = object.data();
    // Held in 64 bits so that the sum cannot wrap: in 32 bits, 0xFFFFFFFF + 2 would be 1 and pass
    // the check.
    const std::uint64_t typeLength = readU32(p + 64);
    const std::uint64_t correctionLength = readU32(p + 68);
    if (typeLength + correctionLength > object.size() - kStreamPropertiesFixedSize)
        return false;
    // The low seven bits are the stream number, the top bit marks encryption.
    const std::uint16_t flags = readU16(p + 72);
    const int number = flags & 0x7F;
    if (number >= kStreamSlots)
        return true;  // not kept; its packets are skipped
    AsfStreamInfo stream;
    // The stream type's GUID comes right after the 24-byte object header.
    if (isGuid(object.subspan(24), kVideoMediaId))
        stream.type = StreamType::Video;
    else if (isGuid(object.subspan(24), kAudioMediaId))
        stream.type = StreamType::Audio;
    stream.timeOffset = readU64(p + 56);
    stream.encrypted = (flags & 0x8000) != 0;
    const std::uint8_t* typeData = p + kStreamPropertiesFixedSize;
    stream.typeData.assign(typeData, typeData + typeLength);
    stream.errorCorrection.assign(typeData + typeLength, typeData + typeLength + correctionLength);
    // A stream whose format cannot be used (no type-dependent data, a wave
    // format cut short) is left out like an unknown one: the header and
    // its other stream still serve.
    if (stream.type == StreamType::Video && !videoFormatFits(stream.typeData))
        return true;
    if (stream.type == StreamType::Audio && !audioFormatFits(stream.typeData))
        return true;
    const auto slot = static_cast<std::size_t>(number);
    // Raw object and parsed form are stored together, and only after every check, so a slot's two
    // halves match. A later object with the same number replaces both.
    info.streamObjects[slot].assign(object.begin(), object.end());
    info.streams[slot] = std::move(stream);
    return true;
}

// The codec list's entries (type, name, description, information) must
// all lie within the object.
bool codecListFits(std::span<const std::uint8_t> object)
{
    if (object.size() < kCodecListFixedSize)
        return false;
    // The count needs no limit of its own: an entry takes at least eight bytes, so one that is too
    // large fails when the bytes run out.
    const std::uint32_t count = readU32(object.data() + 40);
    std::size_t at = kCodecListFixedSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (object.size() - at < 4)
            return false;
        at += 2;  // type
        for (int field = 0; field < 3; ++field) {
            if (object.size() - at < 2)
                return false;
            // Name and description lengths count two-byte characters, the information length
            // counts bytes: a length of 5 covers 10, 10 and 5 bytes.
            const std::size_t length = readU16(object.data() + at) * (field < 2 ? 2u : 1u);
            at += 2;
            if (object.size() - at < length)
                return false;
            at += length;
        }
    }
    return true;
}

}  // namespace

std::optional<std::uint64_t> headerObjectSize(std::span<const std::uint8_t> preamble)
{
    if (preamble.size() < kHeaderPreambleSize || !isGuid(preamble, kHeaderObjectId))
        return std::nullopt;
    // This size includes the preamble itself, hence the lower limit.
    const std::uint64_t size = readU64(preamble.data() + 16);
    if (size < kHeaderPreambleSize || size > kMaxHeaderObjectSize)
        return std::nullopt;
    return size;
}

bool parseHeaderObject(std::span<const std::uint8_t> header, AsfHeaderInfo& info)
{
    // The span must hold the header object exactly, with no packet data behind it.
    const auto size = headerObjectSize(header);
    if (!size || *size != header.size())
        return false;
    // A header of the wrong size leaves info as it was; a failure after this point leaves it
    // partly filled.
    info = AsfHeaderInfo{};
    std::copy_n(header.begin(), kHeaderPreambleSize, info.preamble.begin());
    const std::uint32_t count = readU32(header.data() + 24);
    std::size_t at = kHeaderPreambleSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (header.size() - at < kObjectHeaderSize)
            return false;
        // The lower limit guarantees that the walk moves on. The upper one compares with the bytes
        // left instead of adding to the position, so a huge 64-bit size cannot wrap.
        const std::uint64_t objectSize = readU64(header.data() + at + 16);
        if (objectSize < kObjectHeaderSize || objectSize > header.size() - at)
            return false;
        const auto object = header.subspan(at, static_cast<std::size_t>(objectSize));
        if (isGuid(object, kFilePropertiesId)) {
            if (objectSize < kFilePropertiesSize)
                return false;
            // Bytes past the fixed 104 are not kept. If the object occurs twice, the later one
            // wins.
            std::copy_n(object.begin(), kFilePropertiesSize, info.fileProperties.begin());
            info.hasFileProperties = true;
        } else if (isGuid(object, kStreamPropertiesId)) {
            if (!keepStream(object, info))
                return false;
        } else if (isGuid(object, kHeaderExtensionId)) {
            if (objectSize < kHeaderExtensionFixedSize)
                return false;
            // An extension object of 60 bytes may declare at most 14 bytes of data.
            const std::uint32_t dataSize = readU32(object.data() + 42);
            if (dataSize > objectSize - kHeaderExtensionFixedSize)
                return false;
            std::copy_n(object.begin(), kHeaderExtensionFixedSize, info.headerExtension.begin());
            info.headerExtensionDataSize = dataSize;
            info.hasHeaderExtension = true;
        } else if (isGuid(object, kCodecListId)) {
            if (!codecListFits(object))
                return false;
            info.codecList.assign(object.begin(), object.end());
        } else if (isGuid(object, kPaddingId)) {
            info.padding.assign(object.begin(), object.end());
        }
        // Objects of an unknown kind match no branch and are stepped over by their size.
        at += static_cast<std::size_t>(objectSize);
    }
    // buildCaptureHeader patches its fields into this object, so a header without it is refused.
    if (!info.hasFileProperties)
        return false;
    // Runs after the walk, so the order of objects does not matter: the lowest stream number wins.
    // With video in streams 2 and 5, stream 2 is taken.
    for (int n = 0; n < kStreamSlots; ++n) {
        if (!info.hasStream(n))
            continue;
        const AsfStreamInfo& s = info.streams[static_cast<std::size_t>(n)];
        if (s.type == StreamType::Video && info.videoStream == kNoStream) {
            info.videoStream = n;
            info.encodedWidth = readU32(s.typeData.data());
            info.encodedHeight = readU32(s.typeData.data() + 4);
        } else if (s.type == StreamType::Audio && info.audioStream == kNoStream) {
            info.audioStream = n;
        }
    }
    return true;
}

bool parseDataObjectHeader(std::span<const std::uint8_t> bytes, AsfHeaderInfo& info, std::uint32_t& totalPackets)
{
    // The span may be longer than the 50 bytes used, so packets can follow in the same buffer.
    if (bytes.size() < kDataObjectHeaderSize || !isGuid(bytes, kDataObjectId))
        return false;
    std::copy_n(bytes.begin(), kDataObjectHeaderSize, info.dataHeader.begin());
    info.dataReserved = readU16(bytes.data() + 48);
    // Takes the low four bytes of the eight-byte count.
    totalPackets = readU32(bytes.data() + 40);
    return true;
}

}  // namespace stream::asf
