/*
 * Builds a whole ASF stream in memory from encoded video and audio. Header pieces are written
 * field by field in little-endian order and wrapped as GUID, size and body, while the packetizer
 * gathers payloads until a packet is full and then writes it at a fixed size. The main routine
 * encodes the tracks, shifts their times, merges them into packets in time order and puts in the
 * requested faults. The header comes last, because it states the packet count, the play time and
 * the total size.
 */
#include "tools/camsim/streamserver/asf_stream_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace camsim::asf {

namespace {

// A GUID from its usual text form: the first three groups are stored
// little-endian, the last eight bytes as written.
Bytes guid(const char* text)
{
    // Folds letters to lower case with 0x20 and checks nothing, so the text must hold hex digit
    // pairs and dashes alone. The pair "75" gives 7 * 16 + 5 = 0x75.
    auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    Bytes raw;
    for (const char* p = text; *p != '\0';) {
        if (*p == '-') {
            ++p;
            continue;
        }
        raw.push_back(static_cast<std::uint8_t>(hex(p[0]) * 16 + hex(p[1])));
        p += 2;
    }
    // The text "75B22630-668E-11CF" arrives as 75 B2 26 30 66 8E 11 CF and leaves as 30 26 B2 75
    // 8E 66 CF 11. At least eight bytes must be there.
    std::reverse(raw.begin(), raw.begin() + 4);
    std::reverse(raw.begin() + 4, raw.begin() + 6);
    std::reverse(raw.begin() + 6, raw.begin() + 8);
    return raw;
}

// These are filled at program start by guid(), so code that runs during another file's static
// initialization must not rely on them.
const Bytes kHeaderObject = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
const Bytes kDataObject = guid("75B22636-668E-11CF-A6D9-00AA0062CE6C");
const Bytes kFileProperties = guid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
const Bytes kStreamProperties = guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
const Bytes kHeaderExtension = guid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
const Bytes kHeaderExtensionReserved = guid("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
const Bytes kCodecList = guid("86D15240-311D-11D0-A3A4-00A0C90348F6");
const Bytes kCodecListReserved = guid("86D15241-311D-11D0-A3A4-00A0C90348F6");
const Bytes kMetadata = guid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
const Bytes kAudioMedia = guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
const Bytes kVideoMedia = guid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
const Bytes kNoErrorCorrection = guid("20FB5700-5B55-11CF-A8FD-00805F5C442B");
// Goes into both the file properties and the data object header; the two copies must be equal, as
// they tie the data to its header.
const Bytes kFileId = guid("2E5C1A44-93C7-4B1E-9E37-5D0C6A1F0B21");

class Writer {
public:
    Bytes out;
    void raw(const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
    // Appends the low n bytes of v, lowest first, and drops higher bits without notice: le(1400,
    // 2) appends 78 05. n must not pass 8, the width of v.
    void le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u8(std::uint64_t v) { le(v, 1); }
    void u16(std::uint64_t v) { le(v, 2); }
    void u32(std::uint64_t v) { le(v, 4); }
    void u64(std::uint64_t v) { le(v, 8); }
    // Widens one char at a time, which is right for ASCII text but would not decode UTF-8. The
    // cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
    void wide(const std::string& text)  // UTF-16LE with its terminating zero
    {
        for (char c : text)
            u16(static_cast<unsigned char>(c));
        u16(0);
    }
};

// An object: its GUID, its 64-bit size, then the body.
Bytes object(const Bytes& id, const Bytes& body)
{
    Writer w;
    w.raw(id);
    // The size counts the object's own 16-byte GUID and 8-byte size field, so an empty body gives
    // 24.
    w.u64(24 + body.size());
    w.raw(body);
    return w.out;
}

// The body has a fixed length of 80 bytes, which makes the object 104 bytes. writeStream counts on
// that number before it calls this, so a field added here must change it there too.
Bytes fileProperties(const StreamOptions& o, std::uint64_t fileSize, std::uint64_t packets, std::uint32_t playMs)
{
    Writer w;
    w.raw(kFileId);
    w.u64(fileSize);
    w.u64(0);  // creation date
    w.u64(packets);
    // Durations are in units of 100 ns, hence the factor 10000, while the preroll below stays in
    // milliseconds. The play duration includes the preroll: 10000 ms of media with 3000 ms of
    // preroll gives 130000000.
    w.u64(static_cast<std::uint64_t>(playMs + o.prerollMs) * 10000);  // play duration
    w.u64(static_cast<std::uint64_t>(playMs) * 10000);                // send duration
    w.u64(o.prerollMs);
    w.u32(2);  // seekable
    // Equal minimum and maximum packet sizes declare fixed-size packets, so a reader can find
    // packet n by multiplication.
    w.u32(kPacketSize);
    w.u32(kPacketSize);
    w.u32(512000);
    return object(kFileProperties, w.out);
}

// The unfilled form has a data length of zero and takes 24 + 16 + 2 + 4 = 46 bytes. The filled
// form nests one 26-byte metadata object and takes 72, so a reader has to step over the data by
// its length.
Bytes headerExtension(bool filled)
{
    Writer data;
    if (filled) {
        Writer metadata;
        metadata.u16(0);  // no description records
        data.raw(object(kMetadata, metadata.out));
    }
    Writer w;
    w.raw(kHeaderExtensionReserved);
    w.u16(6);
    w.u32(data.out.size());
    w.raw(data.out);
    return object(kHeaderExtension, w.out);
}

Bytes streamProperties(const Bytes& type, std::uint8_t number, const Bytes& typeData)
{
    Writer w;
    w.raw(type);
    w.raw(kNoErrorCorrection);
    w.u64(0);  // time offset
    w.u32(typeData.size());
    w.u32(0);  // no error-correction data
    // The stream number sits in the low seven bits of the flags word. It must match the number
    // that the payloads of this stream carry.
    w.u16(number);
    w.u32(0);
    w.raw(typeData);
    return object(kStreamProperties, w.out);
}

Bytes videoTypeData(const VideoTrack& v)
{
    Writer bitmap;
    // The 40 bytes of the fixed bitmap header plus the codec data behind it. The decoder setup
    // travels here, so the size must cover both.
    bitmap.u32(40 + v.codecData.size());
    bitmap.u32(static_cast<std::uint32_t>(v.width));
    bitmap.u32(static_cast<std::uint32_t>(v.height));
    bitmap.u16(1);   // planes
    bitmap.u16(24);  // bits per pixel
    bitmap.raw({'M', '4', 'S', '2'});
    // Size of an uncompressed 24-bit picture: 176 * 144 * 3 = 76032 bytes.
    bitmap.u32(static_cast<std::uint32_t>(v.width * v.height * 3));
    bitmap.u32(0);
    bitmap.u32(0);
    bitmap.u32(0);
    bitmap.u32(0);
    bitmap.raw(v.codecData);
    Writer w;
    w.u32(static_cast<std::uint32_t>(v.width));
    w.u32(static_cast<std::uint32_t>(v.height));
    w.u8(2);
    // A 16-bit length, so bitmap header and codec data together must stay below 65536 bytes.
    w.u16(bitmap.out.size());
    w.raw(bitmap.out);
    return w.out;
}

Bytes audioTypeData(const AudioTrack& a)
{
    Writer w;
    w.u16(0x45);  // G.726 ADPCM
    w.u16(1);     // mono
    w.u32(AudioTrack::kSampleRate);
    // Average bytes a second. At the 8 kHz and 32 kbit/s that codecList names this is 4000, or 4
    // bytes a millisecond, the same ratio writeStream uses to turn object bytes into time.
    w.u32(AudioTrack::kSampleRate * AudioTrack::kBitsPerSample / 8);
    // The block size is one whole audio object, so a reader can take an object as a decodable
    // unit.
    w.u16(static_cast<std::uint64_t>(a.objectBytes));
    w.u16(AudioTrack::kBitsPerSample);
    w.u16(0);
    return w.out;
}

Bytes codecList(const StreamOptions& o)
{
    Writer w;
    w.raw(kCodecListReserved);
    // The count must agree with the entries written below, which depend on the same two flags.
    w.u32((o.video ? 1 : 0) + (o.audio ? 1 : 0));
    // In UTF-16 these 1200 characters take 2400 bytes, which alone carries the header past 1998
    // bytes. They go into the video entry, so a stream without video is not enlarged.
    const std::string longText(o.bigHeader ? 1200 : 0, 'x');
    auto entry = [&](int type, const std::string& name, const std::string& description, const Bytes& info) {
        w.u16(static_cast<std::uint64_t>(type));
        // Name and description lengths count 16-bit characters with the terminating zero, not
        // bytes: "G.726" gives 6 and takes 12 bytes. The info length below does count bytes.
        w.u16(name.size() + 1);
        w.wide(name);
        w.u16(description.size() + 1);
        w.wide(description);
        w.u16(info.size());
        w.raw(info);
    };
    if (o.video)
        entry(1, "MPEG-4 Video", "simulated pictures" + longText, {'M', '4', 'S', '2'});
    if (o.audio)
        entry(2, "G.726", "32 kbit/s, 8 kHz, mono", {0x45, 0x00});
    return object(kCodecList, w.out);
}

// One payload on its way into a packet.
struct PendingPayload {
    std::uint8_t stream = 0;
    bool key = false;
    // Wraps after 255, as the packet field is one byte; a reader tells neighbouring objects apart
    // by it, not all objects of a stream.
    std::uint8_t objectNumber = 0;
    std::uint32_t offset = 0;
    std::uint32_t objectSize = 0;
    std::uint32_t timeMs = 0;
    // Borrowed from the media object, not copied. The object's bytes must stay where they are
    // until flush() has written the packet.
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

// 1 + 2 bytes of error correction, 2 flag bytes, 2 of padding length, 4 of send time, 2 of
// duration and 1 of payload flags.
constexpr std::size_t kPacketHeader = 14;   // through the payload-flags byte
// That is 1 + 1 + 4 + 1 + 8 + 2 bytes. add() reserves this room and flush() writes it, so a change
// to the layout must touch both.
constexpr std::size_t kPayloadHeader = 17;  // stream, number, offset, 8 bytes replicated data, length

// Collects payloads with add() and turns them into a packet in flush(). The packets and sendTimes
// vectors grow together, entry for entry, and used_ holds the bytes the open packet will take
// before padding. The last packet needs a flush() by the caller.
class Packetizer {
public:
    std::vector<Bytes> packets;
    std::vector<std::uint32_t> sendTimes;
    // Must be set before the first flush, which may come from inside add().
    std::uint32_t prerollMs = 0;

    // Adds an object from `from` on, in as many payloads as it takes.
    void add(std::uint8_t stream, bool key, std::uint8_t number, const MediaObject& object, std::size_t from)
    {
        const std::size_t size = object.bytes.size();
        std::size_t at = std::min(from, size);
        // Runs at least once, so an empty object still gets one payload of length zero.
        do {
            // Starts a new packet when a payload header and one byte no longer fit, or at 63
            // payloads, the most the six-bit count can hold. An empty packet has room for 1400 -
            // 14 - 17 = 1369 bytes, so a 3000-byte object splits into 1369, 1369 and 262.
            if (used_ + kPayloadHeader + 1 > kPacketSize || pending_.size() == 63)
                flush();
            const std::size_t room = kPacketSize - used_ - kPayloadHeader;
            const std::size_t length = std::min(room, size - at);
            // The offset is the place in the whole object and the size stays the full one, so a
            // reader can see from the first offset that a start is missing.
            pending_.push_back({stream, key, number, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(size),
                               object.timeMs, object.bytes.data() + at, length});
            used_ += kPayloadHeader + length;
            at += length;
        } while (at < size);
    }

    void flush(std::uint32_t extraLength = 0)
    {
        if (pending_.empty())
            return;
        Writer w;
        w.u8(0x82);  // error correction present, two bytes of it
        w.u16(0);
        w.u8(0x11);  // multiple payloads; padding length as a 16-bit word; no packet length, no sequence
        w.u8(0x5D);  // replicated data length: byte; offset: 32-bit; object number: byte; stream number: byte
        // Headers, payloads and padding add up to exactly 1400. With one 262-byte payload used_ is
        // 293 and the padding 1107.
        w.u16(kPacketSize - used_);
        // Payload times include the preroll, send times do not: 3067 with a preroll of 3000 is
        // sent at 67. The test keeps the unsigned subtraction from wrapping below zero.
        const std::uint32_t send = pending_.front().timeMs >= prerollMs ? pending_.front().timeMs - prerollMs : 0;
        w.u32(send);
        w.u16(0);  // duration
        w.u8(0x80 | pending_.size());  // payload lengths as 16-bit words
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const PendingPayload& p = pending_[i];
            // The top bit marks a key frame and the stream number takes the seven bits below it.
            w.u8(p.stream | (p.key ? 0x80 : 0));
            w.u8(p.objectNumber);
            w.u32(p.offset);
            w.u8(8);
            w.u32(p.objectSize);
            w.u32(p.timeMs);
            w.u16(p.length + (i + 1 == pending_.size() ? extraLength : 0));
            w.out.insert(w.out.end(), p.bytes, p.bytes + p.length);
        }
        // Fills the padding with zeros. add() keeps used_ within the packet size, so no payload
        // byte is cut here.
        w.out.resize(kPacketSize, 0);
        packets.push_back(std::move(w.out));
        sendTimes.push_back(send);
        pending_.clear();
        used_ = kPacketHeader;
    }

    std::size_t pending() const { return pending_.size(); }

private:
    std::vector<PendingPayload> pending_;
    std::size_t used_ = kPacketHeader;
};

}  // namespace

Bytes Stream::bytes() const
{
    // Packet n therefore starts at header.size() + 1400 * n.
    Bytes all = header;
    for (const Bytes& p : packets)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Returns nullopt as soon as an encoder fails, with `error` handed to that encoder. The steps
// after encoding have no failure path, and a fault index outside the stream leaves the stream as
// it is.
std::optional<Stream> writeStream(const StreamOptions& o, std::string& error)
{
    Stream s;
    s.prerollMs = o.prerollMs;
    if (o.video) {
        // The rate is doubled to keep 7.5 a whole number: 10000 ms gives 10000 * 30 / 2000 = 150
        // pictures, or 75 at half rate.
        const int frames = o.durationMs * (o.halfRate ? 15 : 30) / 2000;
        auto video = encodeVideo(o.width, o.height, o.halfRate, frames, o.keyIntervalMs, error);
        if (!video)
            return std::nullopt;
        s.video = std::move(*video);
    }
    if (o.audio) {
        // At 4 bytes a millisecond a 128-byte object lasts 32 ms, so 10000 ms holds 312 objects
        // and the remaining 16 ms are left out. The max() below prevents a division by zero for
        // objects under 4 bytes.
        const int objectMs = o.audioObjectBytes / 4;
        auto audio = encodeAudio(o.audioObjectBytes, o.durationMs / std::max(1, objectMs), error);
        if (!audio)
            return std::nullopt;
        s.audio = std::move(*audio);
    }
    std::uint32_t jumpFrom = UINT32_MAX;  // stream time from which everything is 1500 ms later
    // The jump needs a following picture to take its start time from; with none, jumpFrom stays at
    // its maximum and nothing moves.
    if (o.jumpAfterFrame >= 0 && static_cast<std::size_t>(o.jumpAfterFrame + 1) < s.video.frames.size())
        jumpFrom = s.video.frames[static_cast<std::size_t>(o.jumpAfterFrame + 1)].timeMs;
    // Compares the encoder's time, before any shift, and applies to both tracks so that sound and
    // picture stay together. With a preroll of 3000, an object at 400 ms past the jump point gets
    // 4900.
    auto sentTime = [&](std::uint32_t t) { return t + o.prerollMs + (t >= jumpFrom ? 1500 : 0); };
    // The copies take the sent times, while s.video and s.audio keep the encoder's own.
    s.videoFrames = s.video.frames;
    for (MediaObject& f : s.videoFrames)
        f.timeMs = sentTime(f.timeMs);
    s.audioObjects = s.audio.objects;
    for (MediaObject& a : s.audioObjects)
        a.timeMs = sentTime(a.timeMs);

    // Objects in time order, audio first on equal times.
    Packetizer packetizer;
    packetizer.prerollMs = o.prerollMs;
    std::size_t v = 0, a = 0;
    const Bytes foreignBytes(300, 0x55);
    while (v < s.videoFrames.size() || a < s.audioObjects.size()) {
        const bool takeAudio =
            a < s.audioObjects.size() && (v == s.videoFrames.size() || s.audioObjects[a].timeMs <= s.videoFrames[v].timeMs);
        const std::size_t before = packetizer.packets.size();
        if (takeAudio) {
            // Audio objects are all marked as key. The object number keeps the low eight bits of
            // the index, so object 256 is numbered 0 again.
            packetizer.add(kAudioStreamNumber, true, static_cast<std::uint8_t>(a), s.audioObjects[a], 0);
            ++a;
        } else {
            const MediaObject& f = s.videoFrames[v];
            // Leaves out the first 300 bytes, or half of a picture under 600 bytes: a 400-byte
            // picture starts at 200. Something is thus left to send.
            const std::size_t from = static_cast<int>(v) == o.lostFrameStart ? std::min<std::size_t>(300, f.bytes.size() / 2) : 0;
            packetizer.add(kVideoStreamNumber, f.key, static_cast<std::uint8_t>(v), f, from);
            ++v;
        }
        // One add() may finish no packet, one or several. Comparing the counts before and after
        // shows whether the wanted index has just come into being, which happens at most once.
        const std::size_t now = packetizer.packets.size();
        if (o.foreignStreamPacket >= 0 && before <= static_cast<std::size_t>(o.foreignStreamPacket) &&
            now > static_cast<std::size_t>(o.foreignStreamPacket)) {
            // The packet that was to carry this number goes after a packet
            // of a stream the header does not declare.
            Packetizer foreign;
            foreign.prerollMs = o.prerollMs;
            // flush() takes the preroll off again, so the stray packet gets the send time of the
            // newest finished packet. Its 300 bytes fit into one packet.
            MediaObject stray{foreignBytes, packetizer.sendTimes.back() + o.prerollMs, true};
            foreign.add(kForeignStreamNumber, true, 0, stray, 0);
            foreign.flush();
            const auto at = static_cast<std::ptrdiff_t>(o.foreignStreamPacket);
            // Both vectors get their entry at the same index, or the send times would belong to
            // the wrong packets.
            packetizer.packets.insert(packetizer.packets.begin() + at, foreign.packets.front());
            packetizer.sendTimes.insert(packetizer.sendTimes.begin() + at, foreign.sendTimes.front());
        }
    }
    packetizer.flush();
    s.packets = std::move(packetizer.packets);
    s.sendTimesMs = std::move(packetizer.sendTimes);
    if (o.badLengthPacket >= 0 && static_cast<std::size_t>(o.badLengthPacket) < s.packets.size()) {
        // Walk to the last payload's length field and make it claim 1400
        // more bytes than are there.
        Bytes& p = s.packets[static_cast<std::size_t>(o.badLengthPacket)];
        // Byte 13 is the last of the 14-byte packet header; its low six bits are the payload count
        // and the bits above give the length type.
        const std::size_t count = p[13] & 0x3F;
        std::size_t at = kPacketHeader;
        for (std::size_t i = 0; i < count; ++i) {
            // Stream, number, offset, replicated length and replicated data take 1 + 1 + 4 + 1 + 8
            // = 15 bytes before the length.
            const std::size_t lengthAt = at + 15;
            const std::size_t length = p[lengthAt] | (p[lengthAt + 1] << 8);
            if (i + 1 == count) {
                // A length of 262 becomes 1662, stored as 7E 06. The largest, 1369 + 1400 = 2769,
                // still fits 16 bits, and the packet itself keeps its 1400 bytes.
                const std::size_t bad = length + kPacketSize;
                p[lengthAt] = static_cast<std::uint8_t>(bad);
                p[lengthAt + 1] = static_cast<std::uint8_t>(bad >> 8);
            }
            at = lengthAt + 2 + length;
        }
    }

    // Play time reaches to the end of the later track, so the length of the last object is added
    // to its start: 67 ms or 133 ms for a picture. A time jump is included, as the sent times are
    // used.
    std::uint32_t playMs = 0;
    if (!s.videoFrames.empty())
        playMs = std::max(playMs, s.videoFrames.back().timeMs - o.prerollMs + (o.halfRate ? 133u : 67u));
    if (!s.audioObjects.empty())
        playMs = std::max(playMs, s.audioObjects.back().timeMs - o.prerollMs + static_cast<std::uint32_t>(o.audioObjectBytes / 4));

    std::vector<Bytes> objects;
    objects.push_back({});  // file properties, once the size is known
    objects.push_back(headerExtension(o.filledHeaderExtension));
    if (o.video)
        objects.push_back(streamProperties(kVideoMedia, kVideoStreamNumber, videoTypeData(s.video)));
    if (o.audio)
        objects.push_back(streamProperties(kAudioMedia, kAudioStreamNumber, audioTypeData(s.audio)));
    objects.push_back(codecList(o));
    // The header object's own 30 bytes plus the 104 of the file properties, whose size is known
    // before their content. This lets the total be worked out before that object is written.
    std::size_t headerSize = 30 + 104;
    for (std::size_t i = 1; i < objects.size(); ++i)
        headerSize += objects[i].size();
    // The 50 bytes are GUID 16, size 8, file id 16, packet count 8 and a reserved word of 2, as
    // written below.
    const std::uint64_t dataSize = 50 + s.packets.size() * kPacketSize;
    objects[0] = fileProperties(o, headerSize + dataSize, s.packets.size(), playMs);

    Writer w;
    w.raw(kHeaderObject);
    w.u64(headerSize);
    w.u32(objects.size());
    w.u8(1);
    w.u8(2);
    for (const Bytes& b : objects)
        w.raw(b);
    w.raw(kDataObject);
    w.u64(dataSize);
    w.raw(kFileId);
    w.u64(s.packets.size());
    w.u16(0x0101);
    s.header = std::move(w.out);
    return s;
}

}  // namespace camsim::asf
