// The cast server over loopback: what curl and plain sockets receive (status
// line, headers, the stream's header bytes, the packet grid), where late
// clients start, the client limit, dropped slow clients, bad requests, and a
// port that is taken.

#include "cast_client.h"
#include "platform/net/tcp_listener.h"
#include "stream/cast/cast_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace casttest {
namespace {

using namespace std::chrono_literals;
using stream::cast::CastServer;
using stream::cast::CastServerOptions;

// Runs real CastServer objects on loopback and feeds them numbered packets, so that a viewer's
// body can be turned back into a list of packet numbers and compared with the expected range. A
// typical test opens on a port the system picks, sets the stream header, connects a viewer, writes
// packets, waits for the queues to empty, closes the server and then reads the viewer to its end.
// The server answers viewers while the test goes on, so the tests wait on its counts, or on a
// viewer's first byte, before a step that depends on them.
constexpr std::size_t kPacketSize = 1400;
constexpr std::size_t kHeaderSize = 2048;

// Packet k: its number in the first four bytes, then a pattern of k.
Bytes packet(std::uint32_t k)
{
    Bytes p(kPacketSize);
    // The number is stored lowest byte first: packet 300 begins 2C 01 00 00. packetsOf reads it
    // back in the same order.
    for (int i = 0; i < 4; ++i)
        p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(k >> (8 * i));
    // The pattern depends on both the packet and the position: byte 4 is 4 in packet 0 and 11 in
    // packet 1. Bytes lost, shifted or taken from a neighbouring packet therefore show up in the
    // comparison.
    for (std::size_t i = 4; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>(k * 7 + i);
    return p;
}

// Headers with different seeds differ at every position, so a body that begins with the wrong
// stream's header fails at its first byte.
Bytes streamHeader(std::uint8_t seed = 0x30)
{
    Bytes h(kHeaderSize);
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<std::uint8_t>(seed + i * 13);
    return h;
}

// The packet numbers of a body that begins with `header`: each packet must
// be whole and exactly as written. Fails the test otherwise.
std::vector<std::uint32_t> packetsOf(const Bytes& body, const Bytes& header)
{
    std::vector<std::uint32_t> numbers;
    // The length is tested first because this form of std::equal reads as many bytes from the body
    // as the header has. A body that holds just the header passes and gives an empty list.
    if (body.size() < header.size() || !std::equal(header.begin(), header.end(), body.begin())) {
        ADD_FAILURE() << "the body does not begin with the stream header";
        return numbers;
    }
    const std::size_t rest = body.size() - header.size();
    EXPECT_EQ(rest % kPacketSize, 0u) << "the body is not a whole number of packets";
    for (std::size_t at = header.size(); at + kPacketSize <= body.size(); at += kPacketSize) {
        // The top byte is widened to 32 bits unsigned before its shift, as a shift by 24 in plain
        // int could reach the sign bit.
        const std::uint32_t k = body[at] | (body[at + 1] << 8) | (body[at + 2] << 16) | (std::uint32_t{body[at + 3]} << 24);
        const Bytes expected = packet(k);
        if (!std::equal(expected.begin(), expected.end(), body.begin() + static_cast<std::ptrdiff_t>(at))) {
            ADD_FAILURE() << "packet at offset " << at << " is damaged";
            // Nothing after a damaged packet is listed, as its place in the stream can no longer
            // be relied on.
            break;
        }
        numbers.push_back(k);
    }
    return numbers;
}

// Both ends are included: range(4, 6) is 4, 5, 6.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> r;
    for (std::uint32_t k = first; k <= last; ++k)
        r.push_back(k);
    return r;
}

// The condition is tried before the clock is looked at, so one that already holds succeeds
// whatever the timeout. It is tried again about every 2 ms, on the calling thread.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

CastServerOptions loopbackOptions()
{
    CastServerOptions options;
    options.address = platform::net::kLoopback;
    return options;
}

class CastServerTest : public ::testing::Test {
protected:
    void open(int maxClients = 4, CastServerOptions options = loopbackOptions())
    {
        // A second call in the same test replaces the server, and the old one is destroyed, so
        // each case of a loop starts with no clients, header or packets left over. Port 0 lets the
        // system choose, so the two never compete for a port.
        server = std::make_unique<CastServer>(options);
        ASSERT_EQ(server->open(0, maxClients), 0);
        ASSERT_NE(server->port(), 0);
    }
    // Writes the packets first to last, both included, and marks as key frames those whose numbers
    // are in keys.
    void write(std::uint32_t first, std::uint32_t last, std::vector<std::uint32_t> keys)
    {
        for (std::uint32_t k = first; k <= last; ++k)
            server->writePacket(packet(k), std::find(keys.begin(), keys.end(), k) != keys.end());
    }
    // A viewer's connect can return before the server has taken the connection in, so tests wait
    // here for the exact count before they write packets the viewer must not miss.
    bool clients(std::size_t n) { return waitUntil([&] { return server->clientCount() == n; }); }
    bool drained() { return waitUntil([&] { return server->queuedBytes() == 0; }); }

