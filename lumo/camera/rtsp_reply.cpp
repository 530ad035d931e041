/*
 * Builds an RTSP reply from bytes that may arrive in pieces of any size, and maps its status to a
 * result code. feed moves from the status line through the headers to an optional body and ends in
 * Done or Malformed, after which it takes no more bytes. line_ carries an unfinished line over to
 * the next call, and takeLine chooses the parser by state.
 */
#include "lumo/camera/rtsp_reply.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace lumo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Strips spaces and tabs only; other control characters stay and are caught by the isControl
// checks.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only, independent of the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::size_t findIgnoringCase(std::string_view text, std::string_view what)
{
    if (what.size() > text.size())
        return std::string_view::npos;
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
        if (equalsIgnoringCase(text.substr(i, what.size()), what))
            return i;
    }
    return std::string_view::npos;
}

// A decimal number of digits only, no larger than max; a larger one is max
// with `saturate`, else no number.
std::optional<std::uint64_t> decimal(std::string_view text, std::uint64_t max, bool saturate = false)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Clamping to max + 1 prevents overflow on long input while still marking it as too large.
        // With a max of 999, "12345" goes 1, 12, 123, 1000, 1000. The loop runs on, so a later
        // non-digit is still rejected.
        value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), max + 1);
    }
    if (value > max)
        return saturate ? std::optional<std::uint64_t>(max) : std::nullopt;
    return value;
}

}  // namespace

std::size_t RtspReplyReader::bodyMissing() const
{
    if (state_ != State::Body)
        return 0;
    // Cannot wrap below zero, because feed never adds more to bodyRead_ than is missing.
    return reply_.contentLength - bodyRead_;
}

void RtspReplyReader::fail(const char* problem)
{
    state_ = State::Malformed;
    problem_ = problem;
    // This invalidates the views the header and status parsers hold into line_, so they must
    // return right after calling fail.
    line_.clear();
}

std::size_t RtspReplyReader::feed(std::span<const std::uint8_t> bytes)
{
    std::size_t used = 0;
    // Stops at the end of the reply even if bytes remain. The returned count tells the caller
    // where the unread rest begins.
    while (used < bytes.size() && state_ != State::Done && state_ != State::Malformed) {
        if (state_ == State::Body) {
            const std::size_t take = std::min(bodyMissing(), bytes.size() - used);
            // The inner min keeps the subtraction from wrapping. Bytes beyond kMaxBody are not
            // stored but still count as read, so the end of the body is found at the right place.
            const std::size_t keep =
                std::min(take, RtspReplyLimits::kMaxBody - std::min(RtspReplyLimits::kMaxBody, reply_.body.size()));
            reply_.body.append(reinterpret_cast<const char*>(bytes.data() + used), keep);
            bodyRead_ += take;
            used += take;
            if (bodyMissing() == 0)
                state_ = State::Done;
            continue;
        }
        const char c = static_cast<char>(bytes[used++]);
        if (c != '\n') {
            if (line_.size() < RtspReplyLimits::kMaxLine)
                line_.push_back(c);  // the rest of a longer line is dropped
            continue;
        }
        std::string_view line = line_;
        // Lines may end in CR LF or in a bare LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        takeLine(line);
        // Cleared only after takeLine, since line is a view into line_.
        line_.clear();
    }
    return used;
}

void RtspReplyReader::takeLine(std::string_view line)
{
    if (state_ == State::StatusLine)
        takeStatusLine(line);
    else
        takeHeaderLine(line);
}

void RtspReplyReader::takeStatusLine(std::string_view line)
{
    const std::size_t at = line.find("RTSP/");
    if (at == std::string_view::npos)
        return;  // a line before the status line
    constexpr std::size_t kStatusOffset = 9;
    // The offset fits a three-character version: in "RTSP/1.0 200" the status starts at 9, so at
    // least 12 characters are needed from the match on.
    if (line.size() < at + kStatusOffset + 3) {
        fail("status line too short");
        return;
    }
    const auto status = decimal(line.substr(at + kStatusOffset, 3), 999);
    if (!status) {
        fail("status is not a number");
        return;
    }
    reply_.status = static_cast<int>(*status);
    state_ = State::Headers;
}

void RtspReplyReader::takeHeaderLine(std::string_view line)
{
    if (line.empty()) {
        // An empty line ends the headers. Without a positive content length the reply is complete
        // at once, as no further byte may come to trigger it.
        state_ = reply_.contentLength > 0 ? State::Body : State::Done;
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string_view name = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));

    if (equalsIgnoringCase(name, "Content-Length")) {
        // A length beyond what any reply here would carry is read as the
        // largest; such a body is read (and dropped) until it ends or the
        // client stops waiting.
        const auto length = decimal(value, std::numeric_limits<std::uint32_t>::max(), true);
        if (!length) {
            fail("content length not a number");
            return;
        }
        reply_.contentLength = static_cast<std::size_t>(*length);
    } else if (equalsIgnoringCase(name, "Content-Type")) {
        // Stays -1 for a type not in the table; otherwise it is the table index.
        reply_.contentType = -1;
        for (std::size_t i = 0; i < std::size(kRtspContentTypes); ++i) {
            if (equalsIgnoringCase(value, kRtspContentTypes[i]))
                reply_.contentType = static_cast<int>(i);
        }
    } else if (equalsIgnoringCase(name, "CSeq")) {
        const auto cseq = decimal(value, std::numeric_limits<std::uint32_t>::max());
        if (!cseq) {
            fail("CSeq not a number");
            return;
        }
        reply_.cseq = static_cast<std::uint32_t>(*cseq);
    } else if (equalsIgnoringCase(name, "Session")) {
        // Drops parameters: "1234;timeout=60" gives "1234". Without a semicolon, find returns npos
        // and the whole value is kept.
        const std::string_view id = trim(value.substr(0, value.find(';')));
        if (std::any_of(id.begin(), id.end(), isControl)) {
            fail("control character in the session id");
            return;
        }
        reply_.session.assign(id);
    } else if (equalsIgnoringCase(name, "Transport")) {
        constexpr std::string_view kServerPort = "server_port=";
        // For "RTP/AVP;server_port=5000-5001;ssrc=1" the text kept is "5000-5001", a range and not
        // a number. A Transport header without the field leaves serverPort as it was.
        const std::size_t at = findIgnoringCase(value, kServerPort);
        if (at != std::string_view::npos) {
            std::string_view ports = value.substr(at + kServerPort.size());
            ports = trim(ports.substr(0, ports.find(';')));
            if (std::any_of(ports.begin(), ports.end(), isControl)) {
                fail("control character in the server port");
                return;
            }
            reply_.serverPort.assign(ports);
        }
    }
}

// Statuses without a case of their own become -500. The dialects differ: 401 gives -401 for
// CameraControl but -500 for StreamingControl, which instead returns -401 for 406. A 503 gives
// -500 in the first and -503 in the second.
int rtspStatusResult(RtspDialect dialect, int status)
{
    if (status == 200 || status == 204)
        return kRtspOk;
    if (dialect == RtspDialect::CameraControl) {
        switch (status) {
        case 202: case 400: case 401: case 404: case 405: case 414: case 505:
            return -status;
        default:
            return -500;
        }
    }
    switch (status) {
    case 202: case 400: case 404: case 405: case 505:
        return -status;
    case 406:
        return -401;
    case 500: case 503:
        return -503;
    default:
        return -500;
    }
}

}  // namespace lumo
