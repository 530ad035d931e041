// The UDP receiver against the simulated stream server's RTP sender over
// loopback: how each kind of datagram ends or continues a reception, the
// deadlines on a clock the test moves, and senders other than the server.

#include "receive_fixture.h"

#include "stream/rtsp/rtp_datagram.h"
#include "tools/camsim/streamserver/rtp_sender_source.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

using namespace rtsptest;
using namespace stream::rtsp;
using camsim::streamserver::PlaceholderAsfSource;
using camsim::streamserver::RtpFault;
using camsim::streamserver::RtpFaultKind;
using camsim::streamserver::StreamRtpSender;

// Gives `count` datagrams only together with a payloadLimit of 500, which the caller sets in its
// setup.
std::unique_ptr<PlaceholderAsfSource> datagramsOf500(int count)
{
    return std::make_unique<PlaceholderAsfSource>(static_cast<std::uint64_t>(count) * 500);
}

// A fault of the simulated sender and the value lastFailure() must have after it.
struct BadCase {
    std::string name;
    RtpFaultKind fault;
    int outcome;
};

// Test names and failure messages show the row by its name.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadDatagram : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDatagram, EndsTheReceptionWithNoticeFour)
{
    const BadCase& c = GetParam();
    UdpHarness h;
    ASSERT_TRUE(h.beginReception());
    StreamRtpSender sender;
    auto setup = sendTo(h.port());
    setup.payloadLimit = 500;
    // The fault acts at index 3, so datagrams 0, 1 and 2 are in the ring before it. The good ones
    // that the sender still has to send must not get in afterwards.
    setup.plan.faults = {RtpFault{3, c.fault}};
    ASSERT_TRUE(sender.start(setup, datagramsOf500(10)));

    ASSERT_TRUE(h.log.waitFor(kNoticeReceiveError));
    ASSERT_TRUE(h.waitWaiting()) << "back to waiting for the next reception";
    EXPECT_EQ(h.udp->lastFailure(), c.outcome);
    EXPECT_EQ(h.ring.size(), 3u) << "the three datagrams before the bad one, and not the bad one";
    // A bad datagram sets dataTimeout although the test's clock has not moved, so that event alone
    // does not mean a deadline passed. dataEnded stays unset, as it belongs to the end mark.
    EXPECT_TRUE(h.events.firstData.tryWait());
    EXPECT_TRUE(h.events.receptionOver.tryWait());
    EXPECT_TRUE(h.events.dataTimeout.tryWait());
    EXPECT_FALSE(h.events.dataEnded.tryWait());
    EXPECT_EQ(h.log.settle(), std::vector<int>{kNoticeReceiveError});
}

// An oversized datagram counts as a failed read, not as a malformed one. A short header and an
// extension past the end share one outcome.
INSTANTIATE_TEST_SUITE_P(Table, BadDatagram,
                         ::testing::Values(BadCase{"payload_type_96", RtpFaultKind::WrongPayloadType, kDatagramWrongType},
                                           BadCase{"with_csrc", RtpFaultKind::WithCsrc, kDatagramHasCsrc},
                                           BadCase{"2049_bytes", RtpFaultKind::Oversize, kDatagramReadFailed},
                                           BadCase{"under_12_bytes", RtpFaultKind::Undersize, kDatagramMalformed},
                                           BadCase{"extension_past_the_end", RtpFaultKind::ExtensionPastEnd,
                                                   kDatagramMalformed}),
                         [](const auto& info) { return info.param.name; });

TEST(UdpReceiver, AFullRingEndsTheReceptionWithNoticeFour)
{
    UdpHarness h;
    ASSERT_TRUE(h.beginReception());
    StreamRtpSender sender;
    auto setup = sendTo(h.port());
    setup.payloadLimit = 100;
    // Nothing takes datagrams out of the ring here, so it fills up. The 300 datagrams and the end
    // mark must outnumber its capacity; a ring that held all 301 would end the reception with the
    // end mark instead.
    ASSERT_TRUE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(300 * 100)));
    ASSERT_TRUE(h.log.waitFor(kNoticeReceiveError));
    EXPECT_EQ(h.udp->lastFailure(), kDatagramRingFull);
    EXPECT_EQ(h.ring.size(), h.ring.capacity());
    EXPECT_TRUE(h.events.dataTimeout.tryWait());
}

