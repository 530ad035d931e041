#pragma once
// Framing of the engine's RTSP connection: where a message in the received
// bytes begins and ends, and what its first line and header lines say. Pure
// bytes in, views out: no socket, no clock.
//
// The dialect's rules:
//  - CR LF pairs at the start of the bytes are skipped, two bytes at a time;
//  - the header block ends at the first run of three or more CR/LF
//    characters, or of exactly two equal ones ("\n\n", "\r\r"); a shorter
//    run ends a line, and a line that begins with a space or tab continues
//    the line before it;
//  - the body is as long as the first Content-Length header says (name
//    without regard to case, then any ':' and ' ', then decimal digits), 0
//    without one;
//  - a first line of more than kMaxFirstLine characters, or a Content-Length
//    without digits, makes the header block bad: the caller drops it (the
//    body cannot be found) and goes on with the bytes after it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stream::rtsp {

inline constexpr std::size_t kMaxFirstLine = 4095;

enum class FrameStatus {
    NeedMore,        // the header block or the body is not complete yet
    Complete,        // one whole message
    BadHeaderBlock,  // drop `size` bytes (the header block) and go on
};

struct Frame {
    FrameStatus status = FrameStatus::NeedMore;
    std::size_t skipped = 0;  // CR LF bytes skipped before the message
    std::size_t size = 0;     // bytes after `skipped` that the message (or bad block) takes
    std::string_view firstLine;
    std::string_view headers;  // the header lines after the first line, up to the end run
    std::string_view body;
};

Frame frameMessage(std::string_view bytes);

// The value of the first header line that begins with `name` (without
// regard to case), after any run of ':' and ' '. With needSeparator, only a
// line that has at least one of them after the name counts. Continuation
// lines are not header lines of their own.
std::optional<std::string_view> headerValue(std::string_view headers, std::string_view name, bool needSeparator);

// Leading decimal digits as an unsigned number (saturating); nullopt when
// the text does not begin with a digit.
std::optional<std::uint32_t> leadingNumber(std::string_view text);

// The CSeq of a message: the number in its first CSeq header.
std::optional<std::uint32_t> messageCSeq(std::string_view headers);

// A reply's first line read as " %31s %u %255s": a reply when the version
// begins with "RTSP/" (without regard to case), the status is there and is
// not 0. The status, or nullopt for anything else.
std::optional<std::uint32_t> replyStatus(std::string_view firstLine);

// A request's first line read as " %31s %255s %31s"; nullopt without three
// fields.
struct RequestLine {
    std::string method;
    std::string uri;
    std::string version;
};
std::optional<RequestLine> requestLine(std::string_view firstLine);

bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace stream::rtsp
