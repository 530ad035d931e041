/*
 * Collects the bytes of a request head until a blank line or the size limit, then splits and
 * checks its first line. The reader keeps its state between calls, so a head may arrive in pieces
 * of any size. The parsed target is a view into the reader's stored text and lives no longer than
 * that text.
 */
#include "stream/cast/request_head.h"

namespace stream::cast {

namespace {

bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isTargetChar(char c)
{
    // Without the unsigned conversion, bytes from 0x80 up would be negative where char is signed
    // and fail the test.
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7F;
}

}  // namespace

RequestLine parseRequestLine(std::string_view line)
{
    RequestLine result;
    const std::size_t firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos || firstSpace == 0)
        return result;
    const std::string_view method = line.substr(0, firstSpace);
    for (const char c : method) {
        if (!isTokenChar(c))
            return result;
    }
    const std::size_t secondSpace = line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos || secondSpace == firstSpace + 1)
        return result;
    const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    for (const char c : target) {
        if (!isTargetChar(c))
            return result;
    }
    const std::string_view version = line.substr(secondSpace + 1);
    // The size test comes first and guards the indexes. A further space lands in this part, so
    // "HTTP/1.0 " with nine characters is refused.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0' ||
        version[5] > '9' || version[7] < '0' || version[7] > '9')
        return result;
    result.valid = true;
    result.method = method == "GET" ? RequestMethod::Get : method == "HEAD" ? RequestMethod::Head : RequestMethod::Other;
    result.target = target;
    result.major = version[5] - '0';
    result.minor = version[7] - '0';
    return result;
}

HeadState RequestHeadReader::feed(std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes) {
        if (state_ != HeadState::Incomplete)
            break;
        // Counted before the skip below, so endless empty lines also reach the limit.
        ++seen_;
        const char c = static_cast<char>(byte);
        if (!(head_.empty() && (c == '\r' || c == '\n'))) {
            head_.push_back(c);
            // A line ended: the head ends when this line is empty (LF or
            // CR LF right after the previous line's LF).
            const std::size_t n = head_.size();
            if (c == '\n' &&
                ((n >= 2 && head_[n - 2] == '\n') || (n >= 3 && head_[n - 2] == '\r' && head_[n - 3] == '\n'))) {
                // Leaving the loop here passes over the limit check: a head whose blank line ends
                // exactly at the limit is Complete.
                state_ = HeadState::Complete;
                break;
            }
        }
        if (seen_ >= limit_)
            state_ = HeadState::TooLarge;
    }
    return state_;
}

RequestLine RequestHeadReader::request() const
{
    if (state_ != HeadState::Complete)
        return {};
    // A complete head contains an LF, so find succeeds; a CR before it is cut off below.
    std::string_view line = std::string_view(head_).substr(0, head_.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return parseRequestLine(line);
}

}  // namespace stream::cast
