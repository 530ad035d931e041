// The simulated stream server's RTP sender, read with a plain socket and
// decoded here byte by byte: the shape of its datagrams, their numbering,
// the bytes they carry, the end-of-stream datagram and its faults.

#include "receive_fixture.h"

#include "tools/camsim/streamserver/rtp_sender.h"
#include "tools/camsim/streamserver/rtp_sender_source.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace rtsptest;
using namespace camsim::streamserver;
using Bytes = std::vector<std::uint8_t>;

// One datagram as it came off the wire. The accessors index into the 12-byte fixed RTP header
// without looking at the length, so a caller that may hold a shorter datagram checks bytes.size()
// first, as FaultsShapeTheDatagrams does.
struct Received {
    Bytes bytes;
    std::uint32_t from = 0;
    std::uint16_t fromPort = 0;

    int version() const { return bytes[0] >> 6; }
    int csrcCount() const { return bytes[0] & 0x0F; }
    bool extension() const { return (bytes[0] & 0x10) != 0; }
    int type() const { return bytes[1] & 0x7F; }
    // The number is big-endian on the wire: bytes 0xFF 0xFD give 65533.
    std::uint16_t sequence() const { return static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]); }
    bool endMark() const
    {
        // The mark is an extension of exactly one 32-bit word whose lowest bit is set. Bytes 12 to
        // 15 are the extension's head, with its length in words in 14 and 15, and 16 to 19 are the
        // word itself, hence the minimum of 12 + 4 + 4 = 20 bytes.
        return extension() && bytes.size() >= 20 && bytes[14] == 0 && bytes[15] == 1 && (bytes[19] & 1) != 0;
    }
    // Skips the fixed header only. An extension or CSRC list would stay in the result, so this is
    // the payload just for datagrams that have neither.
    Bytes payload() const { return Bytes(bytes.begin() + 12, bytes.end()); }
};

// Every datagram that reaches `fd` until `quiet` passes without one.
std::vector<Received> receiveUntilQuiet(int fd, std::chrono::milliseconds quiet = 300ms)
{
    std::vector<Received> got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The wait starts anew for each datagram, so `quiet` bounds the gap between two datagrams
        // and not the whole call. A poll error ends the collection just like a timeout.
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            return got;
        Received r;
        r.bytes.resize(4096);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // With MSG_TRUNC the return value is the datagram's real length even when it exceeds the
        // buffer, which is why the resize below caps it at 4096.
        const ssize_t n = ::recvfrom(fd, r.bytes.data(), r.bytes.size(), MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return got;
        r.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(n), 4096));
        r.from = ntohl(from.sin_addr.s_addr);
        r.fromPort = ntohs(from.sin_port);
        got.push_back(std::move(r));
    }
}

// Owns a socket that is open before the sender starts. Datagrams therefore queue in the kernel,
// and a test can let the sender finish first and read them afterwards.
struct Client {
    int fd = loopbackUdpSocket();
    ~Client() { ::close(fd); }
    std::uint16_t port() const { return localPortOf(fd); }
};

TEST(StreamRtpSender, CarriesTheStreamInOrderInWellFormedDatagrams)
{
    Client client;
    StreamRtpSender sender;
    auto setup = sendTo(client.port(), 65533);
    // 2036 payload bytes and the 12-byte header make 2048, the largest size expected below. 10000
    // bytes then split into four full datagrams (8144 bytes) and one of 1856.
    setup.payloadLimit = 2036;
    ASSERT_TRUE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(10000)));
    ASSERT_TRUE(sender.waitFinished(5000ms));
    const auto got = receiveUntilQuiet(client.fd);
    ASSERT_EQ(got.size(), 6u) << "five datagrams of at most 2036 payload bytes and the end mark";
    Bytes carried;
    // Must stay 16 bits wide so that the increment wraps with the sender's numbers: 65533, 65534,
    // 65535, 0, 1, and 2 for the end mark.
    std::uint16_t sequence = 65533;
    for (const Received& r : got) {
        EXPECT_EQ(r.version(), 2);
        EXPECT_EQ(r.type(), 101);
        EXPECT_EQ(r.csrcCount(), 0);
        EXPECT_LE(r.bytes.size(), 2048u);
        EXPECT_EQ(r.from, kLoopback);
        EXPECT_EQ(r.fromPort, sender.localPort());
        EXPECT_EQ(r.sequence(), sequence++) << "numbered on from the first number, across the wrap";
        if (!r.endMark()) {
            const Bytes p = r.payload();
            carried.insert(carried.end(), p.begin(), p.end());
        }
    }
    EXPECT_TRUE(got.back().endMark());
    EXPECT_EQ(got.back().bytes.size(), 20u) << "the end mark carries no payload";
    EXPECT_EQ(carried, PlaceholderAsfSource::bytes(10000));
    // Six datagrams arrived but five are counted: the end mark is in neither of the sender's
    // counters.
    EXPECT_EQ(sender.datagramsSent(), 5u);
    EXPECT_EQ(sender.payloadBytesSent(), 10000u);
}

TEST(StreamRtpSender, PlaceholderBeginsWithAHeaderPreambleAndFileProperties)
{
    const Bytes b = PlaceholderAsfSource::bytes(200);
    const Bytes headerId{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    const Bytes filePropertiesId{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 16), headerId);
    EXPECT_EQ(Bytes(b.begin() + 30, b.begin() + 46), filePropertiesId);
    // Byte 46 follows the 16-byte id at 30 and is the low byte of the object's little-endian size.
    // 30 + 104 = 134 bytes is also the block length around which the header gathering cases of the
    // receiver stage are built.
    EXPECT_EQ(b[46], 104) << "the file-properties object is 104 bytes long";
    // The receiver's patch sets bytes 86 to 89 to 0xFF, so a placeholder that already held 0xFF
    // here could not show whether the patch took place.
    EXPECT_NE(b[86], 0xFF) << "a finite packet count, for the receiver to patch";
}

