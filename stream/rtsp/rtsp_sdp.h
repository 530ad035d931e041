#pragma once
// The engine's check of a DESCRIBE reply: the content type and the stream
// description the engine can play. Pure text in, result out.
//
// A description is playable when it has at least one media line ("m=" at
// the start of a line), every media line describes "video 0 RTP/AVP" (its
// first 14 characters compared without regard to case) with a decimal
// payload type after it, and, for payload type 101, names "MaxBitRate" and
// "MaxPktSize" (each followed by ':' or tab, then a decimal number).
// A failed check gives its ALERT text, which the engine logs.

#include <cstdint>
#include <string_view>

namespace stream::rtsp {

struct StreamDescription {
    bool videoPresent = false;
    std::int32_t maxBitRate = 0;
    std::int32_t maxPktSize = 0;
    std::int32_t payloadType = -1;
};

struct SdpResult {
    bool accepted = false;
    StreamDescription description;
    std::string_view alert;  // empty when accepted
};

inline constexpr std::int32_t kAsfPayloadType = 101;

SdpResult parseSdp(std::string_view body);

// The Content-Type header of a reply's header lines names application/sdp
// (its first word, at most 60 characters, without regard to case).
bool isSdpContentType(std::string_view headers);

}  // namespace stream::rtsp
