// Framing of the engine's connection: where messages end, what their first
// line and headers say, and the bad header blocks that are dropped instead
// of stalling the connection.

#include "stream/rtsp/rtsp_framing.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace stream::rtsp {
namespace {

// One row of the framing table. The skipped count is compared for every status, the size only for
// Complete and BadHeaderBlock, and the first line and body only for Complete, so zeros and empty
// strings elsewhere are fillers.
struct FrameCase {
    const char* name;
    std::string bytes;
    FrameStatus status;
    // Line-end bytes in front of the message, which size does not include. In strayCrLfSkipped the
    // 23 input bytes split into 4 skipped and 19 for the message.
    std::size_t skipped;
    std::size_t size;  // Complete / BadHeaderBlock
    std::string firstLine;
    std::string body;
};

// Test output names the row, not its bytes.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class FramingTable : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FramingTable, FramesTheMessage)
{
    const FrameCase& c = GetParam();
    const Frame f = frameMessage(c.bytes);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.skipped, c.skipped);
    // A NeedMore result has no message end yet, so its size is not compared.
    if (c.status != FrameStatus::NeedMore)
        EXPECT_EQ(f.size, c.size);
    if (c.status == FrameStatus::Complete) {
        EXPECT_EQ(f.firstLine, c.firstLine);
        EXPECT_EQ(f.body, c.body);
    }
}

// Longer than the 4095 characters that the firstLineAtLimit row still accepts. Even without a line
// end it must give BadHeaderBlock, since waiting for more bytes could not make the line valid.
const std::string kLong(5000, 'L');

