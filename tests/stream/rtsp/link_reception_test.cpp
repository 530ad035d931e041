// Receptions through the link: a fake engine stands for the RTSP engine and
// the simulated stream server's RTP sender sends the stream over loopback.

#include "link_fake_engine.h"

#include "tools/camsim/streamserver/rtp_sender.h"
#include "tools/camsim/streamserver/rtp_sender_source.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rtsptest;
using namespace stream::rtsp;
using namespace camsim::streamserver;
using Bytes = std::vector<std::uint8_t>;

// A link whose engine starts and pauses the simulated server's sender.
struct StreamHarness : LinkHarness {
    StreamRtpSender sender;
    // A test may change this and streamLength up to StartReceive, because both are read only when
    // PLAY comes.
    RtpSendSetup setup = sendTo(0);
    std::uint64_t streamLength = 40 * 1400;

    explicit StreamHarness(bool manualClock = false) : LinkHarness(manualClock)
    {
        // By default the stream falls silent at its end without an end mark, so a reception lasts
        // until the test stops it or a deadline passes.
        setup.endOfStreamWhenDry = false;
        // The hook stands for the server's answer to PLAY. It copies the setup, puts in the port
        // of the socket in the RTP slot and starts a new stream from its first byte.
        script.onPlay = [this](std::uint16_t port) {
            RtpSendSetup s = setup;
            s.clientPort = port;
            sender.start(s, std::make_unique<PlaceholderAsfSource>(streamLength));
        };
        // The fake engine calls this both for a Pause asked by the link and for its own pause
        // after data-timeout.
        script.onPause = [this] { sender.pause(); };
    }
    ~StreamHarness() { sender.stop(); }
};

// Reads the store as the session does, until told to stop.
class StoreReader {
public:
    explicit StoreReader(StreamStore& store)
        : thread_([this, &store](std::stop_token stop) {
              // The buffer is kept for the whole life of the thread; each pass copies on only the
              // n bytes that Read filled.
              std::vector<std::uint8_t> chunk(2800);
              while (!stop.stop_requested()) {
                  const std::size_t n = store.Read(chunk);
                  // An empty store gives 0, which is no sign of an end, so the reader sleeps a
                  // moment and asks again.
                  if (n == 0) {
                      std::this_thread::sleep_for(1ms);
                      continue;
                  }
                  // The lock covers only the append. The read and the sleep stay outside it, so
                  // size and bytes do not wait for them.
                  std::lock_guard lock(mutex_);
                  bytes_.insert(bytes_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
              }
          })
    {
    }
    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return bytes_.size();
    }
    Bytes bytes() const
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    mutable std::mutex mutex_;
    Bytes bytes_;
    // Declared last, so the thread starts when the mutex and the buffer exist. It is also
    // destroyed first: a jthread asks its thread to stop and joins it, and only then do the
    // members it uses go away.
    std::jthread thread_;
};

// Gives the placeholder stream as the store should hold it: bytes 86 to 89 set to 0xFF and bytes
// 90 to 109 set to 0. The length must be at least 110, since the loops do not check it.
Bytes patchedPlaceholder(std::size_t length)
{
    Bytes b = PlaceholderAsfSource::bytes(length);
    for (std::size_t i = 86; i < 90; ++i)
        b[i] = 0xFF;
    for (std::size_t i = 90; i < 110; ++i)
        b[i] = 0;
    return b;
}

TEST(LinkReception, TheStreamReachesTheStoreWholeWithItsHeaderPatched)
{
    StreamHarness h;
    // 1000 bytes do not divide the 1400-byte steps of the stream's length: 56000 bytes now travel
    // in 56 datagrams. The comparison thus does not depend on the usual payload size.
    h.setup.payloadLimit = 1000;
    h.setup.plan.faults = {RtpFault{5, RtpFaultKind::Foreign, 3}};
    ASSERT_TRUE(h.open());
    // The reader runs before the reception starts and simply finds the store empty until the first
    // bytes come.
    StoreReader reader(h.link.streamStore());
    ASSERT_TRUE(h.link.StartReceive());
    EXPECT_EQ(h.link.LastError(), 300);
    ASSERT_TRUE(kdtest::waitFor([&] { return reader.size() >= h.streamLength; }, 10000ms));
    EXPECT_EQ(reader.bytes(), patchedPlaceholder(h.streamLength));
    EXPECT_EQ(h.link.udpReceiver().foreignDatagrams(), 3u);
    // Set to a wrong value first, so the check below proves that the call writes it.
    std::uint32_t total = 99;
    EXPECT_EQ(h.link.GetLossRate(total), 1) << "the first number, 1, is one ahead of the expected 0";
    EXPECT_EQ(total, 1u);

    EXPECT_TRUE(h.link.StopReceive());
    EXPECT_EQ(h.link.LastError(), 400);
    EXPECT_TRUE(h.log.settle().empty());
}