    std::unique_ptr<CastServer> server;
    const Bytes header = streamHeader();
};

TEST_F(CastServerTest, CurlGetsTheStatusHeadersStreamHeaderAndWholePacketsFromTheLatestKeyFrame)
{
    const QString curl = QStandardPaths::findExecutable("curl");
    if (curl.isEmpty())
        KD_MISSING_TOOL() << "curl is not installed";
    open();
    server->setHeader(header);
    // The latest key frame before curl arrives is 3, so its body must begin there and not at 0 or
    // 4.
    write(0, 4, {0, 3});

    const kdtest::TempDir dir;
    const auto headers = dir / "headers.txt";
    const auto body = dir / "body.bin";
    QProcess process;
    process.start(curl, {"--silent", "--show-error", "--max-time", "20", "--dump-header",
                         QString::fromStdString(headers.string()), "--output", QString::fromStdString(body.string()),
                         QString("http://127.0.0.1:%1/any/path.asf?x=1").arg(server->port())});
    ASSERT_TRUE(process.waitForStarted(5000));
    // Packet 7 is a key frame too. Were it written before curl had been taken in, the body could
    // rightly begin at 7 and the expected 3 to 9 would not hold.
    ASSERT_TRUE(clients(1));
    write(5, 9, {7});
    ASSERT_TRUE(drained());
    server->close();  // the end of the stream ends the answer
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const std::string head = kdtest::readFile(headers);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "HTTP/1.0 200 OK");
    EXPECT_NE(head.find("\r\nContent-Type: video/x-ms-asf\r\n"), std::string::npos) << head;
    // The length of a live stream is not known beforehand, so the close marks the end of the body;
    // curl takes that as a complete answer and exits with 0.
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
    const std::string received = kdtest::readFile(body);
    EXPECT_EQ(packetsOf(Bytes(received.begin(), received.end()), header), range(3, 9));
}

// Reads a 64-bit number stored lowest byte first, as ASF stores its sizes. Going from the last
// byte down leaves the first one lowest, and the cast keeps a char above 0x7F from being
// sign-extended.
std::uint64_t u64At(const std::string& bytes, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// A standard reader over HTTP: ffmpeg writes an ASF file of 1400-byte
// packets, the cast serves its header and packets, and ffprobe, given only
// the URL, finds the video stream in what it receives.
TEST_F(CastServerTest, FfprobeReadsAnAsfStreamServedOverHttp)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        KD_MISSING_TOOL() << "ffmpeg or ffprobe is not installed";
    const kdtest::TempDir dir;
    const auto file = dir / "source.asf";
    QProcess make;
    make.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=15", "-t", "2", "-c:v",
                        "mpeg4", "-g", "15", "-packet_size", "1400", "-f", "asf",
                        QString::fromStdString(file.string())});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const std::string asf = kdtest::readFile(file);
    // The header object, then the data object's 50-byte head, then packets.
    ASSERT_GT(asf.size(), 100u);
    // An ASF object starts with a 16-byte GUID and then its size, hence the offset 16. With a
    // header object of 600 bytes the data object starts at 600 and its packets at 650.
    const std::size_t headerEnd = static_cast<std::size_t>(u64At(asf, 16)) + 50;
    ASSERT_LT(headerEnd, asf.size());
    // The data object's size counts its own 50-byte head. In the same example a size of 14050 ends
    // the data at 14650, which leaves 14000 bytes or ten packets; whatever follows, such as an
    // index, is not sent.
    const std::size_t dataEnd = headerEnd - 50 + static_cast<std::size_t>(u64At(asf, headerEnd - 50 + 16));
    ASSERT_LE(dataEnd, asf.size());
    ASSERT_EQ((dataEnd - headerEnd) % kPacketSize, 0u);

    open();
    server->setHeader(Bytes(asf.begin(), asf.begin() + static_cast<std::ptrdiff_t>(headerEnd)));
    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0",
                          QString("http://127.0.0.1:%1/").arg(server->port())});
    ASSERT_TRUE(probe.waitForStarted(5000));
    // No packet has been written yet, so ffprobe must be counted before the first one, the only
    // one marked as a key frame. If it came later, its start would depend on timing.
    ASSERT_TRUE(clients(1));
    for (std::size_t at = headerEnd; at < dataEnd; at += kPacketSize) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(asf.data() + at);
        server->writePacket(std::span(bytes, kPacketSize), at == headerEnd);
    }
    ASSERT_TRUE(drained());
    server->close();
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "mpeg4,176,144");
}

