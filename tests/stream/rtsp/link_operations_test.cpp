// The link's operations in each state of the engine, and the result codes
// they leave: a table over a fake engine.

#include "link_fake_engine.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

using namespace rtsptest;
using stream::rtsp::EngineSession;

enum class Operation { Open, OpenEqualPorts, Close, StartReceive, StopReceive, Reply };

// A row names the state the engine is put into, the operation called, and the return value and
// LastError expected from it. The fields with defaults change the fake engine's answers, so most
// rows can leave them out.
struct OperationCase {
    std::string name;
    EngineSession state;
    Operation operation;
    bool result;
    int code;
    // Script changes for the row.
    bool connectOk = true;
    // Takes effect only when connectOk is false.
    int connectFailure = 0;
    bool playOk = true;
    bool replyOk = true;
    int closesAfter = 0;  // engine Close calls the operation made
};

// Test names and failure messages show the row by its name.
void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(LinkOperation, ResultAndCode)
{
    const OperationCase& c = GetParam();
    LinkHarness h;
    // The fake engine keeps a reference to this script, so changes made after the harness is built
    // still reach it.
    h.script.connectOk = c.connectOk;
    h.script.connectFailure = c.connectFailure;
    h.script.playOk = c.playOk;
    h.script.replyOk = c.replyOk;
    // The state is set without a Connect, so the RTP slot holds no socket. That is enough here:
    // the one row that gets as far as Play has it refused before the socket is looked at.
    h.engine->force(c.state);
    std::array<char, 16> host{};
    bool result = false;
    switch (c.operation) {
    case Operation::Open: result = h.link.Open("127.0.0.1", h.log.id(), NoticeLog::kMessage, 554, 0, 0, host); break;
    case Operation::OpenEqualPorts:
        result = h.link.Open("127.0.0.1", h.log.id(), NoticeLog::kMessage, 554, 6970, 6970, host);
        break;
    case Operation::Close: result = h.link.Close(); break;
    case Operation::StartReceive: result = h.link.StartReceive(); break;
    case Operation::StopReceive: result = h.link.StopReceive(); break;
    case Operation::Reply: result = h.link.SendCaptureTriggerReply(7); break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(h.link.LastError(), c.code);
    // Shows whether the link cleaned up the engine after a failure, which the return value and the
    // code alone would not tell.
    EXPECT_EQ(h.engine->closes.load(), c.closesAfter);
}

// Makes a row for an Open whose Connect fails with engineCode, which the link turns into linkCode.
// A refused connection, for example, goes in as 10061 and comes out as 101.
OperationCase openFailing(std::string name, int engineCode, int linkCode, int closes)
{
    OperationCase c{std::move(name), EngineSession::Init, Operation::Open, false, linkCode};
    c.connectOk = false;
    c.connectFailure = engineCode;
    c.closesAfter = closes;
    return c;
}

// Changes one field by name, so the row need not spell out the defaults that stand before it.
OperationCase withPlayRefused(OperationCase c)
{
    c.playOk = false;
    return c;
}

OperationCase withReplyRefused(OperationCase c)
{
    c.replyOk = false;
    return c;
}

// The failing opens fall into two groups. Socket errors of 10000 and above are translated to 101
// or 102, and the engine is not closed. The engine's own codes, 101, 104 and 106, are passed on
// unchanged after one Close, because part of the connection may exist by then. The row
// close_when_ready spells out the defaults only to reach its last field, the one expected Close.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkOperation,
    ::testing::Values(
        OperationCase{"open_connects", EngineSession::Init, Operation::Open, true, 100},
        OperationCase{"open_when_ready", EngineSession::Ready, Operation::Open, false, 103},
        OperationCase{"open_when_playing", EngineSession::Playing, Operation::Open, false, 103},
        OperationCase{"open_with_equal_ports", EngineSession::Init, Operation::OpenEqualPorts, false, 106},
        openFailing("open_refused", 10061, 101, 0),
        openFailing("open_unreachable", 10065, 101, 0),
        openFailing("open_reset", 10054, 102, 0),
        openFailing("open_chain_timed_out", 104, 104, 1),
        openFailing("open_chain_refused", 101, 101, 1),
        openFailing("open_rtp_socket_failed", 106, 106, 1),
        OperationCase{"close_not_connected", EngineSession::Init, Operation::Close, false, 202},
        OperationCase{"close_while_receiving", EngineSession::Playing, Operation::Close, false, 203},
        OperationCase{"close_when_ready", EngineSession::Ready, Operation::Close, true, 200, true, 0, true, true, 1},
        OperationCase{"start_not_connected", EngineSession::Init, Operation::StartReceive, false, 305},
        OperationCase{"start_while_receiving", EngineSession::Playing, Operation::StartReceive, false, 306},
        withPlayRefused(OperationCase{"start_play_refused", EngineSession::Ready, Operation::StartReceive, false, 301}),
        OperationCase{"stop_not_connected", EngineSession::Init, Operation::StopReceive, false, 405},
        OperationCase{"stop_not_receiving", EngineSession::Ready, Operation::StopReceive, false, 406},
        OperationCase{"reply_not_connected", EngineSession::Init, Operation::Reply, false, 501},
        withReplyRefused(OperationCase{"reply_refused", EngineSession::Ready, Operation::Reply, false, 500}),
        OperationCase{"reply_when_ready", EngineSession::Ready, Operation::Reply, true, 0},
        OperationCase{"reply_while_receiving", EngineSession::Playing, Operation::Reply, true, 0}),
    [](const auto& info) { return info.param.name; });