// A row gives the sequence number of the first datagram, and the loss rate and the total of losses
// expected after 20 datagrams.
struct FirstNumberCase {
    std::string name;
    std::uint16_t first;
    int rate;
    std::uint32_t total;
};

// Test names and failure messages show the row by its name.
void PrintTo(const FirstNumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkFirstNumber : public ::testing::TestWithParam<FirstNumberCase> {};

// After Open the receiver expects number 0.
TEST_P(LinkFirstNumber, LossesCountedFromTheExpectedZero)
{
    const FirstNumberCase& c = GetParam();
    StreamHarness h;
    h.setup.firstSequence = c.first;
    h.streamLength = 20 * 1400;
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.link.StartReceive());
    // The expected rates hold for a first datagram and the 19 after it. The stream is exactly 20
    // payloads long, so no later number can change them.
    ASSERT_TRUE(kdtest::waitFor([&] { return h.link.rtpReceiver().datagramsProcessed() >= 20; }));
    std::uint32_t total = 0;
    EXPECT_EQ(h.link.GetLossRate(total), c.rate);
    EXPECT_EQ(total, c.total);
    EXPECT_TRUE(h.link.StopReceive());
}

// The rate and the total differ once old losses leave the window. Starting at 5, numbers 0 to 4
// are missing and both stay at 5. Starting at 40000, 99 losses are counted, but only 99 - 19 = 80
// are still marked at the end, while the total keeps 99.
INSTANTIATE_TEST_SUITE_P(Table, LinkFirstNumber,
                         ::testing::Values(FirstNumberCase{"zero", 0, 0, 0}, FirstNumberCase{"five", 5, 5, 5},
                                           // 99 marks, 19 of them pushed out by the 19 numbers that follow.
                                           FirstNumberCase{"forty_thousand", 40000, 80, 99},
                                           // 65530 to 65535 lie 6 to 1 behind 0: each a late datagram.
                                           FirstNumberCase{"six_before_the_wrap", 65530, 6, 6}),
                         [](const auto& info) { return info.param.name; });

TEST(LinkReception, TheFirstPayloadsWaitForAThirdBeforeTheyAreWritten)
{
    StreamHarness h;
    // 210 bytes, each with its own value, so a lost, doubled or misplaced byte shows in the
    // comparison.
    Bytes stream(210);
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<std::uint8_t>(i);
    // Holds back the third datagram for a second, which gives the test time to see the state after
    // just two.
    h.setup.plan.faults = {RtpFault{2, RtpFaultKind::Silence, 1, 1000ms}};
    // Replaces the harness's hook, because this test needs payloads of chosen sizes: 100, 60 and
    // 50 bytes. The patched range ends at byte 109, so it reaches past the first payload into the
    // second, and a patch of the first alone would miss its end.
    h.script.onPlay = [&](std::uint16_t port) {
        RtpSendSetup s = h.setup;
        s.clientPort = port;
        h.sender.start(s, std::make_unique<BufferByteSource>(stream, std::vector<std::size_t>{100, 60, 50}));
    };
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.link.StartReceive());
    // Asks for exactly 2, not at least 2, because the check that follows holds only until the
    // third payload arrives.
    ASSERT_TRUE(kdtest::waitFor([&] { return h.link.rtpReceiver().datagramsProcessed() == 2; }));
    EXPECT_EQ(h.link.streamStore().used(), 0u) << "100 and 60 bytes are gathered, not written";
    ASSERT_TRUE(kdtest::waitFor([&] { return h.link.rtpReceiver().datagramsProcessed() == 3; }));
    Bytes stored(1000);
    // Read returns the number of bytes it gave, so the buffer shrinks to the real content before
    // the comparison.
    stored.resize(h.link.streamStore().Read(stored));
    Bytes expected = stream;
    std::fill(expected.begin() + 86, expected.begin() + 90, std::uint8_t{0xFF});
    std::fill(expected.begin() + 90, expected.begin() + 110, std::uint8_t{0});
    EXPECT_EQ(stored, expected) << "the 160 patched bytes, then the third payload";
    EXPECT_TRUE(h.link.StopReceive());
}