TEST_F(CastServerTest, AClientStartsAtAKeyFramePacketWhateverItMissed)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> keysBefore;  // among packets 0..5, written before the client comes
        std::vector<std::uint32_t> keysAfter;   // among packets 6..11
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"from the latest key frame", {1, 4}, {9}, range(4, 11)},
        {"key frame is the last packet written", {5}, {}, range(5, 11)},
        {"no key frame yet: waits for the next", {}, {8}, range(8, 11)},
        {"no key frame at all: header only", {}, {}, {}},
    };
    for (const Case& c : cases) {
        open();
        server->setHeader(header);
        write(0, 5, c.keysBefore);
        CastClient client;
        ASSERT_TRUE(client.get(server->port())) << c.name;
        // The first byte of the answer shows that the server has dealt with the request before
        // packets 6 to 11 exist. Otherwise the first case might start at key frame 9 instead of 4.
        ASSERT_TRUE(client.readUntil(1)) << c.name;
        write(6, 11, c.keysAfter);
        ASSERT_TRUE(drained()) << c.name;
        server->close();
        ASSERT_TRUE(client.readToClose()) << c.name;
        EXPECT_EQ(client.statusLine(), "HTTP/1.0 200 OK") << c.name;
        // The last case still checks something: packetsOf fails if the stream header is missing,
        // so the empty list stands for a header and no packets.
        EXPECT_EQ(packetsOf(client.body(), header), c.expected) << c.name;
    }
}

TEST_F(CastServerTest, AClientBeforeTheHeaderWaitsForItAndANewHeaderEndsOldClients)
{
    open();
    CastClient early;
    ASSERT_TRUE(early.get(server->port()));
    ASSERT_TRUE(clients(1));
    write(0, 2, {0});  // no header yet: nothing is sent
    server->setHeader(header);
    // Packet 3 is no key frame, so the waiting client starts at 4. Key frame 0 does not count for
    // it, as it was written before the header.
    write(3, 5, {4});
    ASSERT_TRUE(early.readUntil(early.head().size() + kHeaderSize + 2 * kPacketSize));
    EXPECT_EQ(packetsOf(early.body(), header), range(4, 5));

    // Another header (a restarted stream): the old client is closed, a new
    // one gets the new header.
    const Bytes second = streamHeader(0x77);
    server->setHeader(second);
    EXPECT_TRUE(early.readToClose());
    CastClient late;
    ASSERT_TRUE(late.get(server->port()));
    ASSERT_TRUE(clients(1));
    write(6, 7, {6});
    ASSERT_TRUE(drained());
    server->close();
    ASSERT_TRUE(late.readToClose());
    // Key frame 4 belongs to the old header. The new client must not be started there, so its
    // first packet is 6, the first key frame after the change.
    EXPECT_EQ(packetsOf(late.body(), second), range(6, 7));
}

