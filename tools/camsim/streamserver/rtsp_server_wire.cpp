/*
 * Cuts whole RTSP requests and replies off the front of a growing byte buffer, one for each
 * successful call of takeMessage. An incomplete message stays in the buffer, so a caller can
 * append more bytes and call again. The head is split into views of the buffer first, then copied
 * into the WireMessage, and the buffer shrinks only after that. Header lookup and number reading
 * serve the framing itself (Content-Length) as well as the finished message (CSeq, status).
 */
#include "tools/camsim/streamserver/rtsp_server_wire.h"

#include <algorithm>
#include <cctype>

namespace camsim::streamserver {

namespace {

bool lineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const std::size_t begin = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        if (at > begin)
            out.emplace_back(line.substr(begin, at - begin));
    }
    return out;
}

// Reads the leading digits and stops at the first other character: "12x" gives 12, while "x12" and
// an empty text give nullopt.
std::optional<std::uint32_t> number(std::string_view text)
{
    const std::string t = trimmed(text);
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // Capping at each step keeps the value within 32 bits before the next multiplication, so a
        // digit string of any length cannot overflow the 64-bit sum.
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::string> WireMessage::header(std::string_view name) const
{
    const std::string wanted = lowered(name);
    for (const auto& [n, v] : headers)
        if (lowered(n) == wanted)
            return v;
    return std::nullopt;
}

std::optional<WireMessage> takeMessage(std::string& buffer)
{
    std::size_t begin = 0;
    while (begin < buffer.size() && lineEnd(buffer[begin]))
        ++begin;
    buffer.erase(0, begin);

    // Lines up to the run that holds an empty line.
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    std::size_t headerEnd = std::string::npos;
    // This view and the entries of lines point into buffer, so buffer must stay unchanged until
    // the fields are copied out.
    const std::string_view text(buffer);
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            return std::nullopt;
        lines.push_back(text.substr(at, end - at));
        std::size_t run = end;
        while (run < text.size() && lineEnd(text[run]))
            ++run;
        const std::string_view ending = text.substr(end, run - end);
        // A lone line end only moves on to the next line; "\r\n\r\n" or "\n\n" is longer than one
        // and closes the head.
        if (ending != "\r\n" && ending != "\n" && ending != "\r") {
            headerEnd = run;
            break;
        }
        at = run;
    }
    if (headerEnd == std::string::npos)
        return std::nullopt;

    WireMessage message;
    message.firstLine = std::string(lines.front());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos)
            continue;
        message.headers.emplace_back(trimmed(lines[i].substr(0, colon)), trimmed(lines[i].substr(colon + 1)));
    }
    std::size_t length = 0;
    if (const auto value = message.header("Content-Length"))
        length = number(*value).value_or(0);
    // headerEnd is at most the text's size, so the subtraction cannot wrap. Returning here leaves
    // the head in place, and the next call parses it again.
    if (text.size() - headerEnd < length)
        return std::nullopt;
    message.body = buffer.substr(headerEnd, length);
    message.bytes = buffer.substr(0, headerEnd + length);
    buffer.erase(0, headerEnd + length);

    const std::vector<std::string> first = words(message.firstLine);
    message.isReply = message.firstLine.rfind("RTSP/", 0) == 0;
    if (message.isReply) {
        // "RTSP/1.0 200 OK" gives 200; a missing or non-numeric second word leaves 0.
        if (first.size() >= 2)
            message.status = static_cast<int>(number(first[1]).value_or(0));
    } else {
        if (!first.empty())
            message.method = first[0];
        if (first.size() >= 2)
            message.uri = first[1];
    }
    if (const auto cseq = message.header("CSeq"))
        message.cseq = number(*cseq);
    return message;
}

}  // namespace camsim::streamserver
