/*
 * Exercises UdpSocket over real sockets on the loopback net, so the kernel's own queueing,
 * truncation and error codes are part of what is checked. The fixture binds a receiver and a
 * sender and keeps the receiver's endpoint in to_. Tests built on it usually push datagrams
 * through send() and read them back into the shared buffer_, whose size decides what counts as
 * oversize. The tests without the fixture cover a socket's own state: closed, freshly opened,
 * moved from and assigned over.
 */
#include "platform/net/udp_socket.h"

#include "net_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>

namespace {

using namespace platform::net;
using namespace std::chrono_literals;
using nettest::boundUdp;
using nettest::pattern;

// The reply buffer size the camera protocol uses: a longer datagram is an error.
constexpr std::size_t kReplyBufferSize = 1526;

class UdpSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver_ = boundUdp();
        sender_ = boundUdp();
        ASSERT_TRUE(receiver_.isOpen());
        ASSERT_TRUE(sender_.isOpen());
        // Must come before the dereference below: localEndpoint() can come back empty, as it does
        // for a closed socket.
        ASSERT_TRUE(receiver_.localEndpoint());
        to_ = *receiver_.localEndpoint();
        ASSERT_EQ(to_.address, kLoopback);
        // Nothing can be sent to port 0, so a bound socket has to report the number it really
        // listens on.
        ASSERT_NE(to_.port, 0);
    }

    // The destination is fixed to to_, so tests that aim elsewhere call sendTo themselves. A
    // failed assertion in here ends only this helper; the calling test goes on and then fails at
    // its receive.
    void send(UdpSocket& from, const std::vector<std::uint8_t>& bytes)
    {
        const IoResult sent = from.sendTo(to_, bytes);
        ASSERT_EQ(sent.status, IoStatus::Ok) << "errno " << sent.error;
        ASSERT_EQ(sent.size, bytes.size());
    }

    UdpSocket receiver_;
    UdpSocket sender_;
    Endpoint to_;
    // The parentheses pick the vector's size constructor; braces would ask for a list holding one
    // element.
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kReplyBufferSize);
};

TEST_F(UdpSocketTest, RequestAndReplyReportTheirSenders)
{
    // Request and reply use different seeds because both land in buffer_: if the reply never
    // overwrote it, the leftover request bytes would not match pattern(40, 2).
    const auto request = pattern(100, 1);
    send(sender_, request);

    const ReceiveResult got = receiver_.receiveFrom(buffer_, 2s);
    ASSERT_EQ(got.status, IoStatus::Ok) << "errno " << got.error;
    // The length is settled before the contents, since std::equal looks at request.size() bytes of
    // buffer_ however few of them this datagram filled.
    ASSERT_EQ(got.size, request.size());
    EXPECT_TRUE(std::equal(request.begin(), request.end(), buffer_.begin()));
    EXPECT_EQ(got.from, sender_.localEndpoint());

    // Reply to whoever asked, the way a camera answers a command.
    const auto reply = pattern(40, 2);
    ASSERT_EQ(receiver_.sendTo(got.from, reply).status, IoStatus::Ok);
    const ReceiveResult answer = sender_.receiveFrom(buffer_, 2s);
    ASSERT_EQ(answer.status, IoStatus::Ok);
    ASSERT_EQ(answer.size, reply.size());
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), buffer_.begin()));
    EXPECT_EQ(answer.from, to_);
}

TEST_F(UdpSocketTest, SenderOnAnotherLoopbackAddressIsReportedAsSuch)
{
    // Lets callers drop datagrams that do not come from their camera.
    UdpSocket stranger = boundUdp(0x7F000002);  // 127.0.0.2
    ASSERT_TRUE(stranger.isOpen()) << "errno " << errno;
    send(stranger, pattern(8, 3));

    const ReceiveResult got = receiver_.receiveFrom(buffer_, 2s);
    ASSERT_EQ(got.status, IoStatus::Ok);
    EXPECT_EQ(got.from.address, 0x7F000002u);
    EXPECT_EQ(got.from, stranger.localEndpoint());
    EXPECT_NE(got.from, sender_.localEndpoint());
}

