#pragma once
// The request texts of the camera RTSP client, byte for byte as the cameras
// expect them, in both dialects. Pure text: no socket, no state.
//
// The URL is "RTSP://<address>:<port>/<stream>" (the scheme in capitals).
// SETUP asks for the client ports "<p>-<p+1>", p being the port the RTP
// receive socket is bound to.

#include "lumo/camera/rtsp_dialect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

inline constexpr std::string_view kRtspUserAgent = "QTS (qtver=5.0.2;05=windows NT 5.0)";

// Where a request goes: the camera's address and port texts and the stream.
struct RtspTarget {
    std::string_view address;
    std::string_view port;
    std::string_view stream;
};

// True when a text can stand in a request line or header value: not empty,
// no blank, no control character (so that nothing can end a line or add a
// header).
bool isRequestToken(std::string_view text);
// True when a text can stand as a header value: no control character (it may
// be empty).
bool isHeaderValue(std::string_view text);

// "p-q" for the client's RTP port p and its RTCP port q = p + 1 ("p" alone
// for 65535, which has no port after it).
std::string rtspClientPorts(std::uint16_t rtpPort);

std::string rtspDescribeRequest(RtspDialect dialect, const RtspTarget& target, std::uint32_t cseq);

// The camera control asks for "<stream>/streamid=1" and sends a Session line
// (empty on the first start) when given a session; without one it asks for
// "<stream>/streamid=<streamId>" and sends no Session line. The streaming
// control asks for the stream itself, without stream id or session.
std::string rtspSetupRequest(RtspDialect dialect, const RtspTarget& target, std::string_view streamId,
                             std::optional<std::string_view> session, std::uint16_t clientRtpPort,
                             std::uint32_t cseq);

std::string rtspPlayRequest(RtspDialect dialect, const RtspTarget& target, std::string_view session,
                            std::uint32_t cseq);

// The camera control's TEARDOWN names "<stream>/" (with a slash after it).
std::string rtspTeardownRequest(RtspDialect dialect, const RtspTarget& target, std::string_view session,
                                std::uint32_t cseq);

}  // namespace lumo