TEST(LinkOpen, EqualPortsNeverReachTheEngine)
{
    LinkHarness h;
    std::array<char, 16> host{};
    EXPECT_FALSE(h.link.Open("127.0.0.1", h.log.id(), NoticeLog::kMessage, 554, 5000, 5000, host));
    // The link itself refuses equal ports. Its second Open below succeeds, so the refusal leaves
    // nothing behind.
    EXPECT_EQ(h.engine->connects.load(), 0);
    EXPECT_TRUE(h.link.Open("127.0.0.1", h.log.id(), NoticeLog::kMessage, 554, 0, 0, host)) << "0 and 0 are not equal ports";
}

TEST(LinkOpen, GivesTheHostNameAndTakesDatagramsOnlyFromTheServer)
{
    LinkHarness h;
    // Five bytes hold four characters and the NUL, so "sim-host" is cut after "sim-".
    std::array<char, 5> host{};
    ASSERT_TRUE(h.link.Open("localhost", h.log.id(), NoticeLog::kMessage, 554, 0, 0, host));
    EXPECT_STREQ(host.data(), "sim-") << "cut to the buffer, NUL-terminated";
    // The name given to Open is resolved to an address, against which the sources of datagrams can
    // be compared.
    EXPECT_EQ(h.link.serverAddress(), kLoopback);
}

TEST(LinkStart, APlayRefusedEndsTheStoreAgain)
{
    LinkHarness h;
    ASSERT_TRUE(h.open());
    // Changed only after open, so that the connection succeeds and just the PLAY is refused.
    h.script.playOk = false;
    // The receivers are made ready before PLAY is sent, since data may follow it at once. A
    // refusal must therefore undo that work: both receivers go back to waiting and the store is
    // closed.
    EXPECT_FALSE(h.link.StartReceive());
    EXPECT_TRUE(h.waitReceiversWaiting()) << "reception-over reached the RTP receiver";
    EXPECT_FALSE(h.link.rtpReceiver().store().isOpen());
}

TEST(LinkReply, HandsTheCodeToTheEngine)
{
    LinkHarness h;
    ASSERT_TRUE(h.open());
    EXPECT_TRUE(h.link.SendCaptureTriggerReply(-3));
    // lastReply starts at -1, so -3 shows both that the call arrived and that a negative code
    // passes unchanged.
    EXPECT_EQ(h.engine->lastReply.load(), -3);
}

}  // namespace
