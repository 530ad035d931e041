// The camera data receiver over loopback: datagrams sent from a test socket
// as the camera's address (127.0.0.1) or as a stranger (127.0.0.2) reach a
// message target standing in for the control window.

#include "gov_fixture.h"
#include "platform/net/udp_socket.h"
#include "platform/window/message_target.h"
#include "stream/camera/camera_data_receiver.h"
#include "test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace streamtest {
namespace {

using namespace std::chrono_literals;
using platform::net::Endpoint;
using stream::camera::CameraDataReceiver;

// A control window: takes each GOV at once unless `holding`, in which case
// it keeps the messages to take later.
struct Window {
    // Makes the window a client of the receiver for as long as it lives. The handlers run from the
    // event loop, so `govs`, `held` and `noData` change only while a test lets that loop run.
    explicit Window(CameraDataReceiver& r) : receiver(r)
    {
        target.setHandler(stream::camera::kMsgGovReady, [this](platform::WParam w, platform::LParam l) {
            // A message only announces a GOV, whose data stay in one of the receiver's buffers
            // until `takeGov` is called with the same two values. Keeping the values without that
            // call is how a test keeps the buffer occupied.
            if (holding)
                held.emplace_back(static_cast<long>(w), static_cast<long>(l));
            else
                govs.push_back(receiver.takeGov(static_cast<long>(w), static_cast<long>(l)));
            return platform::LParam{0};
        });
        target.setHandler(stream::camera::kMsgNoData, [this](platform::WParam, platform::LParam) {
            ++noData;
            return platform::LParam{0};
        });
        // Comes last, so that both handlers are in place before the first message can be posted.
        receiver.AddClient(target.id());
    }
    // Uses the receiver, which must therefore outlive the window. The tests get this by declaring
    // the window after it.
    ~Window() { receiver.RemoveClient(target.id()); }
    void takeHeld()
    {
        // `held` is emptied before the first take, so each message is used once and messages kept
        // later start a new list.
        for (auto [w, l] : std::exchange(held, {}))
            govs.push_back(receiver.takeGov(w, l));
    }

