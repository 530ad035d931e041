/*
 * Assembles each outgoing message as one complete string from its arguments alone. The requests
 * start from a shared helper that writes the request line and CSeq, and then add their own headers
 * and the closing blank line. The answers to the server start with a status line instead and echo
 * the server's CSeq.
 */
#include "stream/rtsp/rtsp_comm_texts.h"

#include <array>

namespace stream::rtsp {

namespace {

// For "PAUSE", "*" and 5 this gives "PAUSE * RTSP/1.0 " and "CSeq: 5", each closed by CR LF. The
// header block is still open, so the caller must add the blank line.
std::string requestLine(std::string_view method, std::string_view uri, std::uint16_t cseq)
{
    std::string text;
    text.append(method).append(" ").append(uri).append(" ").append(kRtspVersion).append(" \r\n");
    text.append("CSeq: ").append(std::to_string(cseq)).append("\r\n");
    return text;
}

std::string twoDigits(int value)
{
    // 7 gives "07", and of 123 only "23" is left; negative values would not give digits. The first
    // digit is made a string because adding two chars would add their codes.
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

std::string baseUrl(std::string_view address, std::uint16_t port)
{
    std::string url = "rtsp://";
    url.append(address);
    if (port != 0)
        url.append(":").append(std::to_string(port)).append("/");
    return url;
}

std::string optionsRequest(std::string_view address, std::uint16_t cseq)
{
    return requestLine("OPTIONS", address.empty() ? "*" : address, cseq) +
           "User-Agent: RTSP-Client program/0.1 (Windows)\r\n\r\n";
}

std::string describeRequest(std::string_view streamUrl, std::uint16_t cseq)
{
    return requestLine("DESCRIBE", streamUrl, cseq) + "Accept: application/sdp;\n\r\n\r\n";
}

std::string setupRequest(std::string_view streamUrl, std::uint16_t cseq, int clientRtpPort)
{
    // The port is the client's own RTP port in host order, for example "Transport:
    // rtp/avp;port=5004".
    return requestLine("SETUP", streamUrl, cseq) + "Transport: rtp/avp;port=" + std::to_string(clientRtpPort) +
           "\r\n\r\n";
}

std::string playRequest(std::string_view streamUrl, std::uint16_t cseq, std::optional<std::int32_t> session)
{
    std::string text = requestLine("PLAY", streamUrl, cseq);
    // Without an id the whole header is left out, so no made-up session is sent. The id is signed,
    // and a negative one is written with its minus sign.
    if (session)
        text += "Session:" + std::to_string(*session) + "\r\n";
    return text + "Range: smpte=00:00:00-\n\r\n\r\n";
}

std::string pauseRequest(std::uint16_t cseq)
{
    // Addressed to "*" with no session header, so it needs neither URL nor id; TEARDOWN is built
    // the same way.
    return requestLine("PAUSE", "*", cseq) + "\r\n";
}

std::string teardownRequest(std::uint16_t cseq)
{
    return requestLine("TEARDOWN", "*", cseq) + "\r\n";
}

std::string parameterRequest(std::string_view method, std::string_view streamUrl, std::uint16_t cseq,
                             std::string_view body)
{
    std::string text = requestLine(method, streamUrl.empty() ? "*" : streamUrl, cseq);
    // The length counts the body alone, not the CR LF added after it: "abc" is announced as 3
    // while 5 bytes follow the blank line. A receiver that skips CR LF pairs between messages, as
    // frameMessage does, is not disturbed by them.
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Content-type:text/parameters\r\n\r\n";
    text.append(body);
    return text + "\r\n";
}

std::optional<std::string> okAnswer(std::uint16_t serverCSeq, std::int32_t session, std::string_view body)
{
    std::string text = std::string(kRtspVersion) + " 200 OK\r\n";
    text += "CSeq: " + std::to_string(serverCSeq) + "\r\n";
    text += "Content-type:text/parameters\r\n";
    text += "Session: " + std::to_string(session) + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    text.append(body);
    text += "\r\n";
    // The comparison keeps one byte for the NUL: 2047 characters pass, 2048 do not. The whole text
    // is measured, headers and final CR LF included.
    if (text.size() >= kAnswerBufferSize)
        return std::nullopt;
    return text;
}

std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 451: return "Parameter Not Understood";
    case 500: return "Internal Server Error";
    case 911: return "Extended Error:";
    // Every status without its own row gets this phrase, so a new status needs a row here as well.
    default: return "Invalid Method";
    }
}

std::string statusAnswer(int status, std::uint16_t serverCSeq, std::time_t now)
{
    static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // gmtime_r fills this local struct, whereas gmtime would share a static one between threads.
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::string text = std::string(kRtspVersion) + " " + std::to_string(status) + " ";
    text.append(reasonPhrase(status)).append("\r\nCSeq: ").append(std::to_string(serverCSeq)).append("\r\n");
    // The month name is English whatever the process's locale says.
    text += "Date: " + twoDigits(utc.tm_mday) + " ";
    // tm_mon counts from 0, so 2 selects "Mar"; the remainder keeps the index inside the table.
    text.append(kMonths[static_cast<std::size_t>(utc.tm_mon) % 12]);
    // tm_year counts from 1900, so 100 is written as 2000.
    text += " " + std::to_string(utc.tm_year + 1900) + " " + twoDigits(utc.tm_hour) + ":" + twoDigits(utc.tm_min) +
            ":" + twoDigits(utc.tm_sec) + " GMT\r\n";
    // The blank line ends the message; with no body there is no Content-Length.
    return text + "\r\n";
}

}  // namespace stream::rtsp