TEST_F(CastServerTest, AnEndedStreamReachesItsClientsWholeThenClosesThemAndTheServerGoesOn)
{
    open();
    server->setHeader(header);
    CastClient streaming, waiting;
    ASSERT_TRUE(streaming.get(server->port()));
    ASSERT_TRUE(clients(1));
    write(0, 39, {0});  // more than a socket takes at once: some stays queued
    // There is deliberately no wait for the queue to empty here: endStream itself has to deliver
    // what is still queued, 40 packets or 56000 bytes with the header before them, and only then
    // close the client.
    server->endStream();
    ASSERT_TRUE(streaming.readToClose());
    EXPECT_EQ(streaming.statusLine(), "HTTP/1.0 200 OK");
    EXPECT_EQ(packetsOf(streaming.body(), header), range(0, 39)) << "everything queued, then the close";
    // A client closed by the end of the stream is counted as ended and not as dropped.
    EXPECT_EQ(server->counts().ended, 1u);
    EXPECT_EQ(server->counts().dropped, 0u);

    // Still listening: a newcomer waits for the next stream's header, and
    // packets written before it are not sent.
    EXPECT_TRUE(server->isOpen());
    ASSERT_TRUE(waiting.get(server->port()));
    ASSERT_TRUE(clients(1));
    // Packet 40 is a key frame, yet it comes before the next header, so the newcomer's body starts
    // at 42.
    write(40, 41, {40});
    const Bytes next = streamHeader(0x55);
    server->setHeader(next);
    write(42, 43, {42});
    ASSERT_TRUE(drained());
    server->endStream();
    ASSERT_TRUE(waiting.readToClose());
    EXPECT_EQ(packetsOf(waiting.body(), next), range(42, 43));
}

TEST_F(CastServerTest, OneClientOverTheMaximumGets503AndIsClosed)
{
    open(2);
    server->setHeader(header);
    write(0, 0, {0});
    CastClient first, second, third;
    ASSERT_TRUE(first.get(server->port()));
    ASSERT_TRUE(second.get(server->port()));
    // Both places must be taken before the third client connects, or it could be served in place
    // of one of them.
    ASSERT_TRUE(clients(2));
    ASSERT_TRUE(third.get(server->port()));
    ASSERT_TRUE(third.readToClose());
    EXPECT_EQ(third.statusLine(), "HTTP/1.0 503 Service Unavailable");
    EXPECT_EQ(server->counts().refused, 1u);

    // The two served clients go on; when one leaves, a newcomer is served.
    write(1, 1, {});
    ASSERT_TRUE(first.readUntil(first.head().size() + kHeaderSize + 2 * kPacketSize));
    second.socket().close();
    // The server has to notice that the second client has left before the fourth connects; until
    // then the limit of 2 is still reached and the newcomer would be answered with 503.
    ASSERT_TRUE(clients(1));
    CastClient fourth;
    ASSERT_TRUE(fourth.get(server->port()));
    ASSERT_TRUE(fourth.readUntil(1));
    EXPECT_EQ(fourth.statusLine(), "HTTP/1.0 200 OK");
    EXPECT_EQ(server->counts().departed, 1u);
}

TEST_F(CastServerTest, BadRequestsGetAFinalAnswerAndAreClosed)
{
    struct Case {
        const char* name;
        std::string request;
        std::string status;
        bool countsAsRejected;
    };
    // HEAD is a valid request: it gets the 200 head with no body after it and leaves the count of
    // rejected requests as it was.
    const Case cases[] = {
        {"POST", "POST / HTTP/1.0\r\nContent-Length: 0\r\n\r\n", "HTTP/1.0 501 Not Implemented", true},
        {"garbage", "hello there\r\n\r\n", "HTTP/1.0 400 Bad Request", true},
        {"head over the size bound", "GET /" + std::string(9000, 'a') + " HTTP/1.0\r\n\r\n",
         "HTTP/1.0 400 Bad Request", true},
        {"HEAD: the headers, no stream", "HEAD / HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", false},
    };
    open();
    server->setHeader(header);
    write(0, 0, {0});
    std::uint64_t rejected = 0;
    for (const Case& c : cases) {
        CastClient client;
        ASSERT_TRUE(client.connect(server->port())) << c.name;
        ASSERT_TRUE(client.send(c.request)) << c.name;
        ASSERT_TRUE(client.readToClose()) << c.name;
        EXPECT_EQ(client.statusLine(), c.status) << c.name;
        // Only a 200 answer must have an empty body here; an error answer may carry some text.
        EXPECT_TRUE(client.body().empty() || c.status != "HTTP/1.0 200 OK") << c.name;
        rejected += c.countsAsRejected ? 1 : 0;
        // All cases use one server, so its count keeps growing: 1, 2 and 3 after the bad requests,
        // and still 3 after HEAD.
        EXPECT_EQ(server->counts().rejected, rejected) << c.name;
    }
    // Neither a rejected request nor a HEAD counts as a served client.
    EXPECT_EQ(server->counts().served, 0u);
}