    CameraDataReceiver& receiver;
    platform::MessageTarget target;
    bool holding = false;
    std::vector<std::pair<long, long>> held;
    // One entry per message taken. A stale message adds an empty entry, so the size counts takes,
    // not valid GOVs.
    std::vector<Bytes> govs;
    int noData = 0;
};

class Sender {
public:
    explicit Sender(const char* address)
    {
        EXPECT_TRUE(socket_.open());
        EXPECT_TRUE(socket_.bind(*Endpoint::parse(address, 0))) << address;
    }
    void send(const Bytes& datagram, std::uint16_t port)
    {
        EXPECT_TRUE(socket_.sendTo(*Endpoint::parse("127.0.0.1", port), datagram).ok());
    }

private:
    platform::net::UdpSocket socket_;
};

class ReceiverTest : public ::testing::Test {
protected:
    // Returns a receiver that is already running, so windows join it afterwards. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<CameraDataReceiver> start()
    {
        auto r = std::make_unique<CameraDataReceiver>();
        // The tests ask `localPort()` where to send and do not assume a number, which lets two
        // receivers run side by side.
        EXPECT_EQ(r->OpenReceiveSocket("127.0.0.1", "4000", "0"), 0);
        EXPECT_EQ(r->StartReceiving(1), 0);
        return r;
    }
    Sender camera{"127.0.0.1"};
};

TEST_F(ReceiverTest, GovsArriveWholeAndInOrder)
{
    auto receiver = start();
    Window window(*receiver);
    std::vector<Bytes> sent;
    for (std::size_t i = 0; i < 7; ++i) {
        // The sizes differ from GOV to GOV, so a swapped or repeated one shows in the comparison.
        // Seven is more than the receiver's three buffers, so buffers have to be reused on the
        // way.
        sent.push_back(makeGov(0xF5, 10, 30, {100 + i, 30, 2000 + i}));
        camera.send(rtpDatagram(sent.back(), true, static_cast<std::uint16_t>(i)), receiver->localPort());
    }
    ASSERT_TRUE(kdtest::waitFor([&] { return window.govs.size() == sent.size(); }, 5s)) << window.govs.size();
    EXPECT_EQ(window.govs, sent);
    EXPECT_EQ(receiver->govsPosted(), sent.size());
}

// Follows one sequence of good and bad datagrams through to the counters. The good GOVs between
// them show that the receiver recovers after each fault.
TEST_F(ReceiverTest, StrangersShortStartsAndOverlongGovsAreDropped)
{
    auto receiver = start();
    receiver->setQuietTime(300ms);  // continuation data sent one by one still count as one GOV
    Window window(*receiver);
    Sender stranger("127.0.0.2");
    const std::uint16_t port = receiver->localPort();

    const Bytes first = makeGov(0xF5, 10, 30, {60});
    const Bytes tail(500, 0x77);
    camera.send(rtpDatagram(first), port);
    camera.send(rtpDatagram(tail, false), port);
    // A well-formed GOV, so its address is the only ground for refusing it. It arrives while the
    // camera's GOV is still open and must not end up in it.
    stranger.send(rtpDatagram(makeGov(0x7D, 5, 15)), port);       // from another address
    camera.send(rtpDatagram(Bytes(first.begin(), first.begin() + 20)), port);  // short start
    ASSERT_TRUE(kdtest::waitFor([&] { return window.govs.size() == 1; }, 5s));
    Bytes whole = first;
    whole.insert(whole.end(), tail.begin(), tail.end());
    EXPECT_EQ(window.govs[0], whole) << "continuation data belong to the GOV they follow";

    // A GOV that would outgrow its buffer is discarded whole; the next one
    // comes through.
    camera.send(rtpDatagram(makeGov(0xF5, 10, 30, {40000})), port);
    // Brings the GOV to about 70000 bytes. It is given up as a whole, including the 40000 bytes
    // already stored.
    camera.send(rtpDatagram(Bytes(30000, 1), false), port);
    // The discard has closed the GOV, so these bytes have nothing to follow and count as a dropped
    // datagram.
    camera.send(rtpDatagram(Bytes(10, 2), false), port);  // no GOV in progress
    const Bytes last = makeGov(0x3D, 10, 30);
    camera.send(rtpDatagram(last), port);
    // Reaching exactly two means that the oversized GOV was not delivered, not even in part.
    ASSERT_TRUE(kdtest::waitFor([&] { return window.govs.size() == 2; }, 5s));
    EXPECT_EQ(window.govs[1], last);
    // Every earlier datagram has been handled by the time `last` is out, so the counters are
    // final. The two drops are the short start and the 10 stray bytes; the discarded GOV and the
    // stranger have counters of their own.
    EXPECT_EQ(receiver->discardedGovs(), 1u);
    EXPECT_EQ(receiver->foreignDatagrams(), 1u);
    EXPECT_EQ(receiver->droppedDatagrams(), 2u);
}

TEST_F(ReceiverTest, BuffersHeldByTheWindowAreNotOverwrittenAndTheStreamResumes)
{
    auto receiver = start();
    Window window(*receiver);
    window.holding = true;
    std::vector<Bytes> sent;
    for (std::size_t i = 0; i < 4; ++i) {
        sent.push_back(makeGov(0xF5, 10, 30, {50 + i}));
        camera.send(rtpDatagram(sent.back()), receiver->localPort());
        // Waits for each GOV to be announced before the next is sent, so that each fills a buffer
        // of its own. For the fourth the target stays at three, which already holds, so there is
        // no wait.
        kdtest::waitFor([&] { return window.held.size() == std::min<std::size_t>(i + 1, 3); }, 2s);
    }
    // The fourth GOV found all three buffers held: dropped after the wait.
    ASSERT_TRUE(kdtest::waitFor([&] { return receiver->droppedDatagrams() == 1; }, 5s));
    ASSERT_EQ(window.held.size(), 3u);
    // Cleared before the held messages are taken, so that GOVs arriving from here on are taken at
    // once. `takeHeld` then frees the three buffers.
    window.holding = false;
    window.takeHeld();
    // The first three are unchanged, so the fourth overwrote none of them while they waited.
    EXPECT_EQ(window.govs, std::vector<Bytes>(sent.begin(), sent.begin() + 3));

    const Bytes after = makeGov(0x7D, 10, 30);
    camera.send(rtpDatagram(after), receiver->localPort());
    ASSERT_TRUE(kdtest::waitFor([&] { return window.govs.size() == 4; }, 5s));
    EXPECT_EQ(window.govs.back(), after);
}

TEST_F(ReceiverTest, TwoReceiversNeverShareTheirBufferLocks)
{
    auto a = start();
    auto b = start();
    Window windowA(*a), windowB(*b);
    windowA.holding = true;  // A's window keeps all three of A's buffers
    for (int i = 0; i < 3; ++i) {
        camera.send(rtpDatagram(makeGov(0xF5, 10, 30)), a->localPort());
        // Spaced out so that each GOV takes a buffer of its own and A ends up with none free.
        kdtest::waitFor([&] { return windowA.held.size() == static_cast<std::size_t>(i + 1); }, 2s);
    }
    ASSERT_EQ(windowA.held.size(), 3u);
    for (int i = 0; i < 3; ++i)
        camera.send(rtpDatagram(makeGov(0x7D, 5, 15)), b->localPort());
    ASSERT_TRUE(kdtest::waitFor([&] { return windowB.govs.size() == 3; }, 5s));
    // With locks common to both receivers, A's three occupied buffers would have made B drop its
    // GOVs.
    EXPECT_EQ(b->droppedDatagrams(), 0u);
    windowA.takeHeld();
}

TEST_F(ReceiverTest, SilenceEndsTheThreadWithOneNoDataMessage)
{
    auto receiver = start();
    // The receiver is already running, so the new value has to take effect on the live thread: 20
    // times ten makes a limit of 200.
    receiver->setTimeout(20);  // the limit is ten times this
    Window window(*receiver);
    ASSERT_TRUE(kdtest::waitFor([&] { return window.noData == 1; }, 5s));
    EXPECT_FALSE(receiver->isRunning());
    // The thread has ended, so whatever it posted is queued now: one pass
    // of the event loop delivers it.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.noData, 1);
    // No `StopReceiving` comes in between. The start itself has to cope with a thread that ended
    // on its own.
    EXPECT_EQ(receiver->StartReceiving(1), 0) << "a stream ended by silence starts again";
    EXPECT_TRUE(receiver->isRunning());
}

TEST_F(ReceiverTest, StopWaitsForTheThreadAndStaleMessagesAreIgnored)
{
    auto receiver = start();
    Window window(*receiver);
    window.holding = true;
    camera.send(rtpDatagram(makeGov(0xF5, 10, 30)), receiver->localPort());
    ASSERT_TRUE(kdtest::waitFor([&] { return window.held.size() == 1; }, 5s));

    EXPECT_EQ(receiver->StopReceiving(), 0);
    // Checked straight after the stop, without waiting: the call returns only once the thread is
    // gone.
    EXPECT_FALSE(receiver->isRunning());
    for (int i = 0; i < 20; ++i) {  // quick stops and starts leave one thread
        EXPECT_EQ(receiver->StartReceiving(1), 0);
        // A second start is refused with its own code and leaves the running thread alone, so the
        // single stop below is enough.
        EXPECT_EQ(receiver->StartReceiving(1), lumo::kRtpRunning);
        EXPECT_EQ(receiver->StopReceiving(), 0);
    }
    ASSERT_EQ(receiver->StartReceiving(1), 0);
    window.holding = false;
    // The message dates from before the stops and starts above. `takeGov` recognises it as
    // outdated and returns an empty GOV, though the window kept it all along.
    window.takeHeld();
    EXPECT_TRUE(window.govs.front().empty()) << "a GOV of the earlier run is not handed out";

    const Bytes fresh = makeGov(0x3D, 5, 15);
    camera.send(rtpDatagram(fresh), receiver->localPort());
    // Two entries: the empty one from the stale message and the fresh GOV. The buffer held across
    // the restarts does not block the new run.
    ASSERT_TRUE(kdtest::waitFor([&] { return window.govs.size() == 2; }, 5s));
    EXPECT_EQ(window.govs.back(), fresh);

    // Called while the receiver is running, so closing must end the thread as well. After it,
    // start and stop both report that nothing is open.
    EXPECT_EQ(receiver->CloseReceiveSocket(), 0);
    EXPECT_FALSE(receiver->isRunning());
    EXPECT_EQ(receiver->StartReceiving(1), lumo::kRtpNotOpen);
    EXPECT_EQ(receiver->StopReceiving(), lumo::kRtpNotOpen);
}

}  // namespace
}  // namespace streamtest