TEST(LinkReception, GapsAndLateDatagramsAreCounted)
{
    StreamHarness h;
    // Starting at the expected 0 adds no loss of its own, and each datagram's number equals its
    // position in the stream.
    h.setup.firstSequence = 0;
    h.streamLength = 40 * 1400;
    // 10 and 11 never come (2); 20 comes after 21 and 22: 21 is one ahead (1)
    // and 20 is late (1).
    h.setup.plan.faults = {RtpFault{10, RtpFaultKind::Drop, 2}, RtpFault{20, RtpFaultKind::Late, 2}};
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.link.StartReceive());
    // 40 numbers less the 2 dropped ones leave 38 datagrams to process.
    ASSERT_TRUE(kdtest::waitFor([&] { return h.link.rtpReceiver().datagramsProcessed() >= 38; }));
    std::uint32_t total = 0;
    EXPECT_EQ(h.link.GetLossRate(total), 4);
    EXPECT_EQ(total, 4u);
    // The last number is 39, so 40 comes next. The late 20 must not have set the expected number
    // back.
    EXPECT_EQ(h.link.rtpReceiver().expectedSequence(), 40);
    EXPECT_TRUE(h.link.StopReceive());
}

TEST(LinkReception, StopAfterABurstStoresEverythingTakenIn)
{
    StreamHarness h;
    h.setup.payloadLimit = 1000;
    // All 200 datagrams go out at once. That stays below the packet ring's 255, so the burst
    // itself cannot overrun it.
    h.setup.plan.faults = {RtpFault{0, RtpFaultKind::Burst, 200}};
    h.streamLength = 200 * 1000;
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.link.StartReceive());
    ASSERT_TRUE(h.sender.waitFinished(10000ms));
    // Waits only until the UDP receiver has taken everything in. The RTP receiver may still be
    // behind, so StopReceive must let it finish the ring before the store closes.
    ASSERT_TRUE(kdtest::waitFor([&] { return h.link.udpReceiver().datagramsTaken() >= 200; }, 10000ms));

    EXPECT_TRUE(h.link.StopReceive());
    EXPECT_EQ(h.link.LastError(), 400);
    EXPECT_EQ(h.link.rtpReceiver().datagramsProcessed(), 200u);
    EXPECT_EQ(h.link.rtpReceiver().bytesStored(), h.streamLength) << "every payload taken in is in the store";
    // No one reads the store in this test, so it has to hold all 200000 bytes by itself.
    EXPECT_EQ(h.link.rtpReceiver().bytesDropped(), 0u);
    EXPECT_FALSE(h.link.rtpReceiver().store().isOpen()) << "the store is closed";
    EXPECT_TRUE(h.waitReceiversWaiting(5000ms));
    EXPECT_FALSE(h.link.packetRing().HasData());
}