TEST_F(CastServerTest, AHeadThatDoesNotArriveInTimeIsCut)
{
    CastServerOptions options = loopbackOptions();
    // The short limit keeps the test quick; the 5 seconds allowed for reading below leave ample
    // room for it.
    options.headTimeout = 300ms;
    open(4, options);
    CastClient slow, silent;
    ASSERT_TRUE(slow.connect(server->port()));
    ASSERT_TRUE(slow.send("GET / HTTP/1.0\r\nHost: x\r\n"));  // never finished
    // This client connects and sends nothing at all, so the time limit must also apply without a
    // first byte.
    ASSERT_TRUE(silent.connect(server->port()));
    EXPECT_TRUE(slow.readToClose(5s));
    EXPECT_TRUE(silent.readToClose(5s));
    // Unlike a bad request, a head that is never completed is cut without any answer, but it is
    // counted as rejected all the same.
    EXPECT_TRUE(slow.received().empty());
    EXPECT_TRUE(waitUntil([&] { return server->counts().rejected == 2; }));
    // The server still serves.
    server->setHeader(header);
    CastClient client;
    ASSERT_TRUE(client.get(server->port()));
    ASSERT_TRUE(client.readUntil(1));
    EXPECT_EQ(client.statusLine(), "HTTP/1.0 200 OK");
}

TEST_F(CastServerTest, AClientThatReadsNothingIsDroppedWhileTheOthersGetEverything)
{
    CastServerOptions options = loopbackOptions();
    // The bound holds about 187 packets of 1400 bytes. The readers are kept within about 65
    // packets, or 91000 bytes, so only the stalled client can reach it.
    options.clientQueueBytes = 256 * 1024;
    // With a small send buffer the system takes in less for the stalled client, and its queue in
    // the server fills sooner.
    options.socketSendBuffer = 16 * 1024;
    open(4, options);
    server->setHeader(header);
    write(0, 0, {0});

    CastClient stalled;
    ASSERT_TRUE(stalled.get(server->port()));
    std::vector<std::unique_ptr<CastClient>> readers;
    for (int i = 0; i < 2; ++i) {
        readers.push_back(std::make_unique<CastClient>());
        ASSERT_TRUE(readers.back()->get(server->port()));
    }
    ASSERT_TRUE(clients(3));
    std::vector<std::jthread> threads;
    // Each thread refers to its client on the heap, which stays in place until the readers are
    // destroyed. While the threads run, only receivedCount may be used from here, as the received
    // bytes themselves are not guarded.
    for (auto& r : readers)
        threads.emplace_back([&client = *r] { client.readToClose(60s); });

    // Write until the stalled client's queue has run full, never more than
    // 64 packets ahead of the readers, so that however the threads are
    // scheduled their queues stay far below the bound. The write call never
    // waits for the stalled client.
    const auto readersHave = [&](std::uint32_t packets) {
        return waitUntil([&] {
            for (const auto& r : readers) {
                // The count includes the answer's head, so this is slightly generous; it only
                // paces the writer, and the exact check comes at the end.
                if (r->receivedCount() < kHeaderSize + packets * kPacketSize)
                    return false;
            }
            return true;
        }, 10s);
    };
    std::uint32_t k = 1;
    // The upper limit ends the test if no client is ever dropped. Key frames come every 25 packets
    // but must change nothing for readers that have already started.
    for (; k < 40000 && server->counts().dropped == 0; ++k) {
        // At packet 65 the readers must have one packet, at 100 they must have 36. The test on k
        // also keeps the unsigned subtraction from wrapping.
        if (k > 64)
            ASSERT_TRUE(readersHave(k - 64)) << "the readers fell behind at packet " << k;
        server->writePacket(packet(k), k % 25 == 0);
    }
    ASSERT_EQ(server->counts().dropped, 1u) << "after " << k << " packets";
    EXPECT_EQ(server->clientCount(), 2u);
    // Here k is the next number not yet written, so 51 more packets follow. Even added to the 65
    // that may be outstanding they make about 162000 bytes, below the bound, so they need no
    // pacing.
    const std::uint32_t last = k + 50;
    for (; k <= last; ++k)
        server->writePacket(packet(k), false);
    ASSERT_TRUE(drained());
    server->close();
    // Clearing the vector joins the threads. Only after that may the bodies and the closed flags
    // be read here.
    threads.clear();
    for (auto& r : readers) {
        EXPECT_TRUE(r->closed());
        EXPECT_EQ(packetsOf(r->body(), header), range(0, last));
    }
    EXPECT_TRUE(stalled.readToClose(10s)) << "the stalled client is closed";
    // The stalled client was removed by the server, which is counted as dropped; departed stays 0,
    // as no client left by itself.
    EXPECT_EQ(server->counts().departed, 0u);
}

