#include "stream/rtsp/rtsp_framing.h"

#include <algorithm>
#include <limits>

namespace stream::rtsp {

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// What the C library's scanf takes for white space.
bool isScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads the first line the way the scanf formats of the dialect do.
class LineScanner {
public:
    explicit LineScanner(std::string_view text) : text_(text) {}

    // " %Ns": at most max characters that are not white space.
    std::optional<std::string> word(std::size_t max)
    {
        skipSpace();
        if (at_ == text_.size())
            return std::nullopt;
        const std::size_t begin = at_;
        while (at_ < text_.size() && at_ - begin < max && !isScanSpace(text_[at_]))
            ++at_;
        return std::string(text_.substr(begin, at_ - begin));
    }

    // " %u": an optional sign and at least one digit; negative numbers wrap
    // as the C library's do, large ones saturate.
    std::optional<std::uint32_t> number()
    {
        skipSpace();
        bool negative = false;
        if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
            negative = text_[at_++] == '-';
        const auto value = leadingNumber(text_.substr(at_));
        if (!value)
            return std::nullopt;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return negative ? static_cast<std::uint32_t>(0u - *value) : *value;
    }

private:
    void skipSpace()
    {
        while (at_ < text_.size() && isScanSpace(text_[at_]))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Calls take(line) for each header line (continuation lines skipped) until
// it returns true.
template <typename Take>
void forEachHeaderLine(std::string_view headers, Take take)
{
    std::size_t at = 0;
    while (at < headers.size()) {
        std::size_t end = at;
        while (end < headers.size() && !isLineEnd(headers[end]))
            ++end;
        const std::string_view line = headers.substr(at, end - at);
        if (!line.empty() && line[0] != ' ' && line[0] != '\t' && take(line))
            return;
        at = end;
        while (at < headers.size() && isLineEnd(headers[at]) && at - end < 2)
            ++at;
    }
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    return true;
}

std::optional<std::uint32_t> leadingNumber(std::string_view text)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'),
                                        std::numeric_limits<std::uint32_t>::max());
    }
    return static_cast<std::uint32_t>(value);
}

Frame frameMessage(std::string_view bytes)
{
    Frame frame;
    while (frame.skipped + 1 < bytes.size() && bytes[frame.skipped] == '\r' && bytes[frame.skipped + 1] == '\n')
        frame.skipped += 2;
    const std::string_view text = bytes.substr(frame.skipped);

    // The end run of the header block; line ends are runs of one character or
    // of two different ones.
    std::size_t blockEnd = std::string_view::npos;
    std::size_t runStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isLineEnd(text[at])) {
            ++at;
            continue;
        }
        runStart = at;
        while (at < text.size() && isLineEnd(text[at]))
            ++at;
        const std::size_t run = at - runStart;
        const bool equalPair = run == 2 && text[runStart] == text[runStart + 1];
        // A single line end, or CR LF, may still grow into an end run with
        // the next bytes; two equal ones end the block already.
        if (at == text.size() && run < 3 && !equalPair)
            return frame;
        if (run >= 3 || equalPair) {
            blockEnd = at;
            break;
        }
    }
    const std::size_t lineEnd = text.find_first_of("\r\n");
    if (blockEnd == std::string_view::npos) {
        // Still no end: a first line that is already too long, with no end
        // in sight, is dropped as far as it came.
        if (lineEnd == std::string_view::npos && text.size() > kMaxFirstLine) {
            frame.status = FrameStatus::BadHeaderBlock;
            frame.size = text.size();
        }
        return frame;
    }
    const std::size_t firstEnd = std::min(lineEnd, runStart);
    frame.firstLine = text.substr(0, firstEnd);
    const std::size_t headersBegin = std::min(firstEnd, runStart);
    frame.headers = text.substr(headersBegin, runStart - headersBegin);
    if (frame.firstLine.size() > kMaxFirstLine) {
        frame.status = FrameStatus::BadHeaderBlock;
        frame.size = blockEnd;
        return frame;
    }
    std::size_t bodyLength = 0;
    if (const auto value = headerValue(frame.headers, "Content-Length", false)) {
        const auto number = leadingNumber(*value);
        if (!number) {
            frame.status = FrameStatus::BadHeaderBlock;
            frame.size = blockEnd;
            return frame;
        }
        bodyLength = *number;
    }
    if (text.size() - blockEnd < bodyLength)
        return frame;
    frame.status = FrameStatus::Complete;
    frame.body = text.substr(blockEnd, bodyLength);
    frame.size = blockEnd + bodyLength;
    return frame;
}

std::optional<std::string_view> headerValue(std::string_view headers, std::string_view name, bool needSeparator)
{
    std::optional<std::string_view> found;
    forEachHeaderLine(headers, [&](std::string_view line) {
        if (!startsWithNoCase(line, name))
            return false;
        std::size_t at = name.size();
        while (at < line.size() && (line[at] == ':' || line[at] == ' '))
            ++at;
        if (needSeparator && at == name.size())
            return false;
        found = line.substr(at);
        return true;
    });
    return found;
}

std::optional<std::uint32_t> messageCSeq(std::string_view headers)
{
    const auto value = headerValue(headers, "CSeq", false);
    return value ? leadingNumber(*value) : std::nullopt;
}

std::optional<std::uint32_t> replyStatus(std::string_view firstLine)
{
    LineScanner scan(firstLine);
    const auto version = scan.word(31);
    if (!version || !startsWithNoCase(*version, "RTSP/"))
        return std::nullopt;
    const auto status = scan.number();
    if (!status || *status == 0)
        return std::nullopt;
    return status;
}

std::optional<RequestLine> requestLine(std::string_view firstLine)
{
    LineScanner scan(firstLine);
    auto method = scan.word(31);
    auto uri = scan.word(255);
    auto version = scan.word(31);
    if (!method || !uri || !version)
        return std::nullopt;
    return RequestLine{std::move(*method), std::move(*uri), std::move(*version)};
}

}  // namespace stream::rtsp
