#include "platform/net/read_notifier.h"
#include "platform/net/udp_socket.h"

#include "net_test_support.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace platform::net;
using namespace std::chrono_literals;
using nettest::boundUdp;
using nettest::pattern;

// An alarm-style receiver: a socket on a system-chosen port whose datagrams
// are read on the GUI thread when the notifier says so.
class ReadNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver_ = boundUdp();
        sender_ = boundUdp();
        ASSERT_TRUE(receiver_.isOpen());
        ASSERT_TRUE(sender_.isOpen());
        to_ = *receiver_.localEndpoint();
        notifier_ = std::make_unique<ReadNotifier>(receiver_.fd(), [this] { drain(); });
    }

    void TearDown() override
    {
        notifier_.reset();  // before the socket closes, as the notifier requires
    }

    void drain()
    {
        ++calls_;
        callbackThread_ = QThread::currentThread();
        std::uint8_t buffer[1526];
        while (receiver_.receiveFrom(buffer, 0ms).status == IoStatus::Ok)
            ++received_;
    }

    // Sends from another thread, as a camera would from outside.
    void sendFromAnotherThread(int count)
    {
        std::thread([&] {
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(sender_.sendTo(to_, pattern(20, 1)).status, IoStatus::Ok);
        }).join();
    }

    UdpSocket receiver_;
    UdpSocket sender_;
    Endpoint to_;
    std::unique_ptr<ReadNotifier> notifier_;
    int calls_ = 0;
    int received_ = 0;
    QThread* callbackThread_ = nullptr;
};

TEST_F(ReadNotifierTest, CallsBackOnTheGuiThreadOnlyOnceDataArrives)
{
    kdtest::pumpEvents(50ms);
    EXPECT_EQ(calls_, 0) << "called back before anything arrived";

    sendFromAnotherThread(3);
    ASSERT_TRUE(kdtest::waitFor([&] { return received_ == 3; }, 5s));
    EXPECT_EQ(callbackThread_, QCoreApplication::instance()->thread());

    // Drained: no further calls while nothing new arrives.
    const int callsAfterDrain = calls_;
    kdtest::pumpEvents(50ms);
    EXPECT_EQ(calls_, callsAfterDrain);
}

TEST_F(ReadNotifierTest, DisabledNotifierWaitsUntilEnabledAgain)
{
    notifier_->setEnabled(false);
    EXPECT_FALSE(notifier_->isEnabled());
    sendFromAnotherThread(1);
    ASSERT_TRUE(receiver_.waitReadable(2s));
    kdtest::pumpEvents(50ms);
    EXPECT_EQ(calls_, 0);

    notifier_->setEnabled(true);
    EXPECT_TRUE(kdtest::waitFor([&] { return received_ == 1; }, 5s));
}

}  // namespace
