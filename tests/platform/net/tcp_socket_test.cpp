/*
 * Exercises TCP connections and listeners against the real kernel over loopback. The fixture
 * builds a connected pair, and its tests push bytes through either end to check complete and
 * partial transfers, time-outs, half closes and errors after the peer has gone. The standalone
 * tests make their own sockets to provoke refused and unanswered connection attempts, an occupied
 * port and several waiting clients. Ports are chosen by the system and read back through
 * localEndpoint or getsockname, so a listener must be bound before a client can be given its
 * address.
 */
#include "platform/net/tcp_listener.h"
#include "platform/net/tcp_socket.h"

#include "net_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace platform::net;
using namespace std::chrono_literals;
using nettest::pattern;

// Views the characters as bytes without copying them, so the text must outlive the span. The
// length comes from the view and no terminating zero is included.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A connected pair over loopback: client_ connected to listener_, server_
// the accepted end.
class TcpSocketTest : public ::testing::Test {
protected:
    // One thread is enough here: the kernel completes the handshake and queues the connection
    // while the listener is merely listening, so connect can return before accept is called. The
    // fatal assertions guard the dereferences that follow them.
    void SetUp() override
    {
        ASSERT_TRUE(listener_.listen({kLoopback, 0})) << "errno " << errno;
        ASSERT_TRUE(listener_.localEndpoint());
        const IoResult connected = client_.connect(*listener_.localEndpoint(), 2s);
        ASSERT_EQ(connected.status, IoStatus::Ok) << "errno " << connected.error;
        auto accepted = listener_.accept(2s);
        ASSERT_TRUE(accepted) << "errno " << errno;
        server_ = std::move(*accepted);
    }

    // Reads exactly size bytes from socket into a string.
    std::string read(TcpSocket& socket, std::size_t size)
    {
        std::string text(size, '\0');
        const IoResult got = socket.receiveAll({reinterpret_cast<std::uint8_t*>(text.data()), size}, 2s);
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value. On failure the string is cut to the bytes that did arrive, so the
        // caller's comparison shows them.
        EXPECT_EQ(got.status, IoStatus::Ok);
        text.resize(got.size);
        return text;
    }

    TcpListener listener_;
    TcpSocket client_;
    TcpSocket server_;
};

TEST_F(TcpSocketTest, EndpointsOfBothEndsMatch)
{
    EXPECT_EQ(client_.peerEndpoint(), listener_.localEndpoint());
    // The client's port was picked by the system during connect, so this match shows that server_
    // is the other end of this very connection.
    EXPECT_EQ(server_.peerEndpoint(), client_.localEndpoint());
    EXPECT_EQ(server_.localEndpoint(), listener_.localEndpoint());
    EXPECT_EQ(client_.localEndpoint()->address, kLoopback);
}

TEST_F(TcpSocketTest, ExchangesDataBothWays)
{
    const std::string_view request = "DESCRIBE rtsp://127.0.0.1/ RTSP/1.0\r\nCSeq: 1\r\n\r\n";
    ASSERT_EQ(client_.sendAll(bytesOf(request), 2s).status, IoStatus::Ok);
    EXPECT_EQ(read(server_, request.size()), request);

    const std::string_view reply = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
    const IoResult sent = server_.sendAll(bytesOf(reply), 2s);
    ASSERT_EQ(sent.status, IoStatus::Ok);
    EXPECT_EQ(sent.size, reply.size());

    std::uint8_t buffer[256];
    const IoResult got = client_.receive(buffer, 2s);
    ASSERT_EQ(got.status, IoStatus::Ok);
    ASSERT_GT(got.size, 0u);
    ASSERT_LE(got.size, reply.size());
    // TCP keeps no message boundaries and one receive may return just part of the reply, so the
    // test compares the prefix that came.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(buffer), got.size), reply.substr(0, got.size));
}

