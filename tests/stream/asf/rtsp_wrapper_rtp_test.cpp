// The session on the real stream link, against the simulated stream
// server over loopback: its RTSP side in-process, its RTP sender carrying
// the simulator's ASF stream. The samples are the encoded frames and audio
// objects, with their times.

#include "asf_test_support.h"
#include "stream/asf/rtsp_link_source.h"
#include "stream/asf/rtsp_wrapper.h"
#include "tools/camsim/streamserver/rtp_sender.h"
#include "tools/camsim/streamserver/rtp_sender_source.h"
#include "tools/camsim/streamserver/rtsp_server.h"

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
    explicit AsfMedia(Bytes stream) : stream_(std::move(stream)) {}

    void onPlay(const std::string&, std::uint16_t clientRtpPort, std::uint32_t) override
    {
        std::lock_guard lock(mutex_);
        RtpSendSetup setup;
        setup.clientPort = clientRtpPort;
        setup.endOfStreamWhenDry = false;  // the store stays open until the session has read it all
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
    std::mutex mutex_;
    StreamRtpSender sender_;
};

TEST(AsfSessionOverRtp, SamplesAreTheEncodedFramesAndAudioObjectsWithTheirTimes)
{
    camsim::asf::StreamOptions options;
    options.durationMs = 5000;
    const auto s = simulatedStream(options);
    AsfMedia media(s.bytes());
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

    std::vector<AsfSample> videoSamples, audioSamples;
    std::vector<Bytes> videoBytes, audioBytes;
    Bytes buffer(kMaxSampleSize);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
    EXPECT_TRUE(session.ReceiveStop()) << session.LastError();
    EXPECT_TRUE(session.close()) << session.LastError();
    EXPECT_EQ(session.GetState(), 0u);
    server.stop();
}

}  // namespace
}  // namespace asftest
