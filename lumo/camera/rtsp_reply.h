#pragma once
// Reading one RTSP reply from the bytes of the connection, with no socket or
// clock of its own: the client feeds what it received, the reader takes the
// bytes up to the end of one reply and leaves the rest.
//
// What it reads:
//  - lines end at LF; a CR before the LF is dropped; of a line longer than
//    kMaxLine its beginning is kept and the rest, up to the LF, dropped;
//  - lines before the status line are skipped; the status line is the first
//    that contains "RTSP/", its status the three digits at offsets 9 to 11
//    from the "R" (the 200 of "RTSP/1.0 200 OK");
//  - header lines up to the empty line: name and value around the first
//    ':', the name compared without regard to case, blanks around the value
//    dropped; lines without ':' are ignored. Content-Length, Content-Type,
//    CSeq, Session (its id: the text before any ';' parameter) and the
//    server_port parameter of Transport are kept;
//  - the body: exactly Content-Length bytes are read, of which the first
//    kMaxBody are kept.
// The reader holds one line and the kept body at most, however long the
// reply: how long the client waits for the reply's end bounds the rest. A
// reply that breaks the form of a field is malformed, and the reader takes
// nothing more.

#include "lumo/camera/rtsp_dialect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumo {

// Content types the client knows, by index.
inline constexpr std::string_view kRtspContentTypes[] = {"video/mpeg", "image/jpeg", "text/plain"};

struct RtspReplyLimits {
    static constexpr std::size_t kMaxLine = 2048;       // bytes of a line kept before its LF
    static constexpr std::size_t kMaxBody = 64 * 1024;  // bytes of the body kept
};

struct RtspReply {
    int status = 0;                      // 0 until the status line is read
    std::optional<std::uint32_t> cseq;   // absent when the reply carries none
    std::size_t contentLength = 0;       // as announced; the body keeps kMaxBody of it at most
    int contentType = -1;                // index in kRtspContentTypes, -1 absent or other
    std::string session;                 // the Session id, whole
    std::string serverPort;              // "6972-6973" from Transport's server_port
    std::string body;
};

class RtspReplyReader {
public:
    enum class State { StatusLine, Headers, Body, Done, Malformed };

    // Takes bytes up to the end of one reply (or up to the point where it
    // turned out malformed) and returns how many it took; after Done or
    // Malformed it takes none.
    std::size_t feed(std::span<const std::uint8_t> bytes);
    std::size_t feed(std::string_view text)
    {
        return feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    State state() const { return state_; }
    bool done() const { return state_ == State::Done; }
    bool malformed() const { return state_ == State::Malformed; }
    // The status line and the headers are read; the body may still be due.
    bool headRead() const { return state_ == State::Body || state_ == State::Done; }
    // Body bytes announced but not yet read.
    std::size_t bodyMissing() const;
    // Body bytes read and dropped beyond kMaxBody.
    bool bodyCut() const { return bodyRead_ > reply_.body.size(); }
    // What made the reply malformed (empty otherwise).
    std::string_view problem() const { return problem_; }

    const RtspReply& reply() const { return reply_; }
    RtspReply takeReply() { return std::move(reply_); }

    // Starts on a new reply.
    void reset() { *this = RtspReplyReader(); }

private:
    void takeLine(std::string_view line);
    void takeStatusLine(std::string_view line);
    void takeHeaderLine(std::string_view line);
    void fail(const char* problem);

    State state_ = State::StatusLine;
    std::string line_;
    std::size_t bodyRead_ = 0;
    RtspReply reply_;
    const char* problem_ = "";
};

// The result code of a status: 0 for 200 and 204, else the dialect's
// refusal code (camera control: -202, -400, -401, -404, -405, -414, -505 for
// those statuses, -500 for any other; streaming control: -202, -400, -404,
// -405, -505 for those, -401 for 406, -503 for 500 and 503, -500 for any
// other).
int rtspStatusResult(RtspDialect dialect, int status);

}  // namespace lumo