// A datagram that fails its check ends the reception, but the server sends
// on until the engine's PAUSE: those datagrams wait in the socket. The next
// reception starts clean: they are dropped before PLAY, and its store
// begins with the new stream's header.
TEST(LinkReception, ANewReceptionStartsCleanAfterABadDatagram)
{
    constexpr std::uint64_t kFaultAt = 10;
    constexpr std::uint64_t kSentOnBeforePause = 30;
    const RtpFaultKind kinds[] = {RtpFaultKind::Undersize, RtpFaultKind::Oversize, RtpFaultKind::WrongPayloadType,
                                  RtpFaultKind::WithCsrc};
    for (const RtpFaultKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Each kind of fault gets a new link, so the counters start from zero.
        StreamHarness h;
        h.setup.payloadLimit = 1000;
        h.streamLength = 0;  // endless
        h.setup.plan.faults = {RtpFault{kFaultAt, kind}};
        // The server takes the PAUSE only once it has sent on a while.
        h.script.onPause = [&h] {
            h.sender.waitForDatagrams(kFaultAt + kSentOnBeforePause, 5000ms);
            h.sender.pause();
        };
        ASSERT_TRUE(h.open());
        ASSERT_TRUE(h.link.StartReceive());
        ASSERT_TRUE(h.log.waitFor(kNoticeReceiveError));
        // The notice can come before the engine has paused the server. A new StartReceive must
        // wait for Ready, as it is refused while the engine is Playing.
        ASSERT_TRUE(kdtest::waitFor([&] { return h.engine->sessionState() == EngineSession::Ready; }, 20000ms));
        ASSERT_TRUE(h.waitReceiversWaiting());
        // Datagrams 0 to 9 were taken in; the bad one at position 10 is not counted, nor is
        // anything sent after it.
        EXPECT_EQ(h.link.udpReceiver().datagramsTaken(), kFaultAt);

        h.setup.plan.faults.clear();
        // The new stream is a bounded one, longer than the server sends
        // before it takes a PAUSE and shorter than the packet ring: the
        // simulated server sends as fast as it can, and an endless stream
        // would overflow the ring of a receiver that a busy machine starves,
        // an end this test is not about.
        h.streamLength = 50 * 1000;
        // The link was not closed in between, so this reception uses the same socket, with the old
        // datagrams still queued in it.
        ASSERT_TRUE(h.link.StartReceive());
        EXPECT_EQ(h.link.LastError(), 300);
        // What was left in the socket is counted as stale. Without that step the new store would
        // begin in the middle of the old stream.
        EXPECT_GE(h.link.udpReceiver().staleDatagrams(), kSentOnBeforePause);
        StoreReader reader(h.link.streamStore());
        const std::size_t wanted = 20 * 1000;
        // This must be an ASSERT: the comparison below reads 20000 bytes from what was received
        // and would run past the end of a shorter buffer.
        ASSERT_TRUE(kdtest::waitFor([&] { return reader.size() >= wanted; }, 10000ms));
        const Bytes got = reader.bytes();
        const Bytes expected = patchedPlaceholder(wanted);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << "the new stream from its header on";
        EXPECT_TRUE(h.link.StopReceive()) << "last error " << h.link.LastError() << ", receive failure " << h.link.udpReceiver().lastFailure() << ", notices " << ::testing::PrintToString(h.log.settle());
    }
}

// A row describes how a reception ends without StopReceive: by the stream itself, through its
// faults or end mark, or by silence on the clock. The last three fields give the one notice
// expected and which of the engine's two ways out of Playing was taken.
struct EndingCase {
    std::string name;
    std::vector<RtpFault> faults;
    bool endMark;
    std::chrono::milliseconds silence;  // moved on the clock once the data stopped
    int notice;
    int engineTimeoutPauses;
    int engineDataEnds;
};

// Test names and failure messages show the row by its name.
void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkReceptionEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LinkReceptionEnding, NoticeEngineAndReceivers)
{
    const EndingCase& c = GetParam();
    // With the manual clock no deadline can pass by accident, so a slow machine cannot turn one
    // ending into another.
    StreamHarness h(true);
    h.streamLength = 10 * 1400;
    h.setup.endOfStreamWhenDry = c.endMark;
    h.setup.plan.faults = c.faults;
    ASSERT_TRUE(h.open());
    ASSERT_TRUE(h.link.StartReceive());
    // Only the silence row comes in here. It waits until all 10 datagrams are taken in, so that
    // the clock moves during the silence and not before it. In the other rows the stream ends the
    // reception by itself.
    if (c.silence.count() > 0) {
        ASSERT_TRUE(h.sender.waitFinished(5000ms));
        ASSERT_TRUE(kdtest::waitFor([&] { return h.link.udpReceiver().datagramsTaken() >= 10; }));
        h.clock.advance(c.silence);
    }
    ASSERT_TRUE(h.log.waitFor(c.notice));
    ASSERT_TRUE(kdtest::waitFor([&] { return h.engine->sessionState() == EngineSession::Ready; }, 20000ms));
    EXPECT_EQ(h.engine->timeoutPauses.load(), c.engineTimeoutPauses);
    EXPECT_EQ(h.engine->dataEnds.load(), c.engineDataEnds);
    EXPECT_TRUE(h.waitReceiversWaiting());
    EXPECT_FALSE(h.link.rtpReceiver().store().isOpen());
    // Exactly one notice: the receivers' and the engine's own steps at the end must not post a
    // second one.
    EXPECT_EQ(h.log.settle(), std::vector<int>{c.notice});
    EXPECT_FALSE(h.link.StopReceive());
    EXPECT_EQ(h.link.LastError(), 406) << "the reception is over already";
}

