// Each transport fault and answer policy of the simulator, seen from a
// plain UDP client.

#include <chrono>

#include "camsim_test_support.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/fault_plan.h"

namespace camsimtest {
namespace {

using CamsimFaults = ClearedSimulatorFixture;

// A get_version request with sequence 0x0021 and the reply a faultless camera gives. The tests
// below set a fault on the simulator, send this and look at how the reply differs from
// kVersionReply; many then ask again to show that the fault is used up.
constexpr const char* kVersion = "21 00 01 00";
constexpr const char* kVersionReply = "21 00 00 00 0c 00 14 00 6e 00";

TEST_F(CamsimFaults, DropCountsRepliesAndCanTargetOneCommand)
{
    // No command is named, so replies to different commands use up the same count: the nop and the
    // first version request get nothing, the third request is answered.
    sim.dropReplies(2);
    EXPECT_TRUE(silentFor("01 00 00 00"));
    EXPECT_TRUE(silentFor(kVersion));
    EXPECT_EQ(toHex(ask(kVersion)), kVersionReply);

    // kAlways never runs out, so the second version request is still unanswered after the nop got
    // through. Only clearFaults() ends the rule. With three requests in each part and one after
    // the clearing, the log holds seven.
    sim.dropReplies(camsim::kAlways, camsim::code::kGetVersion);
    EXPECT_TRUE(silentFor(kVersion));
    EXPECT_EQ(toHex(ask("02 00 00 00")), "02 00 00 00 00 00");
    EXPECT_TRUE(silentFor(kVersion));

    sim.clearFaults();
    EXPECT_EQ(toHex(ask(kVersion)), kVersionReply);
    // Dropped requests are logged all the same.
    EXPECT_EQ(sim.log().size(), 7u);
}

TEST_F(CamsimFaults, DelayHoldsTheReplyBack)
{
    const auto delay = std::chrono::milliseconds(300);
    sim.delayReplies(delay, camsim::code::kGetVersion);
    // Other commands are not delayed: this one's reply comes back first.
    // The delay runs from the simulator's receipt, which can come before a
    // clock read taken after the send returns: read the clock first.
    const auto sent = std::chrono::steady_clock::now();
    // Both requests go out before anything is received, otherwise the nop could not overtake the
    // delayed reply.
    client.send(hex(kVersion), sim.port());
    client.send(hex("02 00 00 00"), sim.port());
    auto first = client.receive(kReplyTimeout);
    ASSERT_TRUE(first);
    EXPECT_EQ(toHex(first->bytes), "02 00 00 00 00 00");
    auto second = client.receive(kReplyTimeout);
    ASSERT_TRUE(second);
    EXPECT_EQ(toHex(second->bytes), kVersionReply);
    // Only a lower bound is checked, so a slow machine cannot make this fail.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, delay);

    // A delay of zero, given for all commands, turns the delay off again.
    sim.delayReplies(std::chrono::milliseconds(0));
    EXPECT_EQ(toHex(ask(kVersion)), kVersionReply);
}

TEST_F(CamsimFaults, DuplicateSendsTheReplyTwice)
{
    sim.duplicateReplies(1);
    EXPECT_EQ(toHex(ask(kVersion)), kVersionReply);
    // The copy has to be read here, or the next ask() would take it for its own reply.
    auto copy = client.receive(kReplyTimeout);
    ASSERT_TRUE(copy);
    EXPECT_EQ(toHex(copy->bytes), kVersionReply);
    EXPECT_EQ(toHex(ask("03 00 00 00")), "03 00 00 00 00 00");
    // Silence after the next command's reply shows that the count of 1 covered the version reply
    // only.
    EXPECT_FALSE(client.receive(kSilenceTimeout));
}

TEST_F(CamsimFaults, ForeignAddressAnswersFromASecondLoopbackAddress)
{
    // The test makes sense only if the simulator got its second loopback address, so it stops here
    // otherwise.
    ASSERT_EQ(sim.foreignAddress(), "127.0.0.2");
    sim.answerFromForeignAddress(1);
    client.send(hex(kVersion), sim.port());
    auto reply = client.receive(kReplyTimeout);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->fromAddress, "127.0.0.2");
    // The port stays the same; the sender's address is the only sign that the reply is foreign.
    EXPECT_EQ(reply->fromPort, sim.port());
    EXPECT_EQ(toHex(reply->bytes), kVersionReply);

