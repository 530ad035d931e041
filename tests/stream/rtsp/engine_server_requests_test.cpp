// The server's own requests to a connected engine: the exact answers, the
// capture notices, and the answers kept within their 2048 bytes.

#include "engine_fixture.h"

#include <ostream>

namespace enginetest {
namespace {

// One request from the server and what must come of it. answerBody is compared only for status
// 200. The notices are compared whole and in order for every row, so an empty list demands that
// none was raised.
struct ServerRequestCase {
    const char* name;
    std::string method;
    std::string body;
    int status;               // of the answer
    std::string answerBody;   // 200 answers
    std::vector<int> notices;
};

// Test output names the row, not its bytes.
void PrintTo(const ServerRequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServerRequestTable : public EngineTest, public ::testing::WithParamInterface<ServerRequestCase> {};

TEST_P(ServerRequestTable, AnswersExactly)
{
    const ServerRequestCase& c = GetParam();
    ASSERT_TRUE(connect());
    // A method other than GET_PARAMETER is sent as SET_PARAMETER, so a new row with a third method
    // would not test that method.
    ASSERT_TRUE(c.method == "GET_PARAMETER" ? server.sendGetParameter(c.body) : server.sendSetParameter(c.body));
    ASSERT_TRUE(server.waitForAnswers(1, 5s));
    // The answer alone does not show that no notice follows, so this gives a late one time to
    // arrive before the list is compared.
    kdtest::pumpEvents(50ms);
    const sim::WireMessage answer = server.answers().front();
    EXPECT_EQ(answer.status, c.status);
    // The server numbers its requests separately from the engine, which has used up several
    // numbers of its own while connecting. The answer must echo the server's number.
    EXPECT_EQ(answer.cseq, 1u) << "the server's CSeq";
    if (c.status == 200) {
        // The whole answer as sent, with its final CR LF, ends the bytes the
        // server received.
        const std::string sent = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-type:text/parameters\r\nSession: 20240611\r\n"
                                 "Content-Length: " +
                                 std::to_string(c.answerBody.size()) + "\r\n\r\n" + c.answerBody + "\r\n";
        const std::string received = server.connectionBytes().back();
        // Without this check a short capture would make the unsigned subtraction below wrap round,
        // and substr would throw.
        ASSERT_GE(received.size(), sent.size());
        EXPECT_EQ(received.substr(received.size() - sent.size()), sent);
        EXPECT_EQ(answer.body, c.answerBody);
    } else {
        // The Date value differs on each run, so the answer is compared only up to "Date: " and
        // then again at its end. The last 8 bytes are the 4 of " GMT" and two CR LF pairs.
        const std::string head = "RTSP/1.0 " + std::to_string(c.status) + " " +
                                 (c.status == 451 ? "Parameter Not Understood" : "Internal Server Error") +
                                 "\r\nCSeq: 1\r\nDate: ";
        EXPECT_EQ(answer.bytes.substr(0, head.size()), head);
        EXPECT_EQ(answer.bytes.substr(answer.bytes.size() - 8), " GMT\r\n\r\n");
    }
    // In the row unknownAfterKnown the valid RecTrigger line comes first and still raises no
    // notice: one unknown line refuses the whole request before any of it takes effect.
    EXPECT_EQ(notices, c.notices);
}

// Each of the 140 lines asks for a value that is answered with the 16 bytes of "HostName:cam-01"
// and its LF. That makes 2240 bytes, more than the 2048 an answer may hold, while the request
// itself is only 1400 bytes.
const std::string kManyHostNames = [] {
    std::string body;
    for (int i = 0; i < 140; ++i)
        body += "HostName\r\n";
    return body;
}();

// The two methods treat unknown names differently. A GET leaves them out and still answers 200, as
// getSeveral does with Speed, while a SET is refused with 451. A line that starts with # is
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Engine, ServerRequestTable,
    ::testing::Values(
        ServerRequestCase{"recTriggerOn", "SET_PARAMETER", "RecTrigger: 1\r\n", 200, "RecTrigger\n", {1}},
        ServerRequestCase{"recTriggerOff", "SET_PARAMETER", "RecTrigger: 0\r\n", 200, "RecTrigger\n", {2}},
        ServerRequestCase{"recTriggerOtherValueStops", "SET_PARAMETER", "RecTrigger: 5\r\n", 200, "RecTrigger\n", {2}},
        ServerRequestCase{"hostNameOnly", "SET_PARAMETER", "HostName:other\r\n", 200, "HostName\n", {}},
        ServerRequestCase{"commentOnly", "SET_PARAMETER", "#RecTrigger: 1\r\n", 200, "", {}},
        ServerRequestCase{"unknownLine", "SET_PARAMETER", "Speed: 2\r\n", 451, "", {}},
        ServerRequestCase{"unknownAfterKnown", "SET_PARAMETER", "RecTrigger: 1\r\nSpeed: 2\r\n", 451, "", {}},
        ServerRequestCase{"overLongLine", "SET_PARAMETER", "HostName:" + std::string(300, 'x') + "\r\n", 451, "", {}},
        ServerRequestCase{"getHostName", "GET_PARAMETER", "HostName\r\n", 200, "HostName:cam-01\n", {}},
        ServerRequestCase{"getSeveral", "GET_PARAMETER", "RecTrigger\r\nSpeed\r\nMaxBitRate\r\n", 200,
                          "RecTrigger:0\nMaxBitRate:0\n", {}},
        ServerRequestCase{"getNothingKnown", "GET_PARAMETER", "Speed\r\n", 200, "", {}},
        ServerRequestCase{"getTooMuchForTheAnswer", "GET_PARAMETER", kManyHostNames, 500, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ASetHostNameIsWhatTheServerReadsBack)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(server.sendSetParameter("HostName: cam-02\r\n"));
    // The first answer must be in before the GET goes out, so that index 1 below is surely the
    // answer to the GET.
    ASSERT_TRUE(server.waitForAnswers(1, 5s));
    ASSERT_TRUE(server.sendGetParameter("HostName\r\n"));
    ASSERT_TRUE(server.waitForAnswers(2, 5s));
    EXPECT_EQ(server.answers()[1].body, "HostName: cam-02\n");
    // The value is everything after the colon, its leading blank included. The read-back therefore
    // repeats the blank too.
    EXPECT_EQ(engine->Parameters().hostName, " cam-02");
}

TEST_F(EngineTest, OptionsAndOtherServerRequestsGetNoAnswerUnknownMethodsA400)
{
    ASSERT_TRUE(connect());
    ASSERT_TRUE(server.sendOptions());
    ASSERT_TRUE(server.sendRaw("PLAY * RTSP/1.0\r\nCSeq: 5\r\n\r\n"));
    // FETCH goes last on purpose: requests are read in order, so its answer shows that the two
    // before it were already passed over.
    ASSERT_TRUE(server.sendRaw("FETCH * RTSP/1.0\r\nCSeq: 9\r\n\r\n"));
    ASSERT_TRUE(server.waitForAnswers(1, 5s));
    kdtest::pumpEvents(100ms);
    const auto answers = server.answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 400);
    EXPECT_EQ(answers[0].cseq, 9u);
    // The 35 bytes are the status line with its CR LF, 26, and the CSeq line with its CR LF, 9.
    EXPECT_EQ(answers[0].bytes.substr(0, 35), "RTSP/1.0 400 Bad Request\r\nCSeq: 9\r\n");
    // The connection is still in step.
    EXPECT_TRUE(run([&] { return engine->Play(); }));
}

TEST_F(EngineTest, RequestsWithoutCSeqOrFieldsAreDroppedAndTheNextIsServed)
{
    ASSERT_TRUE(connect());
    // The body is exactly the 15 bytes announced. It has to be skipped along with the dropped
    // request, or its text would be read as the start of the next one.
    ASSERT_TRUE(server.sendRaw("SET_PARAMETER * RTSP/1.0\r\nContent-Length: 15\r\n\r\nRecTrigger: 1\r\n"));
    ASSERT_TRUE(server.sendRaw("SET_PARAMETER *\r\nCSeq: 3\r\n\r\n"));
    // The dropped request asked for 1 and this one asks for 0, so the single stop notice tells
    // which of them was served.
    ASSERT_TRUE(server.sendRecTrigger(0));
    ASSERT_TRUE(server.waitForAnswers(1, 5s));
    kdtest::pumpEvents(50ms);
    EXPECT_EQ(server.answers().size(), 1u);
    EXPECT_EQ(notices, std::vector<int>{CRtspComm::kNoticeCaptureStop}) << "only the whole request was served";
}

TEST_F(EngineTest, AServerRequestJoinedToAReplyIsServedToo)
{
    // The engine sends GET_PARAMETER while it connects, so the fault has to be in place before
    // connect().
    server.addFault({"GET_PARAMETER", sim::StepFaultKind::JoinedReply});
    ASSERT_TRUE(connect());
    ASSERT_TRUE(server.waitForAnswers(1, 5s));
    EXPECT_EQ(server.answers()[0].body, "HostName:cam-01\n") << "the reply was read before the request";
}

}  // namespace
}  // namespace enginetest
