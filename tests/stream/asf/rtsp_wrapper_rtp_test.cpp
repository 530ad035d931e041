// The session on the real stream link, against the simulated stream
// server over loopback: its RTSP side in-process, its RTP sender carrying
// the simulator's ASF stream. The samples are the encoded frames and audio
// objects, with their times.

#include "asf_test_support.h"
#include "platform/net/tcp_socket.h"
#include "stream/asf/asf_data_packet.h"
#include "stream/asf/rtsp_link_source.h"
#include "stream/asf/rtsp_wrapper.h"
#include "tools/camsim/streamserver/rtp_sender.h"
#include "tools/camsim/streamserver/rtp_sender_source.h"
#include "tools/camsim/streamserver/rtsp_server.h"
#include "test_support.h"

#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace asftest {
namespace {

using namespace stream::asf;
using namespace camsim::streamserver;

// The server's media side: PLAY sends the stream from its start.
class AsfMedia final : public StreamServerMedia {
public:
    explicit AsfMedia(Bytes stream, bool endMark = false) : stream_(std::move(stream)), endMark_(endMark) {}

    void onPlay(const std::string&, std::uint16_t clientRtpPort, std::uint32_t) override
    {
        std::lock_guard lock(mutex_);
        RtpSendSetup setup;
        setup.clientPort = clientRtpPort;
        setup.endOfStreamWhenDry = endMark_;
        // A datagram every 25 ms: the 5 s stream (67 packets) in under 2 s,
        // never more than the queues of 128 samples hold between two pumps.
        setup.interval = std::chrono::milliseconds(25);
        setup.firstSequence = 0;  // the number the link expects first: no loss
        sender_.start(setup, std::make_unique<BufferByteSource>(stream_));
    }
    void onPause(std::uint32_t) override { sender_.pause(); }
    void onTeardown(std::uint32_t) override
    {
        std::lock_guard lock(mutex_);
        sender_.stop();
    }

private:
    Bytes stream_;
    const bool endMark_;
    std::mutex mutex_;
    StreamRtpSender sender_;
};

// With and without the end-of-stream mark after the last datagram: the end
// of the reception leaves what the session has not read yet readable.
TEST(AsfSessionOverRtp, SamplesAreTheEncodedFramesAndAudioObjectsWithTheirTimes)
{
  for (const bool endMark : {false, true}) {
    SCOPED_TRACE(endMark ? "with the end mark" : "without the end mark");
    camsim::asf::StreamOptions options;
    // With the end mark, a stream short enough for the queues of 128
    // samples to take whole in one pump.
    options.durationMs = endMark ? 3000 : 5000;
    const auto s = simulatedStream(options);
    AsfMedia media(s.bytes(), endMark);
    RtspServer server(RtspServerOptions{}, &media);
    ASSERT_TRUE(server.start()) << server.lastError();

    CRtspWrapper session(std::make_unique<RtspLinkSource>());
    ASSERT_TRUE(session.OpenSession({"127.0.0.1", 0, 0, server.port(), 0, 0})) << session.LastError();
    AsfStreamInfo audio, video;
    std::uint32_t packets = 0;
    ASSERT_TRUE(session.ReceiveStart(&audio, &video, &packets)) << session.LastError();
    EXPECT_EQ(session.headerInfo().videoStream, 1);
    EXPECT_EQ(session.headerInfo().audioStream, 2);
    EXPECT_EQ(session.headerInfo().encodedWidth, 176u);
    EXPECT_EQ(packets, s.packets.size()) << "the data object's count as sent";

    // With the end mark the session reads nothing more until the whole
    // stream has come (datagrams 25 ms apart) and the reception ended.
    if (endMark)
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    std::vector<AsfSample> videoSamples, audioSamples;
    std::vector<Bytes> videoBytes, audioBytes;
    Bytes buffer(kMaxSampleSize);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(endMark ? 5 : 30);
    while ((videoSamples.size() + 1 < s.videoFrames.size() || audioSamples.size() + 1 < s.audioObjects.size()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::uint32_t a = 0, v = 0;
        session.Pump(a, v);
        AsfSample sample;
        for (std::uint32_t i = 0; i < v; ++i) {
            const std::uint32_t n = session.TakeVideoSample(buffer, sample, false);
            videoSamples.push_back(sample);
            videoBytes.emplace_back(buffer.begin(), buffer.begin() + n);
        }
        for (std::uint32_t i = 0; i < a; ++i) {
            const std::uint32_t n = session.TakeAudioSample(buffer, sample, false);
            audioSamples.push_back(sample);
            audioBytes.emplace_back(buffer.begin(), buffer.begin() + n);
        }
        if (a == 0 && v == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // All but the last of each kind (still under assembly) are delivered.
    ASSERT_EQ(videoSamples.size() + 1, s.videoFrames.size());
    ASSERT_EQ(audioSamples.size() + 1, s.audioObjects.size());
    for (std::size_t i = 0; i < videoSamples.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "picture " << i);
        EXPECT_FALSE(videoSamples[i].damaged);
        EXPECT_EQ(videoBytes[i], s.videoFrames[i].bytes);
        EXPECT_EQ(videoSamples[i].presentationMs, s.videoFrames[i].timeMs - s.prerollMs);
        EXPECT_EQ(videoSamples[i].endMs, s.videoFrames[i + 1].timeMs - s.prerollMs);
        EXPECT_EQ(videoSamples[i].keyFrame, s.videoFrames[i].key);
    }
    for (std::size_t i = 0; i < audioSamples.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "audio object " << i);
        EXPECT_EQ(audioBytes[i], s.audioObjects[i].bytes);
        EXPECT_EQ(audioSamples[i].presentationMs, s.audioObjects[i].timeMs - s.prerollMs);
    }
    long lost = -1;
    EXPECT_EQ(session.GetLossRate(lost), 0);
    EXPECT_EQ(lost, 0);
    const bool stopped = session.ReceiveStop();
    if (!endMark)
        EXPECT_TRUE(stopped) << session.LastError();
    EXPECT_TRUE(session.close()) << session.LastError();
    EXPECT_EQ(session.GetState(), 0u);
    server.stop();
  }
}

// The cast of a stream received over RTP: a viewer on loopback gets the
// live header and whole packets, and ffprobe finds both streams in them.
TEST(AsfSessionOverRtp, TheCastPassesTheReceivedStreamOn)
{
    camsim::asf::StreamOptions options;
    options.durationMs = 4000;
    const auto s = simulatedStream(options);
    AsfMedia media(s.bytes());
    RtspServer server(RtspServerOptions{}, &media);
    ASSERT_TRUE(server.start()) << server.lastError();

    SessionOptions sessionOptions;
    sessionOptions.cast.address = platform::net::kLoopback;
    CRtspWrapper session(std::make_unique<RtspLinkSource>(), sessionOptions);
    ASSERT_TRUE(session.OpenSession({"127.0.0.1", 0, 0, server.port(), 0, 0})) << session.LastError();
    ASSERT_EQ(session.RequestCast(0, 2), 0);
    const auto port = static_cast<std::uint16_t>(session.GetCastPort());

    // The viewer asks before the reception starts and reads to the end.
    platform::net::TcpSocket viewer;
    ASSERT_TRUE(viewer.connect({platform::net::kLoopback, port}, std::chrono::seconds(5)).ok());
    const std::string get = "GET /live HTTP/1.0\r\n\r\n";
    const std::span<const std::uint8_t> request(reinterpret_cast<const std::uint8_t*>(get.data()), get.size());
    ASSERT_TRUE(viewer.sendAll(request, std::chrono::seconds(5)).ok());
    Bytes received;
    std::thread reader([&] {
        std::uint8_t buffer[16384];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (std::chrono::steady_clock::now() < end) {
            const auto r = viewer.receive(buffer, std::chrono::milliseconds(500));
            if (r.status == platform::net::IoStatus::Ok)
                received.insert(received.end(), buffer, buffer + r.size);
            else if (r.status != platform::net::IoStatus::Timeout)
                return;
        }
    });

    ASSERT_TRUE(session.ReceiveStart(nullptr, nullptr, nullptr)) << session.LastError();
    EXPECT_EQ(session.GetState() & kStateCasting, kStateCasting);
    const Bytes live = session.LiveHeader();
    std::size_t videoTaken = 0;
    Bytes buffer(kMaxSampleSize);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (videoTaken + 1 < s.videoFrames.size() && std::chrono::steady_clock::now() < deadline) {
        std::uint32_t a = 0, v = 0;
        session.Pump(a, v);
        AsfSample sample;
        for (std::uint32_t i = 0; i < v; ++i, ++videoTaken)
            session.TakeVideoSample(buffer, sample, false);
        for (std::uint32_t i = 0; i < a; ++i)
            session.TakeAudioSample(buffer, sample, false);
        if (a == 0 && v == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(videoTaken + 1, s.videoFrames.size());
    EXPECT_TRUE(session.ReceiveStop());  // the viewer gets the rest, then the close
    reader.join();
    EXPECT_TRUE(session.close());
    server.stop();

    const std::string text(received.begin(), received.end());
    const std::size_t bodyAt = text.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    EXPECT_EQ(text.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    const Bytes body(received.begin() + static_cast<std::ptrdiff_t>(bodyAt + 4), received.end());
    ASSERT_GT(body.size(), live.size());
    EXPECT_TRUE(std::equal(live.begin(), live.end(), body.begin()));
    EXPECT_EQ((body.size() - live.size()) % kPacketSize, 0u);
    std::size_t pictures = 0;
    for (std::size_t at = live.size(); at + kPacketSize <= body.size(); at += kPacketSize) {
        PacketView view;
        ASSERT_EQ(parseDataPacket(std::span<const std::uint8_t, kPacketSize>(body.data() + at, kPacketSize), view),
                  PacketParse::Ok);
        for (std::size_t i = 0; i < view.payloadCount; ++i)
            pictures += view.payloads[i].stream == 1 && view.payloads[i].offset == 0 ? 1 : 0;
    }
    EXPECT_EQ(pictures, videoTaken);

    if (!haveTool("ffprobe"))
        KD_MISSING_TOOL() << "ffprobe is not installed";
    kdtest::TempDir dir;
    const auto file = dir / "cast.asf";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(body.data()),
                                                static_cast<std::streamsize>(body.size()));
    const ToolRun probe = runTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                              file.string()},
                                  dir.path());
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_EQ(probe.output, "mpeg4\nadpcm_g726\n");
}

}  // namespace
}  // namespace asftest
