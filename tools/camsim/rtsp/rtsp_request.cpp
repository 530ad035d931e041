/*
 * Cuts RTSP requests out of a growing receive buffer and picks the parts a server needs out of
 * them. takeRequest() finds the empty line that ends a request, moves the text into the
 * RtspRequest and splits it into request line and headers. uriPath() and clientRtpPort() then read
 * single values from those strings. Malformed input yields an empty method or no value, never an
 * exception of its own.
 */
#include "tools/camsim/rtsp/rtsp_request.h"

#include <algorithm>
#include <cctype>

namespace camsim {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    // The casts matter because std::tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint16_t> portOf(std::string_view digits)
{
    // Five digits give at most 99999, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

void readRequestLine(std::string_view line, RtspRequest& request)
{
    const std::size_t first = line.find(' ');
    // Without the check for npos, first + 1 would wrap to 0 and search the line from its start
    // again.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // Exactly two spaces are accepted; a line with fewer or more leaves the method empty.
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return;
    request.method = line.substr(0, first);
    request.uri = line.substr(first + 1, second - first - 1);
    request.version = line.substr(second + 1);
    // Two spaces can still enclose nothing, as in "OPTIONS  RTSP/1.0", where the URI is empty.
    if (request.method.empty() || request.uri.empty())
        request.method.clear();
}

}  // namespace

std::optional<std::string> RtspRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (sameIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

// Buffer and request change only on Complete, so after Incomplete the caller can append more bytes
// and call again.
RequestRead takeRequest(std::string& buffer, RtspRequest& request)
{
    std::size_t start = 0;
    // Blank lines between requests are allowed.
    while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n'))
        ++start;
    std::size_t end = std::string::npos;
    // Looks for an LF followed directly by LF or CR LF. In "A\r\n\r\n" the LF at 2 is followed by
    // CR LF at 3 and 4, so end becomes 5, one past the empty line.
    for (std::size_t at = buffer.find('\n', start); at != std::string::npos; at = buffer.find('\n', at + 1)) {
        const std::size_t next = at + 1;
        if (next < buffer.size() && buffer[next] == '\n') {
            end = next + 1;
            break;
        }
        if (next + 1 < buffer.size() && buffer[next] == '\r' && buffer[next + 1] == '\n') {
            end = next + 2;
            break;
        }
    }
    // Leading blank lines do not count towards the limit.
    if (end == std::string::npos)
        return buffer.size() - start > kMaxRequestLength ? RequestRead::TooLong : RequestRead::Incomplete;
    if (end - start > kMaxRequestLength)
        return RequestRead::TooLong;

    request = RtspRequest{};
    request.text = buffer.substr(start, end - start);
    buffer.erase(0, end);

    // The views point into request.text, not into buffer, which has just been erased up to end.
    std::string_view rest = request.text;
    bool firstLine = true;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        if (firstLine) {
            readRequestLine(line, request);
            firstLine = false;
            continue;
        }
        // Only the first colon separates, so a value may contain colons itself. A line without one
        // is skipped.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        request.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                     std::string(trimmed(line.substr(colon + 1))));
    }
    return RequestRead::Complete;
}

std::optional<std::string> uriPath(std::string_view uri)
{
    constexpr std::string_view kScheme = "rtsp://";
    if (uri.size() < kScheme.size() || !sameIgnoringCase(uri.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    const std::string_view rest = uri.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    // A slash at 0 means the host is empty. After the scheme, "cam:554/live" gives "/live".
    if (slash == 0 || slash == std::string_view::npos)
        return std::nullopt;
    return std::string(rest.substr(slash));
}

std::optional<std::uint16_t> clientRtpPort(std::string_view transport)
{
    constexpr std::string_view kParameter = "client_port=";
    std::size_t at = 0;
    while (true) {
        at = transport.find(kParameter, at);
        if (at == std::string_view::npos)
            return std::nullopt;
        // The name must open the text or follow a ';', so "x_client_port=" is passed over.
        if (at == 0 || transport[at - 1] == ';')
            break;
        at += kParameter.size();
    }
    std::string_view value = transport.substr(at + kParameter.size());
    // "5000-5001;mode=play" is cut to "5000-5001" and then to "5000"; the second port is not
    // checked.
    value = value.substr(0, value.find(';'));
    return portOf(value.substr(0, value.find('-')));
}

}  // namespace camsim
