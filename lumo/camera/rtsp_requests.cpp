/*
 * Builds the text of the DESCRIBE, SETUP, PLAY and TEARDOWN requests. Each builder starts with
 * requestLine, which writes the request line and the CSeq line, appends the headers its dialect
 * wants, and closes with an empty line. The builders copy their arguments in as given, so a caller
 * applies isRequestToken or isHeaderValue beforehand. No state is kept: the caller supplies the
 * CSeq number and the session.
 */
#include "lumo/camera/rtsp_requests.h"

#include <algorithm>

namespace lumo {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string url(const RtspTarget& target)
{
    std::string text = "RTSP://";
    text.append(target.address).append(":").append(target.port).append("/").append(target.stream);
    return text;
}

std::string userAgentLine()
{
    std::string line = "User-Agent: ";
    line.append(kRtspUserAgent).append(kCrLf);
    return line;
}

// The text ends after the CSeq line, without the empty line that closes a request, so that callers
// can append headers; each must add a last kCrLf itself.
std::string requestLine(std::string_view method, std::string_view target, std::uint32_t cseq)
{
    std::string text(method);
    text.append(" ").append(target).append(" RTSP/1.0\r\nCSeq: ").append(std::to_string(cseq)).append(kCrLf);
    return text;
}

}  // namespace

bool isRequestToken(std::string_view text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there and
        // count as a control character. As 233 it passes.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

bool isHeaderValue(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::string rtspClientPorts(std::uint16_t rtpPort)
{
    std::string text = std::to_string(rtpPort);
    // The port is promoted to int before the addition, so 6972 gives "6972-6973"; for 65535 the
    // sum would be 65536, which is no port.
    if (rtpPort < 0xFFFF)
        text.append("-").append(std::to_string(rtpPort + 1));
    return text;
}

std::string rtspDescribeRequest(RtspDialect dialect, const RtspTarget& target, std::uint32_t cseq)
{
    std::string text = requestLine("DESCRIBE", url(target), cseq);
    text.append("Accept: application/sdp\r\n");
    if (dialect == RtspDialect::CameraControl) {
        text.append("Bandwidth: 2147483647\r\n");
        text.append("Accept-Language: fr-FR\r\n");
        text.append(userAgentLine());
    }
    text.append(kCrLf);
    return text;
}

std::string rtspSetupRequest(RtspDialect dialect, const RtspTarget& target, std::string_view streamId,
                             std::optional<std::string_view> session, std::uint16_t clientRtpPort,
                             std::uint32_t cseq)
{
    const std::string transport = "Transport: RTP/AVP;unicast;client_port=" + rtspClientPorts(clientRtpPort) + "\r\n";
    if (dialect == RtspDialect::StreamingControl) {
        std::string text = requestLine("SETUP", url(target), cseq);
        text.append(transport).append(kCrLf);
        return text;
    }
    std::string path = url(target) + "/streamid=";
    // What counts is whether a session was passed, not whether it has text: an empty one still
    // selects "1", leaves streamId unused and produces the Session line below.
    path.append(session ? std::string_view("1") : streamId);
    std::string text = requestLine("SETUP", path, cseq);
    text.append(transport);
    text.append("x-retransmit: our-retransmit\r\n");
    text.append("x-transport-options: late-tolerance=2.484000\r\n");
    if (session)
        text.append("Session: ").append(*session).append(kCrLf);
    text.append(userAgentLine());
    text.append("Accept-Language: fr-FR  \r\n");
    text.append(kCrLf);
    return text;
}

std::string rtspPlayRequest(RtspDialect dialect, const RtspTarget& target, std::string_view session,
                            std::uint32_t cseq)
{
    std::string text = requestLine("PLAY", url(target), cseq);
    if (dialect == RtspDialect::CameraControl) {
        text.append("Range: npt=0.000000-51.051667\r\n");
        text.append("x-prebuffer: maxtime=2.000000\r\n");
        text.append("Session: ").append(session).append(kCrLf);
        text.append(userAgentLine());
    } else {
        text.append("Session: ").append(session).append(kCrLf);
    }
    text.append(kCrLf);
    return text;
}

std::string rtspTeardownRequest(RtspDialect dialect, const RtspTarget& target, std::string_view session,
                                std::uint32_t cseq)
{
    std::string path = url(target);
    // With the slash that url() puts before the stream, a stream "live" ends the target in
    // "/live/" here and in "/live" for streaming control.
    if (dialect == RtspDialect::CameraControl)
        path.append("/");
    std::string text = requestLine("TEARDOWN", path, cseq);
    text.append("Session: ").append(session).append(kCrLf);
    text.append(kCrLf);
    return text;
}

}  // namespace lumo