TEST(UdpReceiver, TheEndMarkIsStoredThenNoticeSeven)
{
    UdpHarness h;
    ASSERT_TRUE(h.beginReception());
    StreamRtpSender sender;
    auto setup = sendTo(h.port());
    setup.payloadLimit = 500;
    ASSERT_TRUE(sender.start(setup, datagramsOf500(5)));
    ASSERT_TRUE(h.log.waitFor(kNoticeEndOfStream));
    ASSERT_TRUE(h.waitWaiting());
    // Has to be an ASSERT: the loop below takes exactly six entries and keeps the length of the
    // last, which is the end mark since the ring hands them out in order of arrival.
    ASSERT_EQ(h.ring.size(), 6u) << "five datagrams and the end mark";
    std::vector<std::uint8_t> slot(8000);
    std::size_t length = 0;
    for (int i = 0; i < 6; ++i)
        length = h.ring.Get(slot);
    EXPECT_EQ(checkDatagram(std::span<const std::uint8_t>(slot.data(), length)), kDatagramEndOfStream);
    EXPECT_TRUE(h.events.dataEnded.tryWait());
    EXPECT_TRUE(h.events.receptionOver.tryWait());
    EXPECT_FALSE(h.events.dataTimeout.tryWait());
    EXPECT_EQ(h.log.settle(), std::vector<int>{kNoticeEndOfStream});
}

TEST(UdpReceiver, TenSecondsOfSilenceGiveNoticeEight)
{
    UdpHarness h;
    ASSERT_TRUE(h.beginReception());
    StreamRtpSender sender;
    auto setup = sendTo(h.port());
    // The sender falls silent after its data instead of sending the end mark, which would end the
    // reception before any deadline.
    setup.endOfStreamWhenDry = false;
    ASSERT_TRUE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(3 * 1400)));
    // All three datagrams must be in before the clock moves, because the silence is measured from
    // the last one.
    ASSERT_TRUE(h.waitTaken(3));
    EXPECT_TRUE(h.events.firstData.tryWait());

    h.clock.advance(9900ms);
    // Moving the clock wakes nobody. This gives the receiver 100 ms of real time to look at the
    // new time and, wrongly, end the reception.
    kdtest::pumpEvents(100ms);
    EXPECT_EQ(h.udp->state(), UdpReceiver::kReceiving) << "9.9 s of silence are not yet the end";
    EXPECT_TRUE(h.log.settle().empty());

    // 9900 + 100 ms reaches the ten seconds exactly.
    h.clock.advance(100ms);
    ASSERT_TRUE(h.log.waitFor(kNoticeDataStopped));
    ASSERT_TRUE(h.waitWaiting());
    EXPECT_TRUE(h.events.dataTimeout.tryWait());
    EXPECT_TRUE(h.events.receptionOver.tryWait());
    // The mark is for receptions that never got a datagram; here three had come.
    EXPECT_EQ(h.udp->noDataMark(), 0);
}

TEST(UdpReceiver, NoDatagramWithinTwentySecondsMarks302)
{
    UdpHarness h;
    ASSERT_TRUE(h.beginReception());
    // No sender is started. 19.9 s is already past the ten-second limit on silence, which
    // therefore does not apply before the first datagram.
    h.clock.advance(19900ms);
    kdtest::pumpEvents(100ms);
    EXPECT_FALSE(h.events.firstData.tryWait());
    h.clock.advance(100ms);
    ASSERT_TRUE(h.waitWaiting());
    EXPECT_EQ(h.udp->noDataMark(), UdpReceiver::kNoDataMark);
    // firstData is set here without any data, so whoever waits for it has to read noDataMark() to
    // tell the two cases apart.
    EXPECT_TRUE(h.events.firstData.tryWait()) << "releases the caller of StartReceive at once";
    EXPECT_TRUE(h.events.dataTimeout.tryWait());
    EXPECT_TRUE(h.events.receptionOver.tryWait());
    EXPECT_TRUE(h.log.settle().empty()) << "no notice: StartReceive reports it";

    ASSERT_TRUE(h.beginReception());
    EXPECT_EQ(h.udp->noDataMark(), 0) << "the next reception starts without the mark";
}