TEST_F(UdpSocketTest, ReceiveTimesOutWhenNothingArrives)
{
    // A zero timeout is a mere look at the queue, and an empty queue counts as Timeout, not as
    // Error.
    EXPECT_EQ(receiver_.receiveFrom(buffer_, 0ms).status, IoStatus::Timeout);

    // The steady clock cannot be set back while the test waits, which could make a full wait look
    // too short.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(receiver_.receiveFrom(buffer_, 30ms).status, IoStatus::Timeout);
    // It did wait rather than return at once (no upper bound is checked).
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_FALSE(receiver_.waitReadable(10ms));
}

TEST_F(UdpSocketTest, WaitReadableSeesAPendingDatagram)
{
    send(sender_, pattern(5, 4));
    // The two seconds are only an upper limit; the call may return as soon as the datagram is
    // queued.
    EXPECT_TRUE(receiver_.waitReadable(2s));
    EXPECT_TRUE(receiver_.waitReadable(0ms));  // still there: waiting does not consume
    // No waiting time is needed here because the calls above have already shown the datagram to be
    // in the queue.
    EXPECT_EQ(receiver_.receiveFrom(buffer_, 0ms).status, IoStatus::Ok);
    EXPECT_FALSE(receiver_.waitReadable(0ms));
}

struct SizeCase {
    std::size_t size;
    IoStatus status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeCase; without it a failing case is printed as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.size << " bytes -> " << statusName(c.status);
}

class UdpDatagramSizeTest : public UdpSocketTest, public ::testing::WithParamInterface<SizeCase> {};

// A datagram longer than the buffer is reported with its real length and
// consumed whole; the next one arrives intact and unmixed.
TEST_P(UdpDatagramSizeTest, LongerThanBufferIsOversizeAndConsumed)
{
    const SizeCase c = GetParam();
    const auto first = pattern(c.size, 10);
    // The second datagram has a seed of its own, so that a leftover tail of the first could not
    // pass for it.
    const auto next = pattern(12, 20);
    send(sender_, first);
    send(sender_, next);

    const ReceiveResult got = receiver_.receiveFrom(buffer_, 2s);
    ASSERT_EQ(got.status, c.status) << "errno " << got.error;
    // Oversize still carries the true length: 60000 bytes sent into the 1526-byte buffer give size
    // 60000, not 1526. A caller must therefore look at the status before using size as a count of
    // valid bytes.
    EXPECT_EQ(got.size, c.size);
    EXPECT_EQ(got.from, sender_.localEndpoint());
    // Comparing in the Oversize case would read past the end of buffer_, as first is then longer
    // than the buffer.
    if (c.status == IoStatus::Ok) {
        EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer_.begin()));
    }

    const ReceiveResult second = receiver_.receiveFrom(buffer_, 2s);
    ASSERT_EQ(second.status, IoStatus::Ok);
    ASSERT_EQ(second.size, next.size());
    EXPECT_TRUE(std::equal(next.begin(), next.end(), buffer_.begin()));
}

// The sizes sit on both sides of the limit: 1526 bytes just fit, 1527 do not. Zero is there
// because an empty datagram is legal in UDP and must count as Ok, not as a timeout. The last
// argument names the cases, such as Bytes1527; names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, UdpDatagramSizeTest,
                         ::testing::Values(SizeCase{0, IoStatus::Ok}, SizeCase{1, IoStatus::Ok},
                                           SizeCase{kReplyBufferSize, IoStatus::Ok},
                                           SizeCase{kReplyBufferSize + 1, IoStatus::Oversize},
                                           SizeCase{2000, IoStatus::Oversize},
                                           SizeCase{60000, IoStatus::Oversize}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.size); });

