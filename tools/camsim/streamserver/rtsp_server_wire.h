#pragma once
// The simulated stream server's own reading of the client's bytes, written
// apart from the client's framing: stray CR and LF before a message are
// skipped; a header block ends at a run of CR/LF characters that holds an
// empty line (anything but a single line end: "\r\n", "\n" or "\r"); the
// body is as long as Content-Length says.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace camsim::streamserver {

struct WireMessage {
    std::string bytes;      // exactly as received, from its first byte to the end of its body
    std::string firstLine;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value (blanks trimmed)
    std::string body;
    bool isReply = false;   // first line begins with "RTSP/"
    std::string method;     // requests: the first word
    std::string uri;
    std::optional<std::uint32_t> cseq;
    int status = 0;         // replies

    // First header of that name (without regard to case).
    std::optional<std::string> header(std::string_view name) const;
};

// Takes one message off the front of `buffer` (stray line ends before it
// too); nullopt when none is complete yet. A Content-Length that is not a
// number counts as 0.
std::optional<WireMessage> takeMessage(std::string& buffer);

}  // namespace camsim::streamserver
