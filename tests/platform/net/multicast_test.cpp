#include "platform/net/udp_socket.h"

#include "net_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace platform::net;
using namespace std::chrono_literals;
using nettest::boundUdp;
using nettest::pattern;

constexpr std::uint32_t kGroup = 0xEFFF4D2A;  // 239.255.77.42, administratively scoped

// Multicast kept on the loopback interface: the sender picks it by address
// and never lets a datagram past the first hop.
class MulticastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(member_.open());
        ASSERT_TRUE(member_.bind({kGroup, 0})) << "errno " << errno;
        group_ = {kGroup, member_.localEndpoint()->port};

        sender_ = boundUdp();
        ASSERT_TRUE(sender_.isOpen());
        ASSERT_TRUE(sender_.setMulticastInterface(kLoopback)) << "errno " << errno;
        ASSERT_TRUE(sender_.setMulticastTtl(0));
        ASSERT_TRUE(sender_.setMulticastLoopback(true));
    }

    // Joins on the loopback interface; false (with the reason in skip_) when
    // this system has no multicast on loopback.
    bool join(UdpSocket& socket)
    {
        if (socket.joinMulticast(kGroup, kLoopback))
            return true;
        skip_ = std::string("cannot join a group on the loopback interface: ") + std::strerror(errno);
        return false;
    }

    // Sends to the group; false (with the reason in skip_) when this system
    // cannot route multicast out of the loopback interface.
    bool sendToGroup(const std::vector<std::uint8_t>& bytes)
    {
        const IoResult sent = sender_.sendTo(group_, bytes);
        if (sent.ok())
            return true;
        skip_ = std::string("cannot send multicast on the loopback interface: ") + std::strerror(sent.error);
        return false;
    }

    UdpSocket member_;
    UdpSocket sender_;
    Endpoint group_;
    std::string skip_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(1526);
};

TEST_F(MulticastTest, MemberReceivesUntilItLeaves)
{
    if (!join(member_))
        GTEST_SKIP() << skip_;
    const auto bytes = pattern(64, 8);
    if (!sendToGroup(bytes))
        GTEST_SKIP() << skip_;

    const ReceiveResult got = member_.receiveFrom(buffer_, 2s);
    ASSERT_EQ(got.status, IoStatus::Ok);
    EXPECT_EQ(got.size, bytes.size());
    EXPECT_EQ(got.from, sender_.localEndpoint());

    ASSERT_TRUE(member_.leaveMulticast(kGroup, kLoopback));
    ASSERT_TRUE(sendToGroup(bytes)) << skip_;
    EXPECT_EQ(member_.receiveFrom(buffer_, 100ms).status, IoStatus::Timeout);

    // Leaving a group one is not in is refused.
    EXPECT_FALSE(member_.leaveMulticast(kGroup, kLoopback));
}

TEST_F(MulticastTest, SocketThatDidNotJoinGetsNothingOnTheSamePort)
{
    // Two sockets share the port on the wildcard address; only the one that
    // joined may see the group's traffic.
    UdpSocket joined;
    UdpSocket bystander;
    for (UdpSocket* socket : {&joined, &bystander}) {
        ASSERT_TRUE(socket->open());
        ASSERT_TRUE(socket->setReuseAddress(true));
    }
    ASSERT_TRUE(joined.bind({kAny, 0}));
    const std::uint16_t port = joined.localEndpoint()->port;
    ASSERT_TRUE(bystander.bind({kAny, port})) << "errno " << errno;
    if (!join(joined))
        GTEST_SKIP() << skip_;

    group_.port = port;
    if (!sendToGroup(pattern(10, 9)))
        GTEST_SKIP() << skip_;
    EXPECT_EQ(joined.receiveFrom(buffer_, 2s).status, IoStatus::Ok);
    EXPECT_EQ(bystander.receiveFrom(buffer_, 100ms).status, IoStatus::Timeout);
}

TEST_F(MulticastTest, TtlOutsideTheByteRangeIsRefused)
{
    EXPECT_FALSE(sender_.setMulticastTtl(256));
    EXPECT_FALSE(sender_.setMulticastTtl(-1));
    EXPECT_TRUE(sender_.setMulticastTtl(255));
}

}  // namespace