TEST(UdpReceiver, AStopEndsTheReceptionOneSecondLaterWithoutNotice)
{
    UdpHarness h;
    ASSERT_TRUE(h.beginReception());
    StreamRtpSender sender;
    auto setup = sendTo(h.port());
    setup.endOfStreamWhenDry = false;
    ASSERT_TRUE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(2 * 1400)));
    ASSERT_TRUE(h.waitTaken(2));
    h.events.receiverStop.set();
    // The pump comes before the clock is moved so that the receiver sees the stop at the old time.
    // The second it still waits then ends with the advance below.
    kdtest::pumpEvents(100ms);  // the receiver looks for it after each empty 10 ms wait
    EXPECT_EQ(h.udp->state(), UdpReceiver::kReceiving);
    h.clock.advance(1000ms);
    ASSERT_TRUE(h.waitWaiting());
    EXPECT_TRUE(h.events.receptionOver.tryWait());
    EXPECT_FALSE(h.events.dataTimeout.tryWait());
    EXPECT_TRUE(h.log.settle().empty());
}

TEST(UdpReceiver, AStopLeftFromAnEarlierReceptionDoesNotEndTheNextOne)
{
    UdpHarness h;
    // Set before the reception begins, as a stop that came too late for the previous one would be.
    h.events.receiverStop.set();
    ASSERT_TRUE(h.beginReception());
    // Longer than the one second a stop takes to act, and far below the twenty seconds allowed for
    // the first datagram, so only the old stop could end the reception here.
    h.clock.advance(1500ms);
    kdtest::pumpEvents(100ms);
    EXPECT_EQ(h.udp->state(), UdpReceiver::kReceiving);
    EXPECT_FALSE(h.events.receptionOver.tryWait());
}

TEST(UdpReceiver, ForeignSendersAreCountedAndIgnoredWhileTheStreamGoesOn)
{
    UdpHarness h;
    ASSERT_TRUE(h.beginReception());
    StreamRtpSender sender;
    auto setup = sendTo(h.port());
    setup.payloadLimit = 500;
    // Three datagrams from another address at index 2. They add to foreignDatagrams() but not to
    // the ring, which holds the 6 of the stream and the end mark.
    setup.plan.faults = {RtpFault{2, RtpFaultKind::Foreign, 3}};
    ASSERT_TRUE(sender.start(setup, datagramsOf500(6)));
    ASSERT_TRUE(h.log.waitFor(kNoticeEndOfStream));
    EXPECT_EQ(h.udp->foreignDatagrams(), 3u);
    EXPECT_EQ(h.ring.size(), 7u) << "every datagram of the server and its end mark";
    EXPECT_EQ(h.log.settle(), std::vector<int>{kNoticeEndOfStream});
}

// Datagrams that follow the end mark in the same tick belong to no
// reception: they are not read, and signal nothing.
TEST(UdpReceiver, NothingIsReadAfterTheEndMark)
{
    UdpHarness h;
    const int out = loopbackUdpSocket();
    const sockaddr_in to = loopbackAddress(h.port());
    // `end` has the extension bit, a length of one word and the lowest bit of that word set. `bad`
    // has payload type 96, which would bring a receive error and set dataTimeout if it were read.
    const std::vector<std::uint8_t> end{0x90, 101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<std::uint8_t> bad{0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto* d : {&end, &bad})
        ::sendto(out, d->data(), d->size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(out);
    // Begins only now, with both datagrams already queued on the receiver's socket, so the second
    // is there to be read as soon as the first has ended the reception.
    ASSERT_TRUE(h.beginReception());
    ASSERT_TRUE(h.log.waitFor(kNoticeEndOfStream));
    ASSERT_TRUE(h.waitWaiting());
    EXPECT_EQ(h.udp->datagramsTaken(), 1u);
    EXPECT_FALSE(h.events.dataTimeout.tryWait());
    EXPECT_EQ(h.log.settle(), std::vector<int>{kNoticeEndOfStream});
}

}  // namespace