TEST_F(TcpSocketTest, LargeTransferArrivesWholeThroughPartialWrites)
{
    // Far more than the socket buffers hold: sendAll has to wait for room
    // and write again many times.
    const auto data = pattern(8 * 1024 * 1024, 11);
    IoResult sent;
    // Writing needs its own thread: with nobody reading, the buffers would fill and sendAll would
    // wait until its time-out. The variable sent belongs to the writer until join returns.
    std::thread writer([&] { sent = client_.sendAll(data, 20s); });

    std::vector<std::uint8_t> received;
    received.reserve(data.size());
    std::vector<std::uint8_t> chunk(64 * 1024);
    while (received.size() < data.size()) {
        const IoResult got = server_.receive(chunk, 5s);
        if (!got.ok()) {
            // Breaks out instead of using a fatal assertion, which would return from the test past
            // writer.join(); destroying a thread that is still joinable terminates the process.
            ADD_FAILURE() << "receive stopped with " << statusName(got.status) << " after " << received.size();
            break;
        }
        // Just the first got.size bytes of the chunk are new; the rest may be left over from an
        // earlier round.
        received.insert(received.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got.size));
    }
    writer.join();
    EXPECT_EQ(sent.status, IoStatus::Ok);
    EXPECT_EQ(sent.size, data.size());
    // Compared as a plain bool so that a mismatch does not make gtest print the contents of both 8
    // MiB vectors.
    EXPECT_TRUE(received == data);
}

TEST_F(TcpSocketTest, ReceiveTimesOutWhenNothingArrives)
{
    std::uint8_t buffer[16];
    EXPECT_EQ(client_.receive(buffer, 0ms).status, IoStatus::Timeout);
    EXPECT_EQ(client_.receive(buffer, 30ms).status, IoStatus::Timeout);
    EXPECT_EQ(client_.receive({}, 30ms).status, IoStatus::Ok);  // nothing asked, nothing awaited
}

TEST_F(TcpSocketTest, ReceiveAllReportsWhatCameBeforeTheTimeout)
{
    ASSERT_EQ(server_.sendAll(bytesOf("abc"), 2s).status, IoStatus::Ok);
    std::uint8_t buffer[8];
    // Asks for 8 bytes when 3 were sent, so the call must wait out its 50 ms and still report the
    // 3 it has.
    const IoResult got = client_.receiveAll(buffer, 50ms);
    EXPECT_EQ(got.status, IoStatus::Timeout);
    EXPECT_EQ(got.size, 3u);
}

TEST_F(TcpSocketTest, ShutdownAndCloseAreSeenAsClosedAfterTheData)
{
    ASSERT_EQ(client_.sendAll(bytesOf("last"), 2s).status, IoStatus::Ok);
    // Ends just the client's sending direction. The server first gets the 4 bytes already sent and
    // then sees the end of the stream.
    client_.shutdownWrite();
    EXPECT_EQ(read(server_, 4), "last");
    std::uint8_t buffer[16];
    EXPECT_EQ(server_.receive(buffer, 2s).status, IoStatus::Closed);

    // The other direction still works after a half close.
    ASSERT_EQ(server_.sendAll(bytesOf("bye"), 2s).status, IoStatus::Ok);
    EXPECT_EQ(read(client_, 3), "bye");

    server_.close();
    EXPECT_EQ(client_.receive(buffer, 2s).status, IoStatus::Closed);
    // The end of the stream is a lasting state: asking again reports Closed once more, with no
    // bytes counted.
    const IoResult partial = client_.receiveAll(buffer, 2s);
    EXPECT_EQ(partial.status, IoStatus::Closed);
    EXPECT_EQ(partial.size, 0u);
}

