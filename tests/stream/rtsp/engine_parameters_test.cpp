// The parameter lines of GET_PARAMETER replies and of the server's
// GET_PARAMETER and SET_PARAMETER requests.

#include "stream/rtsp/rtsp_parameters.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace stream::rtsp {
namespace {

// One line given to assignParameter and what it must leave behind. The host name is compared in
// every row, so the integer rows also show that they do not touch it.
struct AssignCase {
    const char* name;
    std::string line;
    // Bad means that the line has no usable value or is too long, Unknown that no parameter name
    // was found, and Comment that the line starts with a hash sign.
    AssignOutcome outcome;
    // The parameter's index, or -1 when none was looked up or found. Bad and Comment lines can
    // still carry the index of the name they contain.
    int row;
    std::int32_t integer;  // the row's value afterwards (integer rows)
    std::string hostName;  // afterwards (the HostName row)
};

// Test output names the row, not its bytes.
void PrintTo(const AssignCase& c, std::ostream* os)
{
    *os << c.name;
}

class AssignTable : public ::testing::TestWithParam<AssignCase> {};

TEST_P(AssignTable, ReadsTheLine)
{
    const AssignCase& c = GetParam();
    ParameterValues values;
    // Four different start values, so that a Bad or Comment row shows its value was left alone:
    // RecTrigger, at index 2, must still be 33.
    values.integers = {11, 22, 33, 44};
    values.hostName = "before";
    const Assignment a = assignParameter(c.line, values);
    EXPECT_EQ(a.outcome, c.outcome);
    EXPECT_EQ(a.row, c.row);
    // Keeps out -1, which the cast would turn into a huge index, and the HostName row, which has
    // no entry among the integers.
    if (c.row >= 0 && c.row < kHostName)
        EXPECT_EQ(values.integers[static_cast<std::size_t>(c.row)], c.integer);
    EXPECT_EQ(values.hostName, c.hostName);
}

// With the 9 characters of "HostName:" the line has 309 characters and is refused before its name
// is looked up. The lineAtLimit row has 9 + 246 = 255 and passes, its text then cut to 127.
const std::string k300(300, 'h');

// Integers are gathered digit by digit up to a hash sign, passing over other characters: "+5k0b"
// gives 50, and in hex "0xz1g0" gives 0x10, or 16. Hex fills all 32 bits, so 0xFFFFFFFF reads as
// -1. No digits at all is Bad. Parameter names are case-sensitive but may stand anywhere in the
// line. Text starts right after the first sign, keeps blanks and later colons, and ends at the
// first byte outside ASCII or after 127 characters.
INSTANTIATE_TEST_SUITE_P(
    Engine, AssignTable,
    ::testing::Values(
        AssignCase{"decimal", "RecTrigger: 1", AssignOutcome::Set, kRecTrigger, 1, "before"},
        AssignCase{"equalsSign", "MaxPktSize=1450", AssignOutcome::Set, kMaxPktSize, 1450, "before"},
        AssignCase{"negative", "RespStatus: -12", AssignOutcome::Set, kRespStatus, -12, "before"},
        AssignCase{"plusAndJunkSkipped", "MaxBitRate: +5k0b", AssignOutcome::Set, kMaxBitRate, 50, "before"},
        AssignCase{"blanksRemoved", "MaxBitRate : 1 2\t3", AssignOutcome::Set, kMaxBitRate, 123, "before"},
        AssignCase{"decimalStopsAtHash", "RecTrigger: 12#34", AssignOutcome::Set, kRecTrigger, 12, "before"},
        AssignCase{"hex", "MaxBitRate: 0x1F", AssignOutcome::Set, kMaxBitRate, 31, "before"},
        AssignCase{"hexSkipsOthers", "MaxBitRate: 0xz1g0", AssignOutcome::Set, kMaxBitRate, 16, "before"},
        AssignCase{"hexStopsAtHash", "MaxBitRate: 0xff#ff", AssignOutcome::Set, kMaxBitRate, 255, "before"},
        AssignCase{"hexWraps", "MaxBitRate: 0xFFFFFFFF", AssignOutcome::Set, kMaxBitRate, -1, "before"},
        AssignCase{"hexEmpty", "MaxBitRate: 0x", AssignOutcome::Bad, kMaxBitRate, 11, "before"},
        AssignCase{"valueIsComment", "RecTrigger: #1", AssignOutcome::Bad, kRecTrigger, 33, "before"},
        AssignCase{"commentLine", "# RecTrigger: 1", AssignOutcome::Comment, kRecTrigger, 33, "before"},
        AssignCase{"noValueSign", "RecTrigger 1", AssignOutcome::Bad, kRecTrigger, 33, "before"},
        AssignCase{"unknown", "Speed: 2", AssignOutcome::Unknown, -1, 0, "before"},
        AssignCase{"caseSensitive", "rectrigger: 1", AssignOutcome::Unknown, -1, 0, "before"},
        AssignCase{"nameAnywhere", "X-RecTrigger-Y: 4", AssignOutcome::Set, kRecTrigger, 4, "before"},
        AssignCase{"text", "HostName:cam-01", AssignOutcome::Set, kHostName, 0, "cam-01"},
        AssignCase{"textKeepsLeadingBlank", "HostName: cam-01", AssignOutcome::Set, kHostName, 0, " cam-01"},
        AssignCase{"textKeepsLaterColons", "HostName:a:b", AssignOutcome::Set, kHostName, 0, "a:b"},
        AssignCase{"textCutAtHighByte", "HostName:ab\xC3\xA9z", AssignOutcome::Set, kHostName, 0, "ab"},
        AssignCase{"textCutAt127", "HostName:" + std::string(200, 'n'), AssignOutcome::Set, kHostName, 0,
                   std::string(127, 'n')},
        AssignCase{"textEmpty", "HostName:", AssignOutcome::Bad, kHostName, 0, "before"},
        AssignCase{"textNoSign", "HostName", AssignOutcome::Bad, kHostName, 0, "before"},
        AssignCase{"textSignAfterHash", "HostName#x:y", AssignOutcome::Bad, kHostName, 0, "before"},
        AssignCase{"lineOverLimit", "HostName:" + k300, AssignOutcome::Bad, -1, 0, "before"},
        AssignCase{"lineAtLimit", "HostName:" + std::string(246, 'q'), AssignOutcome::Set, kHostName, 0,
                   std::string(127, 'q')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineParameters, ReplyReadingEndsAtTheFirstUnknownOrBadLine)
{
    ParameterValues v;
    readParameterReply("RecTrigger: 1\r\nHostName:cam-01\r\n", v);
    EXPECT_EQ(v.integer(kRecTrigger), 1);
    EXPECT_EQ(v.hostName, "cam-01");

    ParameterValues w;
    // Values read before the unknown line stay: MaxBitRate is 5, while MaxPktSize keeps its
    // default of 0 because its line is not reached.
    readParameterReply("MaxBitRate: 5\nSpeed: 1\nMaxPktSize: 7\n", w);
    EXPECT_EQ(w.integer(kMaxBitRate), 5);
    EXPECT_EQ(w.integer(kMaxPktSize), 0) << "the unknown line ends the reading";

    ParameterValues x;
    readParameterReply("HostName:" + std::string(300, 'a') + "\r\nRecTrigger: 1\r\n", x);
    EXPECT_EQ(x.hostName, "");
    EXPECT_EQ(x.integer(kRecTrigger), 0) << "an over-long line ends the reading";

    ParameterValues y;
    // The last line has no line end and is still read.
    readParameterReply("# RecTrigger: 9\r\nRecTrigger: 2", y);
    EXPECT_EQ(y.integer(kRecTrigger), 2) << "a comment line is accepted and read past";
}

TEST(EngineParameters, ServerSetParameterTable)
{
    // The answer lists the names that were set, one per line and without values. Unlike the
    // reading of a reply, which keeps what came before a bad line, a single unknown or bad line
    // makes the whole request fail, even after a good RecTrigger.
    const struct {
        const char* body;
        bool accepted;
        const char* answer;
        // Tells that RecTrigger was assigned, not that it is nonzero: "RecTrigger: 0" sets it too,
        // while a commented-out line does not.
        bool trigger;
    } cases[] = {
        {"RecTrigger: 0\r\n", true, "RecTrigger\n", true},
        {"RecTrigger: 1\r\nHostName:x\r\n", true, "RecTrigger\nHostName\n", true},
        {"HostName:x", true, "HostName\n", false},
        {"# RecTrigger: 1\r\n", true, "", false},
        {"", true, "", false},
        {"Speed: 2\r\n", false, "", false},
        {"RecTrigger: 1\r\nSpeed: 2\r\n", false, "", false},
        {"RecTrigger: #1\r\n", false, "", false},
    };
    for (const auto& c : cases) {
        // Fresh values for each row, so that nothing set by one request shows in the next.
        ParameterValues v;
        const auto r = applySetParameter(c.body, v);
        ASSERT_EQ(r.has_value(), c.accepted) << c.body;
        if (r) {
            EXPECT_EQ(r->answerBody, c.answer) << c.body;
            EXPECT_EQ(r->recTriggerSet, c.trigger) << c.body;
        }
    }
}

TEST(EngineParameters, ServerGetParameterCollectsWholeNamesOnly)
{
    ParameterValues v;
    // In index order: MaxBitRate, MaxPktSize, RecTrigger, RespStatus. The rows below depend on
    // this order.
    v.integers = {1000, 1450, 1, -3};
    v.hostName = "cam-01";
    // Answers follow the order of the request, not of the indexes. A line must equal a name
    // exactly: a trailing blank, another letter case or a prefix gives no answer, although
    // assignParameter would find the name inside "XHostName". Unknown names are passed over
    // without failing the request.
    const struct {
        const char* body;
        const char* answer;
    } cases[] = {
        {"HostName\r\n", "HostName:cam-01\n"},
        {"RecTrigger\nHostName\r\n", "RecTrigger:1\nHostName:cam-01\n"},
        {"RespStatus\r\nMaxBitRate\r\nMaxPktSize", "RespStatus:-3\nMaxBitRate:1000\nMaxPktSize:1450\n"},
        {"Speed\r\n", ""},
        {"HostName \r\nhostname\r\nXHostName\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(collectGetParameter(c.body, v), c.answer) << c.body;
}

TEST(EngineParameters, LinesAreSeparatedByRunsOfLineEnds)
{
    // Line ends at the start, doubled in the middle and at the end must not produce empty lines,
    // which leaves three.
    const auto lines = parameterLines("\r\na\r\n\r\nb\nc\r");
    // Ends the test on a wrong count, before the indexing below could read past the end.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], "c");
}

}  // namespace
}  // namespace stream::rtsp