// A bad datagram and a silence take the same way through the engine, which pauses the server
// because it may still be sending. The end mark needs no pause, so it counts as a data end. The
// notice is what tells the first two apart.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkReceptionEnding,
    ::testing::Values(EndingCase{"end_mark", {}, true, 0ms, kNoticeEndOfStream, 0, 1},
                      EndingCase{"bad_datagram", {RtpFault{4, RtpFaultKind::WithCsrc}}, false, 0ms,
                                 kNoticeReceiveError, 1, 0},
                      EndingCase{"ten_seconds_of_silence", {}, false, 10000ms, kNoticeDataStopped, 1, 0}),
    [](const auto& info) { return info.param.name; });

TEST(LinkReception, NoDataGives302AfterTwentySecondsAndTheEnginePauses)
{
    StreamHarness h(true);
    h.setup.plan.nothingAfterPlay = true;
    ASSERT_TRUE(h.open());
    // StartReceive does not return before data comes or its deadline passes, so it runs on another
    // thread while this one moves the clock.
    auto started = std::async(std::launch::async, [&] { return h.link.StartReceive(); });
    // The clock may move only once the receiver is receiving. An advance made earlier would not
    // count towards its deadline.
    ASSERT_TRUE(kdtest::waitFor([&] { return h.link.udpReceiver().state() == UdpReceiver::kReceiving; }));
    h.clock.advance(19900ms);
    // 19.9 s have passed on the clock, so the call must still be waiting; the next 100 ms complete
    // the 20 s.
    EXPECT_EQ(started.wait_for(100ms), std::future_status::timeout);
    h.clock.advance(100ms);
    ASSERT_EQ(started.wait_for(5000ms), std::future_status::ready);
    EXPECT_FALSE(started.get());
    EXPECT_EQ(h.link.LastError(), 302);
    EXPECT_TRUE(kdtest::waitFor([&] { return h.engine->timeoutPauses.load() == 1; }));
    EXPECT_EQ(h.engine->sessionState(), EngineSession::Ready);
    // The caller learns of this failure from StartReceive and its code 302, so no notice is posted
    // as well.
    EXPECT_TRUE(h.log.settle().empty());
}

TEST(LinkReception, TenStartsAndStopsLeaveNoThreadOrSocket)
{
    NoticeLog warmUp;  // Qt's own threads and sockets, made once
    kdtest::pumpEvents(20ms);
    const std::size_t threads = entriesIn("/proc/self/task");
    const std::size_t files = entriesIn("/proc/self/fd");
    {
        StreamHarness h;
        // An endless stream makes sure that each stop comes while data is still flowing.
        h.streamLength = 0;  // endless
        ASSERT_TRUE(h.open());
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(h.link.StartReceive()) << round;
            ASSERT_TRUE(h.sender.waitForDatagrams(3, 5000ms));
            ASSERT_TRUE(h.link.StopReceive()) << round;
            EXPECT_EQ(h.link.LastError(), 400);
            EXPECT_TRUE(h.waitReceiversWaiting(5000ms)) << round;
            EXPECT_FALSE(h.link.rtpReceiver().store().isOpen());
            // The engine's Pause only pauses the sender. It is stopped here so that the next PLAY
            // starts it afresh with a new source.
            h.sender.stop();
        }
        ASSERT_TRUE(h.link.Close());
    }
    // Counted after the block, when the link, its engine and the sender have been destroyed, so
    // whatever they left behind shows up here.
    EXPECT_EQ(entriesIn("/proc/self/task"), threads);
    EXPECT_EQ(entriesIn("/proc/self/fd"), files);
}

TEST(LinkDestruction, EndsWaitingThreadsAndClosesSocketsLeftInTheSlots)
{
    const std::size_t files = entriesIn("/proc/self/fd");
    {
        LinkHarness h;
        ASSERT_TRUE(h.open());
        // An empty slot holds -1, so this shows that a socket is really open. There is no Close
        // before the harness ends, which leaves the socket and the waiting receiver threads to the
        // destructors.
        EXPECT_GE(h.link.socketSlots()[kRtpSocketSlot].load(), 0);
    }
    EXPECT_EQ(entriesIn("/proc/self/fd"), files);
}

}  // namespace