TEST_F(TcpSocketTest, SendingToAClosedPeerFailsWithoutSigpipe)
{
    server_.close();
    // The first write may still be taken (the peer answers it with a reset);
    // a later one must fail with an error instead of killing the process.
    IoResult sent;
    for (int attempt = 0; attempt < 50; ++attempt) {
        sent = client_.sendAll(pattern(1024, 12), 1s);
        if (!sent.ok())
            break;
        // Gives the peer's reset time to arrive before the next write; the loop allows up to 50
        // attempts, about half a second of pauses.
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(sent.status, IoStatus::Error);
    // Which of the two appears depends on whether the write meets the pending reset itself or a
    // connection already marked as broken.
    EXPECT_TRUE(sent.error == EPIPE || sent.error == ECONNRESET) << "errno " << sent.error;
}

TEST_F(TcpSocketTest, SendAllTimesOutWhenThePeerDoesNotRead)
{
    // 32 MiB is meant to exceed what both sockets' buffers take while server_ reads nothing. The
    // first part is accepted, so the size reported with the time-out lies strictly between zero
    // and the whole.
    const auto data = pattern(32 * 1024 * 1024, 13);
    const IoResult sent = client_.sendAll(data, 200ms);
    EXPECT_EQ(sent.status, IoStatus::Timeout);
    EXPECT_GT(sent.size, 0u);
    EXPECT_LT(sent.size, data.size());
}

TEST(TcpConnectTest, PortWithoutListenerIsRefused)
{
    // A bound TCP socket that does not listen keeps the port ours and makes
    // the kernel answer connection attempts with a reset.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The bind used port 0, so this call overwrites address with the port the system picked, in
    // network byte order; ntohs below turns it back for Endpoint.
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TcpSocket client;
    const IoResult connected = client.connect({kLoopback, ntohs(address.sin_port)}, 5s);
    ::close(holder);
    EXPECT_EQ(connected.status, IoStatus::Error);
    EXPECT_EQ(connected.error, ECONNREFUSED);
    EXPECT_FALSE(client.isOpen());
}

TEST(TcpConnectTest, TimesOutWhenTheListenQueueIsFull)
{
    // A listener that never accepts, with the smallest queue: once the queue
    // is full the kernel ignores further connection requests, so connect()
    // has to give up at its time-out. Stays on loopback.
    TcpListener listener;
    ASSERT_TRUE(listener.listen({kLoopback, 0}, 0));
    const Endpoint to = *listener.localEndpoint();

    // Keeps the connected clients open for the rest of the test, since each local client would
    // otherwise close at the end of its round.
    std::vector<TcpSocket> queued;
    for (int attempt = 0; attempt < 16; ++attempt) {
        TcpSocket client;
        const IoResult connected = client.connect(to, 200ms);
        // The expected outcome, and it ends the test. A time-out on the very first attempt would
        // fail the check on queued, as it would say nothing about a full queue.
        if (connected.status == IoStatus::Timeout) {
            EXPECT_FALSE(client.isOpen());
            EXPECT_FALSE(queued.empty());  // the queue did take some first
            return;
        }
        ASSERT_EQ(connected.status, IoStatus::Ok) << "errno " << connected.error;
        queued.push_back(std::move(client));
    }
    // Reached when 16 connections in a row succeeded, so the time-out could not be provoked and
    // there is nothing to judge.
    GTEST_SKIP() << "the kernel kept taking connections into a full listen queue";
}

TEST(TcpListenerTest, AcceptTimesOutWithoutAConnection)
{
    TcpListener listener;
    ASSERT_TRUE(listener.listen({kLoopback, 0}));
    // Cleared first so that an ETIMEDOUT left by an earlier call cannot satisfy the check below.
    errno = 0;
    EXPECT_FALSE(listener.accept(30ms));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_FALSE(listener.accept(0ms));
}

TEST(TcpListenerTest, SecondListenerOnTheSamePortIsRefused)
{
    TcpListener first;
    ASSERT_TRUE(first.listen({kLoopback, 0}));
    TcpListener second;
    EXPECT_FALSE(second.listen(*first.localEndpoint()));
    // Has to come straight after the failed listen, before another call can change errno.
    EXPECT_EQ(errno, EADDRINUSE);
    EXPECT_FALSE(second.isOpen());
}

TEST(TcpListenerTest, AcceptsSeveralClientsInTurn)
{
    TcpListener listener;
    ASSERT_TRUE(listener.listen({kLoopback, 0}));
    std::vector<TcpSocket> clients(3);
    // Clients connect and send before anything is accepted; the kernel holds both the connections
    // and their bytes. The tags are 'A', 'B' and 'C' for indexes 0 to 2.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        ASSERT_EQ(clients[i].connect(*listener.localEndpoint(), 2s).status, IoStatus::Ok);
        const std::uint8_t tag = static_cast<std::uint8_t>('A' + i);
        ASSERT_EQ(clients[i].sendAll({&tag, 1}, 2s).status, IoStatus::Ok);
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        auto server = listener.accept(2s);
        ASSERT_TRUE(server);
        // Ties each accepted socket to the client with the same index, so connections must come
        // out in the order they were made; the tag then shows that the data belongs to that
        // connection too.
        EXPECT_EQ(server->peerEndpoint(), clients[i].localEndpoint());
        std::uint8_t tag = 0;
        ASSERT_EQ(server->receiveAll({&tag, 1}, 2s).status, IoStatus::Ok);
        EXPECT_EQ(tag, 'A' + i);
    }
}

}  // namespace
