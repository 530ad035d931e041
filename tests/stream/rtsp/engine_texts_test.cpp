// The engine's texts, byte for byte, and the answers to the server's
// requests.

#include "stream/rtsp/rtsp_comm_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace stream::rtsp {
namespace {

// Each row compares a whole request with its expected text, so a changed space or line end fails.
// An empty URL becomes `*`, and a missing session number leaves out the whole Session line.
// Content-Length counts the body alone: "RecTrigger\nHostName\r\n" is 11 + 8 + 2 = 21 bytes, and
// the line end that follows the body is not counted.
TEST(EngineTexts, RequestTable)
{
    const std::string url = "rtsp://127.0.0.1:554/rtsp.asf";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {optionsRequest("127.0.0.1", 1),
         "OPTIONS 127.0.0.1 RTSP/1.0 \r\nCSeq: 1\r\nUser-Agent: RTSP-Client program/0.1 (Windows)\r\n\r\n"},
        {describeRequest(url, 2),
         "DESCRIBE rtsp://127.0.0.1:554/rtsp.asf RTSP/1.0 \r\nCSeq: 2\r\nAccept: application/sdp;\n\r\n\r\n"},
        {setupRequest(url, 3, 40000),
         "SETUP rtsp://127.0.0.1:554/rtsp.asf RTSP/1.0 \r\nCSeq: 3\r\nTransport: rtp/avp;port=40000\r\n\r\n"},
        {playRequest(url, 5, 77),
         "PLAY rtsp://127.0.0.1:554/rtsp.asf RTSP/1.0 \r\nCSeq: 5\r\nSession:77\r\nRange: smpte=00:00:00-\n\r\n\r\n"},
        {playRequest(url, 5, std::nullopt),
         "PLAY rtsp://127.0.0.1:554/rtsp.asf RTSP/1.0 \r\nCSeq: 5\r\nRange: smpte=00:00:00-\n\r\n\r\n"},
        {pauseRequest(65535), "PAUSE * RTSP/1.0 \r\nCSeq: 65535\r\n\r\n"},
        {teardownRequest(0), "TEARDOWN * RTSP/1.0 \r\nCSeq: 0\r\n\r\n"},
        {parameterRequest("GET_PARAMETER", url, 4, "RecTrigger\nHostName\r\n"),
         "GET_PARAMETER rtsp://127.0.0.1:554/rtsp.asf RTSP/1.0 \r\nCSeq: 4\r\nContent-Length: 21\r\n"
         "Content-type:text/parameters\r\n\r\nRecTrigger\nHostName\r\n\r\n"},
        {parameterRequest("SET_PARAMETER", "", 9, "RespStatus: 0\r\n"),
         "SET_PARAMETER * RTSP/1.0 \r\nCSeq: 9\r\nContent-Length: 15\r\n"
         "Content-type:text/parameters\r\n\r\nRespStatus: 0\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(EngineTexts, BaseUrlHasPortAndSlashOnlyForNonZeroPorts)
{
    EXPECT_EQ(baseUrl("127.0.0.1", 0), "rtsp://127.0.0.1");
    // Port 0 leaves out the trailing slash as well as the number, so code that appends a path must
    // allow for both forms.
    EXPECT_EQ(baseUrl("127.0.0.1", 8554), "rtsp://127.0.0.1:8554/");
    EXPECT_EQ(baseUrl("streamhost", 65535), "rtsp://streamhost:65535/");
}

TEST(EngineTexts, OkAnswerIsExactAndBounded)
{
    // The 11 covers "RecTrigger\n" alone, not the closing line end after it.
    EXPECT_EQ(okAnswer(7, 1234, "RecTrigger\n").value_or("<none>"),
              "RTSP/1.0 200 OK\r\nCSeq: 7\r\nContent-type:text/parameters\r\nSession: 1234\r\n"
              "Content-Length: 11\r\n\r\nRecTrigger\n\r\n");
    EXPECT_EQ(okAnswer(0, -1, "").value_or("<none>"),
              "RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-type:text/parameters\r\nSession: -1\r\n"
              "Content-Length: 0\r\n\r\n\r\n");
    // The whole answer, with its NUL, fits into 2048 bytes or is refused.
    const std::string head = okAnswer(1, 1, "").value();
    // The head built with an empty body is 91 bytes and has the one-digit length 0. A body near
    // the limit needs four digits, hence the 3. That leaves 2048 - 1 - 91 - 3 = 1953 bytes of
    // body, and one byte more must be refused.
    const std::size_t room = kAnswerBufferSize - 1 - head.size() - 3;  // three more length digits
    EXPECT_TRUE(okAnswer(1, 1, std::string(room, 'b')).has_value());
    EXPECT_FALSE(okAnswer(1, 1, std::string(room + 1, 'b')).has_value());
}

TEST(EngineTexts, StatusAnswersAreDatedInEnglishUtc)
{
    const std::time_t t = 1767225600 + 3 * 3600 + 4 * 60 + 5;  // 1 Jan 2026 03:04:05 UTC
    EXPECT_EQ(statusAnswer(451, 12, t),
              "RTSP/1.0 451 Parameter Not Understood\r\nCSeq: 12\r\nDate: 01 Jan 2026 03:04:05 GMT\r\n\r\n");
    // 26 bytes of status line and 9 of CSeq make the 35 compared; the date after them is checked
    // in full above.
    EXPECT_EQ(statusAnswer(400, 1, t).substr(0, 35), "RTSP/1.0 400 Bad Request\r\nCSeq: 1\r\n");
    // The cut at 38 falls two bytes into the CSeq line, which is enough to show that the 36 bytes
    // of status line end where they should.
    EXPECT_EQ(statusAnswer(500, 1, t).substr(0, 38), "RTSP/1.0 500 Internal Server Error\r\nCS");
    EXPECT_EQ(reasonPhrase(911), "Extended Error:");
    EXPECT_EQ(reasonPhrase(999), "Invalid Method");
}

}  // namespace
}  // namespace stream::rtsp