TEST_F(UdpSocketTest, OversizeIntoAnEmptyBufferStillGivesTheLength)
{
    // With no room at all, any datagram that has content is too long: 3 > 0 gives Oversize with
    // size 3.
    send(sender_, pattern(3, 5));
    const ReceiveResult got = receiver_.receiveFrom({}, 2s);
    EXPECT_EQ(got.status, IoStatus::Oversize);
    EXPECT_EQ(got.size, 3u);
}

// The system's cap on socket buffers (net.core.rmem_max / wmem_max).
int systemCap(const char* file)
{
    std::ifstream in(file);
    // Stays 0 when the file cannot be opened, because the extraction then leaves it alone; the
    // caller takes 0 as "cannot read".
    int value = 0;
    in >> value;
    return value;
}

TEST_F(UdpSocketTest, BufferSizesAboveDefaultHoldABurst)
{
    constexpr int kSend = 256 * 1024;
    constexpr int kReceive = 1024 * 1024;
    const int receiveCap = systemCap("/proc/sys/net/core/rmem_max");
    const int sendCap = systemCap("/proc/sys/net/core/wmem_max");
    ASSERT_GT(receiveCap, 0) << "cannot read rmem_max";
    ASSERT_GT(sendCap, 0) << "cannot read wmem_max";

    // The send size comes first. Linux cuts a request above the cap down to the cap without an
    // error, hence the min() in the checks below: with a cap of 212992 the 1 MiB request is
    // granted 212992 and reported as 425984.
    ASSERT_TRUE(receiver_.setBufferSizes(kSend, kReceive)) << "errno " << errno;
    // Linux reports twice the granted size; at least the grant shows.
    EXPECT_GE(receiver_.receiveBufferSize(), std::min(kReceive, receiveCap));
    EXPECT_GE(receiver_.sendBufferSize(), std::min(kSend, sendCap));
    EXPECT_GT(receiver_.receiveBufferSize(), 64 * 1024);

    // A value <= 0 leaves that buffer alone.
    const int receiveBefore = receiver_.receiveBufferSize();
    ASSERT_TRUE(receiver_.setBufferSizes(0, -1));
    EXPECT_EQ(receiver_.receiveBufferSize(), receiveBefore);

    // Placed after the size checks, so those still count on a system with a low cap; only the
    // burst is left out.
    if (receiveCap < kReceive)
        GTEST_SKIP() << "net.core.rmem_max is " << receiveCap << ", too small for the burst";

    // A burst of picture-sized datagrams, sent before any is read, is kept
    // whole (far more than a default-sized buffer holds).
    constexpr int kCount = 200;
    // 200 datagrams of 1400 bytes make 280000 bytes of payload queued at once. The index is also
    // the seed, and as it stays below 256 each datagram has a different one.
    for (int i = 0; i < kCount; ++i)
        send(sender_, pattern(1400, static_cast<std::uint8_t>(i)));
    for (int i = 0; i < kCount; ++i) {
        const ReceiveResult got = receiver_.receiveFrom(buffer_, 2s);
        ASSERT_EQ(got.status, IoStatus::Ok) << "datagram " << i;
        ASSERT_EQ(got.size, 1400u);
        // The first byte of a pattern is its seed, so it tells which datagram this is. The
        // assertions stop at the first gap; carrying on would cost a two-second timeout for each
        // datagram missing at the end.
        ASSERT_EQ(buffer_[0], static_cast<std::uint8_t>(i)) << "lost or reordered at " << i;
    }
}

