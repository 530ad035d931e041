// streamsim's stream options: picture size, rate, variant, length and
// speed reach the stream the server's media side makes; bad values are
// refused with a message.

#include "tools/camsim/streamserver/cli.h"
#include "tools/camsim/streamserver/stream_server_asf_media.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using camsim::streamserver::CliParse;
using camsim::streamserver::parseCommandLine;

// Each case runs its arguments through parseCommandLine and looks only at options->media, the same
// struct the last test hands to the media class, so a value that is parsed but not passed on fails
// here.
TEST(StreamsimOptions, StreamOptionsReachTheMedia)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The type-erased function lets lambdas of different types sit in one array; each takes
        // the media options by const reference and answers yes or no.
        std::function<bool(const camsim::streamserver::AsfMediaOptions&)> check;
    };
    const Case cases[] = {
        {"defaults", {}, [](const auto& m) {
             // With no arguments the length is 120000 ms, two minutes. Comparing speed with == is
             // fine because 1.0, like the 2.5 used further down, has an exact binary form.
             return m.stream.width == 176 && m.stream.height == 144 && !m.stream.halfRate && m.stream.video
                    && m.stream.audio && m.stream.durationMs == 120000 && m.speed == 1.0;
         }},
        {"large pictures at half rate", {"--size", "352x288", "--rate", "7.5"},
         [](const auto& m) { return m.stream.width == 352 && m.stream.height == 288 && m.stream.halfRate; }},
        {"audio only", {"--variant", "audio-only"}, [](const auto& m) { return !m.stream.video && m.stream.audio; }},
        {"video only", {"--variant", "video-only"}, [](const auto& m) { return m.stream.video && !m.stream.audio; }},
        {"lost picture start", {"--variant", "lost-frame-start"}, [](const auto& m) { return m.stream.lostFrameStart >= 0; }},
        {"time jump", {"--variant", "time-jump"}, [](const auto& m) { return m.stream.jumpAfterFrame >= 0; }},
        {"bad length packet", {"--variant", "bad-length-packet"},
         [](const auto& m) { return m.stream.badLengthPacket >= 0; }},
        {"foreign stream", {"--variant", "foreign-stream"},
         [](const auto& m) { return m.stream.foreignStreamPacket >= 0; }},
        {"length and speed", {"--stream-seconds", "30", "--speed", "2.5"},
         [](const auto& m) { return m.stream.durationMs == 30000 && m.speed == 2.5; }},
        {"no datagram fault, no silent PLAY", {},
         [](const auto& m) { return m.firstPlayFaults.empty() && m.silentPlays == 0 && m.send.plan.faults.empty(); }},
        {"bad datagrams in the first PLAY's stream",
         {"--datagram-fault", "junk:40", "--datagram-fault", "short:50", "--datagram-fault", "oversize:60",
          "--datagram-fault", "foreign-type:70"},
         [](const auto& m) {
             using K = camsim::streamserver::RtpFaultKind;
             // Repeated --datagram-fault options add up in command-line order, so f[1] is
             // short:50, held as kind Undersize at 50. The size test comes first and guards the
             // indexing. The faults belong to firstPlayFaults, and send.plan.faults has to stay
             // empty.
             const auto& f = m.firstPlayFaults;
             return f.size() == 4 && f[0].kind == K::Junk && f[0].at == 40 && f[1].kind == K::Undersize &&
                    f[1].at == 50 && f[2].kind == K::Oversize && f[2].at == 60 && f[3].kind == K::WrongPayloadType &&
                    f[3].at == 70 && m.send.plan.faults.empty();
         }},
        {"silent PLAYs", {"--silent-plays", "2"}, [](const auto& m) { return m.silentPlays == 2; }},
        {"a late PAUSE", {"--pause-lag", "1500"},
         [](const auto& m) { return m.pauseLag == std::chrono::milliseconds(1500); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliParse parsed = parseCommandLine(c.args);
        // The assertion has to come before the dereference of parsed.options below. It ends the
        // whole test, so cases after a failed parse do not run.
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_TRUE(c.check(parsed.options->media));
    }
}

TEST(StreamsimOptions, BadStreamOptionsAreRefused)
{
    // The cases cover values out of range, text that is not a number, unknown names, a fault
    // without its position, and --size as the last argument with no value after it.
    const std::vector<std::vector<std::string>> cases = {
        {"--size", "320x240"}, {"--size", "176"},        {"--rate", "30"},          {"--variant", "nonsense"},
        {"--stream-seconds", "0"}, {"--stream-seconds", "9999"}, {"--speed", "0"}, {"--speed", "fast"},
        {"--speed", "1e9"},    {"--size"},
        {"--datagram-fault", "short"}, {"--datagram-fault", "loud:3"}, {"--datagram-fault", "junk:-1"},
        {"--datagram-fault", "junk:x"}, {"--silent-plays", "-1"}, {"--silent-plays", "many"},
        {"--pause-lag", "-5"}, {"--pause-lag", "soon"},
    };
    for (const auto& args : cases) {
        const CliParse parsed = parseCommandLine(args);
        // A refusal means both no options and a non-empty error. Both checks are EXPECT, so one
        // wrongly accepted value does not hide the rest. Every case needs at least one argument
        // because args[0] labels the failure.
        EXPECT_FALSE(parsed.options) << args[0];
        EXPECT_FALSE(parsed.error.empty());
    }
}

// A UDP socket on loopback that takes the server's datagrams.
class DatagramCatcher {
public:
    DatagramCatcher()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        // Zero-initialising leaves sin_port at 0, which makes bind pick a free port, so no fixed
        // port number can clash with another process.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // getsockname reads the buffer size from length and writes the chosen port back into a.
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~DatagramCatcher() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // Drops what has come so far.
    void drain()
    {
        // One byte is enough: each recv removes a whole datagram and discards what does not fit.
        // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop; an empty
        // datagram returns 0 and the loop goes on.
        std::uint8_t scrap[1];
        while (::recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC) >= 0) {
        }
    }
    // The next datagram; empty after 10 s without one.
    std::vector<std::uint8_t> next()
    {
        pollfd p{fd_, POLLIN, 0};
        // A poll error gives the same empty result as the timeout.
        if (::poll(&p, 1, 10000) <= 0)
            return {};
        // A datagram longer than 4096 bytes would be cut to that size.
        std::vector<std::uint8_t> bytes(4096);
        const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// The datagram faults and the silent PLAYs act on the first PLAYs only: the
// stream of the next PLAY (a client's reconnect) is clean.
TEST(StreamsimOptions, DatagramFaultsAndSilenceActOnTheFirstPlaysOnly)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Zero marks a case whose first PLAY is silent; the loop then checks the sender's count
        // instead of waiting for a datagram.
        std::size_t firstLength;  // of the first datagram of the first sending PLAY
        std::uint8_t firstByte;
    };
    const Case cases[] = {
        {"junk first", {"--datagram-fault", "junk:0"}, 200, 0xA5},
        {"short first", {"--datagram-fault", "short:0"}, 8, 0x80},
        {"one silent PLAY", {"--silent-plays", "1"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliParse parsed = parseCommandLine(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        // Each case gets its own media object, so its first PLAY really is the first one and
        // nothing carries over from the case before.
        camsim::streamserver::StreamServerAsfMedia media(parsed.options->media);
        DatagramCatcher catcher;
        media.onPlay("127.0.0.1", catcher.port(), 1);
        if (c.firstLength > 0) {
            const auto first = catcher.next();
            ASSERT_EQ(first.size(), c.firstLength);
            EXPECT_EQ(first[0], c.firstByte);
        } else {
            EXPECT_EQ(media.sender().datagramsSent(), 0u) << "the silent PLAY's sender never sends";
        }
        media.onTeardown(1);  // the sender's thread is gone: nothing more comes from the first stream
        // Draining only works after the teardown: while the first sender still ran, a late
        // datagram could arrive after the drain and be taken for the second stream's opening.
        catcher.drain();
        media.onPlay("127.0.0.1", catcher.port(), 1);
        // The second PLAY's stream opens with its header: a datagram of
        // payload type 101 whose payload begins with the ASF header object.
        const auto d = catcher.next();
        // The checks below read bytes 1 and 12 to 15, so a timeout's empty vector must stop here.
        ASSERT_GT(d.size(), 16u) << "the second PLAY sends";
        // The mask drops the RTP marker bit, which shares this byte with the payload type: 0xE5 &
        // 0x7F is 0x65, or 101.
        EXPECT_EQ(d[1] & 0x7F, 101);
        // The payload starts at offset 12, after the fixed RTP header.
        EXPECT_EQ((std::vector<std::uint8_t>(d.begin() + 12, d.begin() + 16)),
                  (std::vector<std::uint8_t>{0x30, 0x26, 0xB2, 0x75}));
        // The catcher is declared after media and so is destroyed first; this teardown stops the
        // sender before its target socket closes.
        media.onTeardown(1);
    }
}

}  // namespace

