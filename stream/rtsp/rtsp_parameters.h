#pragma once
// The engine's parameter table and the reading and writing of parameter
// lines (GET_PARAMETER replies, the server's GET_PARAMETER and
// SET_PARAMETER requests). Pure text in and out.
//
// Rows, in order: MaxBitRate, MaxPktSize, RecTrigger, RespStatus (integers)
// and HostName (text of at most 127 characters).
//
// An assignment line: its first ':' is read as '='; the row is the first
// whose name occurs anywhere in the line (case-sensitive). A '#' before the
// name makes the line a comment (accepted, changes nothing). Text values are
// everything after the '=' (a leading blank kept), cut before the first
// character outside 0..127 and at 127 characters. Integer values have blanks
// removed and read as hexadecimal after "0x" (other characters skipped) or
// as decimal with one leading sign (other characters skipped).
// A line longer than kMaxParameterLine characters is bad.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stream::rtsp {

inline constexpr std::size_t kMaxParameterLine = 255;
inline constexpr std::size_t kHostNameSize = 128;

enum class ParameterType : std::uint16_t { End = 0, Text = 1, Integer = 2 };

enum ParameterRow : int { kMaxBitRate = 0, kMaxPktSize, kRecTrigger, kRespStatus, kHostName, kParameterRows };

struct ParameterRowInfo {
    std::string_view name;
    ParameterType type;
    std::uint16_t size;
};
inline constexpr std::array<ParameterRowInfo, kParameterRows> kParameterTable{{
    {"MaxBitRate", ParameterType::Integer, 4},
    {"MaxPktSize", ParameterType::Integer, 4},
    {"RecTrigger", ParameterType::Integer, 4},
    {"RespStatus", ParameterType::Integer, 4},
    {"HostName", ParameterType::Text, static_cast<std::uint16_t>(kHostNameSize)},
}};

struct ParameterValues {
    std::array<std::int32_t, 4> integers{};  // by row: MaxBitRate .. RespStatus
    std::string hostName;                    // at most kHostNameSize - 1 characters

    std::int32_t integer(ParameterRow row) const { return integers[static_cast<std::size_t>(row)]; }
};

enum class AssignOutcome { Set, Comment, Unknown, Bad };

struct Assignment {
    AssignOutcome outcome = AssignOutcome::Unknown;
    int row = -1;
};

// Reads one line (without its line end) into the values.
Assignment assignParameter(std::string_view line, ParameterValues& values);

// The lines of a parameter body: each up to CR or LF; runs of line ends
// separate lines (no empty lines).
std::vector<std::string_view> parameterLines(std::string_view body);

// Reads a GET_PARAMETER reply body until the first unknown or bad line.
void readParameterReply(std::string_view body, ParameterValues& values);

// The server's SET_PARAMETER: nullopt when a line is unknown or bad (the
// answer is 451); else the names of the rows set, each followed by LF.
struct SetParameterResult {
    std::string answerBody;
    bool recTriggerSet = false;
};
std::optional<SetParameterResult> applySetParameter(std::string_view body, ParameterValues& values);

// The server's GET_PARAMETER: for each line that is exactly a row's name,
// "name:value\n"; other lines give nothing.
std::string collectGetParameter(std::string_view body, const ParameterValues& values);

// The engine's own bodies: "RecTrigger\nHostName\r\n" and
// "RespStatus: <code>\r\n".
std::string getParameterRequestBody();
std::string setParameterRequestBody(std::int32_t returnCode);

}  // namespace stream::rtsp