    client.send(hex(kVersion), sim.port());
    reply = client.receive(kReplyTimeout);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->fromAddress, "127.0.0.1");
}

TEST_F(CamsimFaults, StaleSequenceComesBeforeTheRightReply)
{
    sim.sendStaleSequenceFirst(1);
    // The stale datagram is the full reply with the sequence lowered by one, 0x21 to 0x20. The
    // right one follows as a second datagram and must be read before the next request.
    EXPECT_EQ(toHex(ask(kVersion)), "20 00 00 00 0c 00 14 00 6e 00");
    auto right = client.receive(kReplyTimeout);
    ASSERT_TRUE(right);
    EXPECT_EQ(toHex(right->bytes), kVersionReply);
    // Sequence 0 goes stale as 0xffff.
    sim.sendStaleSequenceFirst(1);
    EXPECT_EQ(toHex(ask("00 00 00 00")), "ff ff 00 00 00 00");
}

TEST_F(CamsimFaults, TruncateAndOversizeChangeTheLength)
{
    // Five is the length kept, which cuts the reply in the middle of its first data word. The next
    // reply is whole again, so the fault covers one reply by default.
    sim.truncateReplies(5);
    EXPECT_EQ(toHex(ask(kVersion)), "21 00 00 00 0c");
    EXPECT_EQ(toHex(ask(kVersion)), kVersionReply);

    sim.oversizeReplies(1);
    client.send(hex(kVersion), sim.port());
    auto big = client.receive(kReplyTimeout);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->length, camsim::kOversizeLength);
    // An assertion that stops the test, because the lines below step ten bytes into the buffer.
    // Those ten are the true reply and the rest is zero filling.
    ASSERT_EQ(big->bytes.size(), 2000u);
    EXPECT_EQ(toHex(Bytes(big->bytes.begin(), big->bytes.begin() + 10)), kVersionReply);
    EXPECT_TRUE(std::all_of(big->bytes.begin() + 10, big->bytes.end(), [](auto b) { return b == 0; }));
}

TEST_F(CamsimFaults, StartFlagMarkSetsTheFlagWordOfOneCommandsReplies)
{
    // The mark is the top bit of the flag word at offset 2: 0x8000 is sent as 00 80. The nop sent
    // first does not match the rule and so leaves its count of 1 alone.
    sim.markStartFlagInReplies(1, camsim::code::kGetVersion);
    EXPECT_EQ(toHex(ask("02 00 00 00")), "02 00 00 00 00 00") << "another command";
    EXPECT_EQ(toHex(ask(kVersion)), "21 00 00 80 0c 00 14 00 6e 00");
    EXPECT_EQ(toHex(ask(kVersion)), kVersionReply) << "one reply only";
    EXPECT_FALSE(sim.startFlag()) << "the camera's own flag stays clear";
}