TEST_F(CastServerTest, APortInUseFailsWith233AndLeavesTheServerFreeToOpenAnother)
{
    platform::net::TcpListener holder;
    // The holder listens on a port the system picked, which makes that port certain to be in use
    // when the server asks for it.
    ASSERT_TRUE(holder.listen({platform::net::kLoopback, 0}));
    const std::uint16_t taken = holder.localEndpoint()->port;

    server = std::make_unique<CastServer>(loopbackOptions());
    EXPECT_EQ(server->open(taken, 4), stream::cast::kCastRequestFailed);
    EXPECT_FALSE(server->isOpen());
    EXPECT_EQ(server->port(), 0);
    // The same object is opened again after its failure, so the failed attempt must leave nothing
    // behind that prevents it.
    ASSERT_EQ(server->open(0, 4), 0);
    EXPECT_TRUE(server->isOpen());
    EXPECT_NE(server->port(), 0);
    EXPECT_NE(server->port(), taken);

    server->setHeader(header);
    CastClient client;
    ASSERT_TRUE(client.get(server->port()));
    ASSERT_TRUE(client.readUntil(client.head().size() + kHeaderSize));
    EXPECT_EQ(client.statusLine(), "HTTP/1.0 200 OK");

    // Once the port is free again, it can be had.
    holder.close();
    // The first server is still open on its own port, so this needs a second one.
    CastServer again(loopbackOptions());
    EXPECT_EQ(again.open(taken, 4), 0);
    EXPECT_EQ(again.port(), taken);
}

TEST_F(CastServerTest, TwoCastsKeepTheirStreamsAndWakeUpsApart)
{
    CastServer a(loopbackOptions()), b(loopbackOptions());
    ASSERT_EQ(a.open(0, 2), 0);
    ASSERT_EQ(b.open(0, 2), 0);
    const Bytes headerA = streamHeader(0x11), headerB = streamHeader(0x22);
    a.setHeader(headerA);
    b.setHeader(headerB);
    CastClient viewerA, viewerB;
    ASSERT_TRUE(viewerA.get(a.port()));
    ASSERT_TRUE(viewerB.get(b.port()));
    ASSERT_TRUE(waitUntil([&] { return a.clientCount() == 1 && b.clientCount() == 1; }));
    // The two casts get packet numbers that do not overlap and headers of different seeds, so a
    // packet or header that went to the wrong viewer would show in the lists below.
    for (std::uint32_t k = 0; k < 20; ++k)
        a.writePacket(packet(k), k == 0);
    for (std::uint32_t k = 100; k < 103; ++k)
        b.writePacket(packet(k), k == 100);
    ASSERT_TRUE(waitUntil([&] { return a.queuedBytes() == 0 && b.queuedBytes() == 0; }));
    // From here on b must work alone: packet 103 still has to leave its queue and reach its
    // viewer, which is why the last range ends at 103.
    a.close();
    // The other cast still runs after this one has closed.
    b.writePacket(packet(103), false);
    ASSERT_TRUE(waitUntil([&] { return b.queuedBytes() == 0; }));
    b.close();
    ASSERT_TRUE(viewerA.readToClose());
    ASSERT_TRUE(viewerB.readToClose());
    EXPECT_EQ(packetsOf(viewerA.body(), headerA), range(0, 19));
    EXPECT_EQ(packetsOf(viewerB.body(), headerB), range(100, 103));
}

TEST_F(CastServerTest, WritingToAClosedServerIsHarmless)
{
    server = std::make_unique<CastServer>(loopbackOptions());
    server->setHeader(header);
    // The server has a header but was never opened, so there is no client to queue the packet for.
    // The same write is repeated after close, and both calls must simply return.
    server->writePacket(packet(0), true);
    EXPECT_EQ(server->queuedBytes(), 0u);
    ASSERT_EQ(server->open(0, 1), 0);
    server->close();
    server->writePacket(packet(1), true);
    EXPECT_FALSE(server->isOpen());
    EXPECT_EQ(server->clientCount(), 0u);
}

}  // namespace
}  // namespace casttest
