/*
 * Parses and builds the text bodies that carry named parameters. parameterLines cuts a body into
 * lines, and assignParameter turns one line into a change of the caller's ParameterValues, with
 * kParameterTable deciding its row and type. readParameterReply and applySetParameter run this
 * over a body and stop at the first unknown or bad line, while collectGetParameter goes the other
 * way and prints values. Nothing is kept between calls.
 */
#include "stream/rtsp/rtsp_parameters.h"

namespace stream::rtsp {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Gives nullopt only when '#' comes first or nothing follows "0x" before a '#' or the end; other
// text without digits, the empty text included, reads as 0. The sum is unsigned so that overflow
// wraps: "0xFFFFFFFF" gives -1.
std::optional<std::int32_t> integerValue(std::string_view raw)
{
    std::string text;
    for (const char c : raw)
        if (c != ' ' && c != '\t')
            text += c;
    if (!text.empty() && text[0] == '#')
        return std::nullopt;
    std::uint32_t value = 0;
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        // The digits run from index 2 to the '#' or the end: in "0x1F#c" the '#' is at 4, so two
        // characters remain and the value is 31.
        const std::string_view digits = std::string_view(text).substr(2, text.find('#') == std::string::npos ? std::string::npos : text.find('#') - 2);
        if (digits.empty())
            return std::nullopt;
        for (const char c : digits)
            if (const int d = hexDigit(c); d >= 0)
                value = value * 16u + static_cast<std::uint32_t>(d);
        return static_cast<std::int32_t>(value);
    }
    std::size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        at = 1;
    }
    for (; at < text.size() && text[at] != '\n' && text[at] != '#'; ++at)
        if (text[at] >= '0' && text[at] <= '9')
            value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

}  // namespace

Assignment assignParameter(std::string_view line, ParameterValues& values)
{
    Assignment result;
    if (line.size() > kMaxParameterLine) {
        result.outcome = AssignOutcome::Bad;
        return result;
    }
    // Works on a copy because the first ':' is overwritten and the line is a read-only view.
    std::string text(line);
    if (const std::size_t colon = text.find(':'); colon != std::string::npos)
        text[colon] = '=';
    std::size_t namePos = std::string::npos;
    for (int row = 0; row < kParameterRows; ++row) {
        namePos = text.find(kParameterTable[static_cast<std::size_t>(row)].name);
        if (namePos != std::string::npos) {
            result.row = row;
            break;
        }
    }
    if (result.row < 0)
        return result;  // Unknown
    const std::size_t hash = text.find('#');
    // npos is the largest size_t, so a line without '#' is not taken for a comment here.
    if (hash < namePos) {
        result.outcome = AssignOutcome::Comment;
        return result;
    }
    const std::size_t equals = text.find('=');
    // Without '=' there is no value at all, for either type.
    if (equals == std::string::npos) {
        result.outcome = AssignOutcome::Bad;
        return result;
    }
    const std::string_view value = std::string_view(text).substr(equals + 1);
    const ParameterRowInfo& row = kParameterTable[static_cast<std::size_t>(result.row)];
    if (row.type == ParameterType::Text) {
        // A '#' before the '=' leaves the value inside a comment, so the line is bad; one after it
        // belongs to the text, and "HostName=a#b" stores "a#b".
        if (value.empty() || hash < equals) {
            result.outcome = AssignOutcome::Bad;
            return result;
        }
        std::size_t end = 0;
        while (end < value.size() && static_cast<unsigned char>(value[end]) < 128)
            ++end;
        values.hostName = std::string(value.substr(0, std::min(end, kHostNameSize - 1)));
        result.outcome = AssignOutcome::Set;
        return result;
    }
    const auto number = integerValue(value);
    if (!number) {
        result.outcome = AssignOutcome::Bad;
        return result;
    }
    // Integer rows are 0 to 3, the exact extent of `integers`. An integer row placed after
    // HostName would index past the array.
    values.integers[static_cast<std::size_t>(result.row)] = *number;
    result.outcome = AssignOutcome::Set;
    return result;
}

// The views point into `body`, which must outlive them. A last line without a line end still
// counts.
std::vector<std::string_view> parameterLines(std::string_view body)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < body.size()) {
        while (at < body.size() && (body[at] == '\r' || body[at] == '\n'))
            ++at;
        if (at == body.size())
            break;
        const std::size_t end = std::min(body.find_first_of("\r\n", at), body.size());
        lines.push_back(body.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Values assigned before the stop are kept, and a comment line does not stop the reading.
void readParameterReply(std::string_view body, ParameterValues& values)
{
    for (const std::string_view line : parameterLines(body)) {
        const Assignment a = assignParameter(line, values);
        if (a.outcome == AssignOutcome::Unknown || a.outcome == AssignOutcome::Bad)
            return;
    }
}

// Lines are applied as they are read, so values set before a failing line stay changed although
// nullopt is returned. A body without lines gives an empty answer, not nullopt.
std::optional<SetParameterResult> applySetParameter(std::string_view body, ParameterValues& values)
{
    SetParameterResult result;
    for (const std::string_view line : parameterLines(body)) {
        const Assignment a = assignParameter(line, values);
        if (a.outcome == AssignOutcome::Unknown || a.outcome == AssignOutcome::Bad)
            return std::nullopt;
        if (a.outcome == AssignOutcome::Set) {
            result.answerBody += kParameterTable[static_cast<std::size_t>(a.row)].name;
            result.answerBody += '\n';
            result.recTriggerSet = result.recTriggerSet || a.row == kRecTrigger;
        }
    }
    return result;
}

std::string collectGetParameter(std::string_view body, const ParameterValues& values)
{
    std::string out;
    for (const std::string_view line : parameterLines(body)) {
        for (int row = 0; row < kParameterRows; ++row) {
            const ParameterRowInfo& info = kParameterTable[static_cast<std::size_t>(row)];
            // With RecTrigger 1 and host name "cam", the body "RecTrigger\nHostName\r\n" yields
            // "RecTrigger:1\nHostName:cam\n". A repeated name is answered again.
            if (line != info.name)
                continue;
            out += info.name;
            out += ':';
            out += info.type == ParameterType::Text ? values.hostName
                                                    : std::to_string(values.integers[static_cast<std::size_t>(row)]);
            out += '\n';
            break;
        }
    }
    return out;
}

std::string getParameterRequestBody()
{
    return "RecTrigger\nHostName\r\n";
}

std::string setParameterRequestBody(std::int32_t returnCode)
{
    return "RespStatus: " + std::to_string(returnCode) + "\r\n";
}

}  // namespace stream::rtsp