// A message ends at a pair of equal line ends or at a longer run, and the whole run belongs to it:
// in lfThenCrLfCrLf the text takes 41 bytes and the closing run 5, giving 46. A lone trailing CR
// or CRLF is NeedMore because the run may go on. The body adds to the size: in the body row 38
// header bytes plus 4 give 42, and "EF" is left for the next message. A bad Content-Length drops
// only its own 38 bytes, so the reply behind it can still be framed.
INSTANTIATE_TEST_SUITE_P(
    Engine, FramingTable,
    ::testing::Values(
        FrameCase{"plain", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n", FrameStatus::Complete, 0, 28, "RTSP/1.0 200 OK", ""},
        FrameCase{"lfOnly", "RTSP/1.0 200 OK\nCSeq: 1\n\nrest", FrameStatus::Complete, 0, 25, "RTSP/1.0 200 OK", ""},
        FrameCase{"twoCr", "RTSP/1.0 200 OK\rCSeq: 1\r\rX", FrameStatus::Complete, 0, 25, "RTSP/1.0 200 OK", ""},
        FrameCase{"lfThenCrLfCrLf", "DESCRIBE x RTSP/1.0 \r\nCSeq: 2\r\nAccept: a;\n\r\n\r\n", FrameStatus::Complete, 0,
                  46, "DESCRIBE x RTSP/1.0 ", ""},
        FrameCase{"body", "RTSP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabcdEF", FrameStatus::Complete, 0, 42,
                  "RTSP/1.0 200 OK", "abcd"},
        FrameCase{"bodyNameAnyCase", "RTSP/1.0 200 OK\r\ncontent-length:: 3\r\n\r\nxyz", FrameStatus::Complete, 0,
                  42, "RTSP/1.0 200 OK", "xyz"},
        FrameCase{"firstContentLengthCounts", "R 200 OK\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\nabcde",
                  FrameStatus::Complete, 0, 52, "R 200 OK", "ab"},
        FrameCase{"strayCrLfSkipped", "\r\n\r\nRTSP/1.0 200 OK\r\n\r\n", FrameStatus::Complete, 4, 19,
                  "RTSP/1.0 200 OK", ""},
        FrameCase{"bodyMissing", "RTSP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", FrameStatus::NeedMore, 0, 0, "", ""},
        FrameCase{"noEndYet", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n", FrameStatus::NeedMore, 0, 0, "", ""},
        FrameCase{"runMayGoOn", "RTSP/1.0 200 OK\r\nCSeq: 1\r", FrameStatus::NeedMore, 0, 0, "", ""},
        FrameCase{"crLfMayGoOn", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n", FrameStatus::NeedMore, 0, 0, "", ""},
        FrameCase{"lfPairAtTheEnd", "RTSP/1.0 200 OK\nCSeq: 1\n\n", FrameStatus::Complete, 0, 25, "RTSP/1.0 200 OK", ""},
        FrameCase{"crPairAtTheEnd", "RTSP/1.0 200 OK\rCSeq: 1\r\r", FrameStatus::Complete, 0, 25, "RTSP/1.0 200 OK", ""},
        FrameCase{"lfPairThenBody", "RTSP/1.0 200 OK\nContent-Length: 3\n\nabc", FrameStatus::Complete, 0, 38,
                  "RTSP/1.0 200 OK", "abc"},
        FrameCase{"badContentLength", "RTSP/1.0 200 OK\r\nContent-Length: x\r\n\r\nRTSP/1.0 200 OK\r\n\r\n",
                  FrameStatus::BadHeaderBlock, 0, 38, "", ""},
        FrameCase{"longFirstLine", kLong + "\r\n\r\nnext", FrameStatus::BadHeaderBlock, 0, 5004, "", ""},
        FrameCase{"longFirstLineUnended", kLong, FrameStatus::BadHeaderBlock, 0, 5000, "", ""},
        FrameCase{"firstLineAtLimit", std::string(4095, 'a') + "\r\n\r\n", FrameStatus::Complete, 0, 4099,
                  std::string(4095, 'a'), ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* headers;
    const char* name;
    // When true, the name must end where the header's name ends: "SessionX" is no match for
    // "Session", while a blank serves as separator as well as a colon, so "Session 7" gives "7".
    bool needSeparator;
    const char* expected;  // nullptr: not found
};

TEST(EngineFraming, HeaderLookupTable)
{
    // Each block that is not empty opens with a line end, as the headers do when the first line is
    // cut off. A name counts only directly after a line end, in any letter case, and the blanks
    // before the value are removed.
    const HeaderCase cases[] = {
        {"\r\nCSeq: 5\r\n", "CSeq", false, "5"},
        {"\r\ncseq:5", "CSeq", false, "5"},
        {"\r\nX: 1\r\n CSeq: 9\r\nCSeq: 4", "CSeq", false, "4"},  // a continuation line is no header
        {"\r\nSession:123;timeout=60", "Session", true, "123;timeout=60"},
        {"\r\nSessionX: 1\r\nSession 7", "Session", true, "7"},
        {"\r\nSessionX: 1", "Session", true, nullptr},
        {"\r\nContent-Type: application/sdp", "content-type", true, "application/sdp"},
        {"", "CSeq", false, nullptr},
    };
    for (const HeaderCase& c : cases) {
        // The optional keeps a missing header apart from one that is there, which is why the
        // nullptr rows test has_value and not an empty string.
        const auto value = headerValue(c.headers, c.name, c.needSeparator);
        if (c.expected == nullptr)
            EXPECT_FALSE(value.has_value()) << c.headers;
        else
            EXPECT_EQ(value.value_or("<none>"), c.expected) << c.headers;
    }
}

TEST(EngineFraming, ReplyAndRequestLines)
{
    // Both parsers read the same text. The status is empty when replyStatus must find none, and
    // request tells whether requestLine must accept the line.
    struct Line {
        const char* text;
        std::optional<std::uint32_t> status;
        bool request;
    };
    // Three words are enough for requestLine, so a reply such as "RTSP/1.0 200 OK" passes it too;
    // its success alone does not tell a request from a reply. For replyStatus the version must be
    // RTSP, in any letter case, and status 0 counts as no status.
    const Line lines[] = {
        {"RTSP/1.0 200 OK", 200u, true},
        {"rtsp/1.0 451 Parameter Not Understood", 451u, true},
        {"RTSP/1.0 0 Nothing", std::nullopt, true},
        {"RTSP/1.0", std::nullopt, false},
        {"RTSP/1.0 abc", std::nullopt, false},
        {"HTTP/1.0 200 OK", std::nullopt, true},
        {"GET_PARAMETER * RTSP/1.0", std::nullopt, true},
        {"SET_PARAMETER *", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Line& l : lines) {
        EXPECT_EQ(replyStatus(l.text), l.status) << l.text;
        EXPECT_EQ(requestLine(l.text).has_value(), l.request) << l.text;
    }
    // A version word of more than 31 characters runs into the status field.
    EXPECT_FALSE(replyStatus("RTSP/" + std::string(40, 'x') + " 200 OK").has_value());
    const auto r = requestLine("SET_PARAMETER rtsp://a/b RTSP/1.0");
    // Stops the test here if nothing was parsed, because the checks below dereference the result.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "SET_PARAMETER");
    EXPECT_EQ(r->uri, "rtsp://a/b");
    EXPECT_EQ(r->version, "RTSP/1.0");
}

TEST(EngineFraming, NumbersSaturateInsteadOfWrapping)
{
    EXPECT_EQ(leadingNumber("42abc"), 42u);
    // Twenty digits do not fit in 32 bits. The result stays at the maximum, 4294967295, so an
    // oversized number cannot come back as a small, plausible one.
    EXPECT_EQ(leadingNumber("99999999999999999999"), 0xFFFFFFFFu);
    // Leading blanks are not skipped here, so a caller has to pass the value with its blanks
    // already removed.
    EXPECT_FALSE(leadingNumber(" 1").has_value());
    EXPECT_FALSE(leadingNumber("").has_value());
    EXPECT_EQ(messageCSeq("\r\nCSeq: 65536"), 65536u) << "not cut to 16 bits: it must not match CSeq 0";
}

}  // namespace
}  // namespace stream::rtsp