TEST(StreamRtpSender, FaultsShapeTheDatagrams)
{
    Client client;
    StreamRtpSender sender;
    auto setup = sendTo(client.port(), 100);
    setup.payloadLimit = 100;
    // Each fault names the index of the datagram it acts at, and 1000 bytes at 100 each give
    // indexes 0 to 9. The five faults at 8 produce datagrams of their own, in the order listed,
    // and datagram 8 itself still arrives.
    setup.plan.faults = {RtpFault{1, RtpFaultKind::Drop, 2}, RtpFault{4, RtpFaultKind::Late, 2},
                         RtpFault{8, RtpFaultKind::WrongPayloadType}, RtpFault{8, RtpFaultKind::Oversize},
                         RtpFault{8, RtpFaultKind::Undersize}, RtpFault{8, RtpFaultKind::WithCsrc},
                         RtpFault{8, RtpFaultKind::ExtensionPastEnd}, RtpFault{9, RtpFaultKind::Foreign, 2}};
    ASSERT_TRUE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(1000)));
    ASSERT_TRUE(sender.waitFinished(5000ms));
    const auto got = receiveUntilQuiet(client.fd);

    std::vector<int> order;
    std::vector<std::string> faults;
    // The order of the branches matters. The sender's address is looked at first, and the length
    // comes before type() and the other accessors, which need a whole header. The end mark matches
    // no branch and so lands in neither list.
    for (const Received& r : got) {
        if (r.from != kLoopback) {
            EXPECT_EQ(r.from, kForeignSenderAddress);
            faults.push_back("foreign");
        } else if (r.bytes.size() < 12) {
            faults.push_back("under12");
        } else if (r.bytes.size() > 2048) {
            EXPECT_EQ(r.bytes.size(), 2049u);
            faults.push_back("2049");
        } else if (r.type() != 101) {
            faults.push_back("type" + std::to_string(r.type()));
        } else if (r.csrcCount() != 0) {
            faults.push_back("csrc");
        } else if (r.extension() && !r.endMark()) {
            // 12 header bytes, 4 bytes of extension head and 4 for each announced word: the
            // announced end must lie beyond the datagram's real one.
            EXPECT_GT(16 + 4 * (r.bytes[14] << 8 | r.bytes[15]), static_cast<int>(r.bytes.size()));
            faults.push_back("past_end");
        } else if (!r.endMark()) {
            // The stream is numbered from 100, so the difference is the datagram's index.
            order.push_back(r.sequence() - 100);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0, 3, 5, 6, 4, 7, 8, 9})) << "1 and 2 dropped, 4 two places late";
    EXPECT_EQ(faults, (std::vector<std::string>{"type96", "2049", "under12", "csrc", "past_end", "foreign", "foreign"}));
}

TEST(StreamRtpSender, PauseHoldsTheStreamAndResumeGoesOn)
{
    Client client;
    StreamRtpSender sender;
    auto setup = sendTo(client.port(), 7);
    // Spreads the 30 datagrams over some 60 ms, so that the pause after the third can fall inside
    // the stream. Where exactly it falls does not matter to the checks.
    setup.interval = 2ms;
    setup.payloadLimit = 10;
    ASSERT_TRUE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(300)));
    ASSERT_TRUE(sender.waitForDatagrams(3, 5000ms));
    sender.pause();
    // Collects what was sent before the pause took hold and returns after 100 ms of quiet; the
    // next call then has to find nothing for another 100 ms.
    auto before = receiveUntilQuiet(client.fd, 100ms);
    EXPECT_TRUE(receiveUntilQuiet(client.fd, 100ms).empty()) << "nothing while paused";
    EXPECT_FALSE(sender.finished());
    sender.resume();
    ASSERT_TRUE(sender.waitFinished(5000ms));
    const auto after = receiveUntilQuiet(client.fd);
    ASSERT_FALSE(after.empty());
    before.insert(before.end(), after.begin(), after.end());
    // 300 bytes at 10 each make 30 datagrams, plus the end mark. Unbroken numbers from 7 to 37
    // show that the pause neither lost nor skipped one.
    ASSERT_EQ(before.size(), 31u);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].sequence(), 7 + i);
}

TEST(StreamRtpSender, NothingAfterPlaySendsNothing)
{
    Client client;
    StreamRtpSender sender;
    auto setup = sendTo(client.port());
    setup.plan.nothingAfterPlay = true;
    // The start itself succeeds. Neither stream data nor an end mark may follow, and the test ends
    // the sender with stop().
    ASSERT_TRUE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(1000)));
    EXPECT_TRUE(receiveUntilQuiet(client.fd, 200ms).empty());
    sender.stop();
    EXPECT_FALSE(sender.running());
}

TEST(StreamRtpSender, RefusesAddressesOffLoopback)
{
    StreamRtpSender sender;
    auto setup = sendTo(40000);
    setup.clientAddress = 0x0A000001;  // 10.0.0.1
    EXPECT_FALSE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(10)));
    // A fresh setup each time leaves one thing wrong per start: first the client's address, then
    // the server's, then the port.
    setup = sendTo(40000);
    setup.serverAddress = 0xC0A80001;
    EXPECT_FALSE(sender.start(setup, std::make_unique<PlaceholderAsfSource>(10)));
    EXPECT_FALSE(sender.start(sendTo(0), std::make_unique<PlaceholderAsfSource>(10))) << "no client port";
}

}  // namespace