TEST_F(CamsimFaults, ForcedResultWordReplacesTheResultFieldOnly)
{
    // -3 is sent as fd ff and replaces the word at offset 4, which for this command is the first
    // version value, 12.
    sim.forceResultWord(camsim::code::kGetVersion, -3);
    EXPECT_EQ(toHex(ask(kVersion)), "21 00 00 00 fd ff 14 00 6e 00");
    // set_frame_size keeps its answer at offset 8; the command still runs.
    sim.forceResultWord(camsim::code::kSetFrameSize, 0);
    // 160 x 120 is a size the camera takes, so the forced 0 at offset 8 hides a success, and the
    // state shows the new size.
    EXPECT_EQ(toHex(ask("22 00 71 00 00 00 00 00 00 00 00 00 a0 00 78 00")),
              "22 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(sim.state().frameSize, (camsim::FrameSize{160, 120}));
}

TEST_F(CamsimFaults, RefusedCommandAnswersItsRefusalAndDoesNothing)
{
    sim.refuseCommand(camsim::code::kSetCameraId);
    EXPECT_EQ(toHex(ask("23 00 b1 00 00 00 00 00 00 00 00 00 41 42 43 00 00 00 00 00")),
              "23 00 00 00 01 00");
    // The stored id still begins with the "c" of "camsim", so the refused command changed nothing.
    EXPECT_EQ(sim.state().cameraId[0], 'c');

    struct Case {
        int command;
        const char* request;
        const char* reply;
    };
    // A refusal goes where the command keeps its own answer: 2 at offset 8 for the frame size, 2
    // at offset 6 for the scale factor, and 1 at offset 8, behind a zero address, for the IP
    // address.
    const Case cases[] = {
        {camsim::code::kSetFrameSize, "24 00 71 00 00 00 00 00 00 00 00 00 40 01 f0 00",
         "24 00 00 00 00 00 00 00 02 00"},
        {camsim::code::kSetScaleFactor, "25 00 74 00 00 00 00 00 00 00 00 00 22 00",
         "25 00 00 00 00 00 02 00"},
        {camsim::code::kGetIpAddress, "26 00 a6 00 00 00 00 00 00 00 00 00",
         "26 00 00 00 00 00 00 00 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        sim.refuseCommand(c.command);
        EXPECT_EQ(toHex(ask(c.request)), c.reply);
    }
    // One request above and three from the loop make four; entry 0 is the refused set_camera_id.
    ASSERT_TRUE(sim.waitForRequests(4, kReplyTimeout));
    EXPECT_TRUE(sim.log()[0].refused);

    sim.clearFaults();
    EXPECT_EQ(toHex(ask("27 00 b1 00 00 00 00 00 00 00 00 00 41 42 43 00 00 00 00 00")),
              "27 00 00 00 00 00");
    EXPECT_EQ(sim.state().cameraId[0], 'A');
}

// The plan on its own: several faults on one reply, and rules that do not
// match leave their count alone.
TEST(CamsimFaultPlan, FaultsCombineInOrderAndCountOnlyMatchingReplies)
{
    camsim::FaultPlan plan;
    // A reply holds a sequence number but no command code, which is why apply() is given the code
    // separately.
    const camsim::Datagram reply = hex("05 00 00 00 00 00");
    plan.duplicate(1, camsim::code::kGetVersion);
    plan.staleSequenceFirst(1, camsim::kAnyCommand);
    plan.foreignAddress(camsim::kAlways, camsim::kAnyCommand);

    // The stale copy comes first, with sequence 5 lowered to 4, then the right reply, and both
    // carry the foreign mark. The duplicate rule does not match nop and keeps its count for the
    // next call.
    auto out = plan.apply(camsim::code::kNop, reply);  // not the duplicated command
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(toHex(out[0].bytes), "04 00 00 00 00 00");
    EXPECT_EQ(toHex(out[1].bytes), "05 00 00 00 00 00");
    EXPECT_TRUE(out[0].fromForeignAddress && out[1].fromForeignAddress);

    out = plan.apply(camsim::code::kGetVersion, reply);
    ASSERT_EQ(out.size(), 2u);  // the right one and its copy; stale used up
    EXPECT_EQ(out[0].bytes, reply);
    EXPECT_EQ(out[1].bytes, reply);

    plan.truncate(100, 1, camsim::kAnyCommand);  // longer than the reply: unchanged
    out = plan.apply(camsim::code::kNop, reply);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, reply);

    // Needed to end the foreign-address rule, which was set with kAlways and would not run out.
    plan.clear();
    out = plan.apply(camsim::code::kNop, reply);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].fromForeignAddress);
}

}  // namespace
}  // namespace camsimtest