TEST_F(UdpSocketTest, BroadcastNeedsTheFlag)
{
    // 127.255.255.255 is the loopback net's broadcast address: it stays on
    // this host.
    UdpSocket listener = boundUdp(0x7FFFFFFF);
    ASSERT_TRUE(listener.isOpen()) << "errno " << errno;
    // The port is the listener's own, as a broadcast reaches only sockets bound to the port it
    // names.
    const Endpoint broadcast{0x7FFFFFFF, listener.localEndpoint()->port};
    const auto bytes = pattern(16, 6);

    // The kernel itself turns this down: without SO_BROADCAST, sending to a broadcast address
    // fails with EACCES.
    const IoResult refused = sender_.sendTo(broadcast, bytes);
    EXPECT_EQ(refused.status, IoStatus::Error);
    EXPECT_EQ(refused.error, EACCES);

    ASSERT_TRUE(sender_.setBroadcast(true));
    ASSERT_EQ(sender_.sendTo(broadcast, bytes).status, IoStatus::Ok);
    const ReceiveResult got = listener.receiveFrom(buffer_, 2s);
    ASSERT_EQ(got.status, IoStatus::Ok);
    EXPECT_EQ(got.size, bytes.size());
    // Even for a broadcast, the sender is reported with its own address and port, so a reply can
    // go straight back.
    EXPECT_EQ(got.from, sender_.localEndpoint());

    // The flag can be taken back, after which the same send is refused again.
    ASSERT_TRUE(sender_.setBroadcast(false));
    EXPECT_EQ(sender_.sendTo(broadcast, bytes).error, EACCES);
}

TEST(UdpSocketStateTest, ClosedSocketReportsErrorsInsteadOfWaiting)
{
    UdpSocket socket;
    EXPECT_FALSE(socket.isOpen());
    std::vector<std::uint8_t> buffer(16);
    // The long timeouts in this test are deliberate: a call that waited on a closed socket would
    // show as a five-second delay.
    const ReceiveResult got = socket.receiveFrom(buffer, 5s);
    EXPECT_EQ(got.status, IoStatus::Error);
    EXPECT_EQ(got.error, EBADF);
    EXPECT_EQ(socket.sendTo({kLoopback, 9}, buffer).status, IoStatus::Error);
    EXPECT_FALSE(socket.waitReadable(5s));
    // bind() does not open the socket by itself; open() has to come first.
    EXPECT_FALSE(socket.bind());
    EXPECT_FALSE(socket.localEndpoint());
    EXPECT_EQ(socket.receiveBufferSize(), -1);
}

TEST(UdpSocketStateTest, DescriptorIsCloseOnExecAndNonBlocking)
{
    UdpSocket socket;
    ASSERT_TRUE(socket.open());
    // F_GETFD reads the descriptor's flags and F_GETFL those of the open file, so the two checks
    // cannot share a call. Close-on-exec keeps the socket out of programs started later, and
    // O_NONBLOCK keeps a read on an empty queue from stalling.
    EXPECT_TRUE(::fcntl(socket.fd(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(socket.fd(), F_GETFL) & O_NONBLOCK);
}

TEST(UdpSocketStateTest, MovingHandsOverTheDescriptorAndAssignmentClosesTheOld)
{
    UdpSocket receiver = boundUdp();
    ASSERT_TRUE(receiver.isOpen());
    // Copied before the move, since the moved-from socket is closed and has no endpoint to give.
    const Endpoint to = *receiver.localEndpoint();

    UdpSocket moved(std::move(receiver));
    EXPECT_FALSE(receiver.isOpen());  // NOLINT(bugprone-use-after-move): checks the moved-from state
    ASSERT_TRUE(moved.isOpen());

    UdpSocket other = boundUdp();
    ASSERT_TRUE(other.isOpen());
    const int replacedFd = other.fd();
    other = std::move(moved);
    // F_GETFD on a closed number fails with -1. This has to run before the next socket is made,
    // because the kernel hands out the lowest free number and the new sender could get this very
    // one.
    EXPECT_EQ(::fcntl(replacedFd, F_GETFD), -1) << "the replaced socket was not closed";

    UdpSocket sender = boundUdp();
    const auto bytes = pattern(4, 7);
    ASSERT_EQ(sender.sendTo(to, bytes).status, IoStatus::Ok);
    std::vector<std::uint8_t> buffer(16);
    // The bound descriptor has gone from receiver to moved to other, and datagrams for the
    // original endpoint still arrive.
    EXPECT_EQ(other.receiveFrom(buffer, 2s).status, IoStatus::Ok);

    const int fd = other.fd();
    other.close();
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
