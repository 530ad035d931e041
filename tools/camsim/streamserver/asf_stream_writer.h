#pragma once

// The simulated stream server's ASF stream: a header object (file
// properties with a preroll and 1400-byte packets, a header extension,
// stream properties for an MPEG-4 video stream and a G.726 audio stream, a
// codec list), the 50-byte data object header, then 1400-byte data packets
// in the multiple-payload layout with replicated data (object size and
// presentation time), key-frame bits and padding.
//
// Written from the format's public description alone; it shares nothing
// with the control's own reader, so each checks the other.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/camsim/streamserver/asf_media_encoder.h"

namespace camsim::asf {

inline constexpr std::size_t kPacketSize = 1400;
inline constexpr std::uint8_t kVideoStreamNumber = 1;
inline constexpr std::uint8_t kAudioStreamNumber = 2;
inline constexpr std::uint8_t kForeignStreamNumber = 5;

struct StreamOptions {
    bool video = true;
    bool audio = true;
    int width = 176;  // 176x144 or 352x288
    int height = 144;
    bool halfRate = false;  // 7.5 pictures a second instead of 15
    int keyIntervalMs = 1000;
    int audioObjectBytes = 128;  // 128 or 256
    int durationMs = 10000;
    std::uint32_t prerollMs = 3000;
    // Faults and variants.
    int lostFrameStart = -1;     // this picture is sent from its middle on
    int jumpAfterFrame = -1;     // everything after this picture comes 1500 ms later
    bool filledHeaderExtension = false;
    bool bigHeader = false;      // a codec list long enough to pass 1998 header bytes
    int badLengthPacket = -1;    // this packet's last payload claims more bytes than the packet holds
    int foreignStreamPacket = -1;  // a packet of an undeclared stream goes in before this one
};

struct Stream {
    Bytes header;  // the header object and the data object's first 50 bytes
    std::vector<Bytes> packets;
    std::vector<std::uint32_t> sendTimesMs;
    // What the packets carry, with the times the packets give (preroll
    // included); a lost picture start keeps its whole bytes here.
    std::vector<MediaObject> videoFrames;
    std::vector<MediaObject> audioObjects;
    VideoTrack video;
    AudioTrack audio;
    std::uint32_t prerollMs = 0;

    // Header and packets back to back: the bytes the RTP sender carries and
    // a complete file.
    Bytes bytes() const;
};

std::optional<Stream> writeStream(const StreamOptions& options, std::string& error);

}  // namespace camsim::asf
