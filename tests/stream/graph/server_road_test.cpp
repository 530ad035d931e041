// The decoding graph's stream server road: the simulator's ASF stream
// through the session, the loader and the graph. The pictures equal
// ffmpeg's decoding of the same stream and the decoded audio equals
// ffmpeg's G.726 decoding of the same bytes; Play's waits and codes; the
// reconnect requests from a stream that runs dry and from an audio clock
// running late; early audio waits; the road without a sound device; what
// the viewer panel reads and sends: the trigger reply and the cast port
// over the simulated server, the stream time, the video fill times and the
// last error's text.

// Before any Qt header: the cast's headers declare emit(), a Qt keyword.
#include "stream/asf/rtsp_wrapper.h"

#include "graph_test_support.h"
#include "platform/net/tcp_listener.h"
#include "released_stream_source.h"
#include "stream/asf/asf_loader.h"

#include "asf_test_support.h"
#include "tools/camsim/streamserver/rtsp_server.h"
#include "tools/camsim/streamserver/stream_server_asf_media.h"

#include <QThread>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

using namespace stream::graph;
using namespace std::chrono_literals;
using kdtest::gov::psnr;

// Keeps what the audio renderer plays; the played position follows what
// was written, so the audio runs as fast as it comes.
struct PlayedAudio {
    // Notes when each piece of audio arrived, so that a test can set its position in the stream
    // against the wall clock.
    struct Write {
        std::size_t at;  // samples played before this write
        std::chrono::steady_clock::time_point when;
    };
    // Guards pcm and writes. The atomics below are read without it.
    std::mutex lock;
    std::vector<std::int16_t> pcm;
    std::vector<Write> writes;
    std::atomic<std::int64_t> frames{0};
    std::atomic<double> volume{1.0};
    // Stays 0 until the sink is started; whoever divides by it has to check for that first.
    std::atomic<int> rate{0};

    // Takes the lock itself, so it must not be called by a thread that already holds it: the mutex
    // is not recursive and the call would hang. Tests that hold the lock read pcm.size() directly.
    std::size_t size()
    {
        std::lock_guard g(lock);
        return pcm.size();
    }
};

// Shares its record with the test, which can therefore still read what was played after the graph
// has destroyed the sink.
class RecordingSink : public AudioSink {
public:
    explicit RecordingSink(std::shared_ptr<PlayedAudio> played) : played_(std::move(played)) {}
    // Accepts mono only; the rate is noted even when the start is refused.
    bool start(int rate, int channels) override
    {
        played_->rate = rate;
        return channels == 1 && rate > 0;
    }
    void write(std::span<const std::int16_t> samples) override
    {
        std::lock_guard g(played_->lock);
        // The position is taken before the samples are added, so it is that of the first sample in
        // this write.
        played_->writes.push_back({played_->pcm.size(), std::chrono::steady_clock::now()});
        played_->pcm.insert(played_->pcm.end(), samples.begin(), samples.end());
        played_->frames += static_cast<std::int64_t>(samples.size());
    }
    // Everything written counts as played at once: 4000 samples at 8000 a second give 500 ms.
    // Before the start the rate is 0, and the check avoids dividing by it.
    std::int64_t playedMs() const override { return played_->rate ? played_->frames * 1000 / played_->rate : 0; }
    void setVolume(double v) override { played_->volume = v; }
    void stop() override {}

private:
    std::shared_ptr<PlayedAudio> played_;
};

// Serves the stream as a server would send it: the header at once, then
// each packet once its send time has come (`speed` times real time; 0: all
// at once). The reception ends with the last packet.
class PacedSource : public kdtest::graph::ReleasedStreamSource {
public:
    PacedSource(const camsim::asf::Stream& stream, double speed, bool packets)
        : ReleasedStreamSource(stream), speed_(speed), packets_(packets)
    {
    }
    // Sets the zero point of the pacing, so the time between building the source and starting it
    // does not release packets.
    bool startReceive() override
    {
        std::lock_guard g(lock_);
        started_ = std::chrono::steady_clock::now();
        return true;
    }
    // Turns false as soon as the last packet is released, even if it has not been read yet. A
    // source without packets never counts as receiving.
    bool receiving() const override { return packets_ && releasedBytes() < bytes_.size(); }
    // An answer that takes its time, as over a slow connection.
    bool sendTriggerReply(int) override
    {
        // Sleeps on the caller's thread, so the caller is held for the whole time.
        std::this_thread::sleep_for(replyTakes);
        return true;
    }

    std::chrono::milliseconds replyTakes{0};

protected:
    // Called by read() while it holds the base class's read lock, so this may take lock_ but must
    // never call back into read().
    std::size_t releasedBytes() const override
    {
        if (!packets_)
            return header_;
        if (speed_ <= 0)
            return bytes_.size();
        std::chrono::steady_clock::time_point started;
        {
            // The start time is copied under the lock and the rest is worked out without it.
            std::lock_guard g(lock_);
            started = started_;
        }
        // Time in the stream, not on the wall: at speed 8, 100 ms of waiting count as 800 ms.
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() * speed_;
        std::size_t n = 0;
        // Send times count from the first packet, which is therefore due at once. The loop stops
        // at the first packet not yet due, so the times must not decrease: with offsets 0, 300 and
        // 600 and 350 ms elapsed, two packets are out.
        while (n < sendTimes_.size() && sendTimes_[n] - sendTimes_[0] <= elapsed)
            ++n;
        return headerAndPackets(n);
    }

private:
    const double speed_;
    const bool packets_;
    mutable std::mutex lock_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// The defaults give a stream with a sound device and all packets there at once; each test changes
// just what it is about.
struct RoadSetup {
    camsim::asf::StreamOptions stream;
    bool soundDevice = true;
    bool releasePackets = true;  // false: only the header is there
    double speed = 0;            // packets at their send times, this much faster; 0: all at once
    int startWaitMs = 0;
    // Returns the media time in milliseconds. A test sets a constant here to make the audio look
    // early or late.
    std::function<std::int64_t()> clock;
    std::chrono::milliseconds prepareTimeout{300};
    SampleCallbackLimits limits;
    std::chrono::milliseconds replyTakes{0};
};

// The graph with the loader over the session, fed from memory with the
// simulator's stream.
struct Road {
    camsim::asf::Stream stream;
    kdtest::graph::LogLines log;
    std::shared_ptr<PlayedAudio> played = std::make_shared<PlayedAudio>();
    kdtest::graph::Pictures pictures;
    std::mutex timesLock;
    std::vector<std::pair<std::int64_t, std::int64_t>> pictureTimes;  // sample start, graph clock at arrival
    // Declared last and so destroyed first: its picture callback uses the members above, which
    // must still exist until the graph is gone.
    std::unique_ptr<DecodingGraph> graph;

    explicit Road(const RoadSetup& setup)
    {
        stream = asftest::simulatedStream(setup.stream);
        auto source = std::make_unique<PacedSource>(stream, setup.speed, setup.releasePackets);
        source->replyTakes = setup.replyTakes;
        // std::function needs a callable that can be copied, and a lambda that owns a unique_ptr
        // cannot be. The shared holder gets round that.
        auto holder = std::make_shared<std::unique_ptr<PacedSource>>(std::move(source));
        stream::asf::LoaderOptions loaderOptions;
        // The first call moves the source out of the holder, so a Road can make one session and no
        // more.
        loaderOptions.makeSession = [holder] { return stream::asf::makeWrapperSession(std::move(*holder)); };
        loaderOptions.prepareTimeout = setup.prepareTimeout;

        graph = std::make_unique<DecodingGraph>(log.sink());
        ServerRoadOptions options;
        // The factory captures this copy of the shared pointer and so does not depend on the Road
        // itself.
        auto audio = played;
        if (setup.soundDevice)
            options.audioSinks = [audio] { return std::make_unique<RecordingSink>(audio); };
        else
            options.audioSinks = [] { return std::unique_ptr<AudioSink>(); };
        options.clock = setup.clock;
        // Bounds how long Play waits for its first frames, which keeps the case where none come
        // short.
        options.readyFramesTimeout = 400ms;
        options.limits = setup.limits;
        graph->setServerRoadOptions(options);
        graph->setServerSource(std::make_unique<stream::asf::CAsfLoader>(log.sink(), loaderOptions));
        DecodingGraph* g = graph.get();
        // The time is noted before the picture is recorded, so once pictures counts n,
        // pictureTimes has at least n entries. The two locks are taken one after the other and
        // never together.
        graph->setPictureCallback([this, g](const MediaSample& s) {
            {
                std::lock_guard lock(timesLock);
                pictureTimes.emplace_back(s.startTime, g->mediaTimeMs());
            }
            pictures.record(s);
        });
        // EXPECT and not ASSERT, because googletest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(graph->initialise(nullptr, setup.startWaitMs), 0);
    }

    // The source in memory ignores the address. The two local ports of -1 stand for no choice and
    // are passed on as 0.
    int open() { return graph->OpenRTPSock({"127.0.0.1", 0, 0, 554, -1, -1}); }
};

// The file is closed when the function returns, so a tool started afterwards sees all of its
// bytes.
std::filesystem::path writeFile(const std::filesystem::path& dir, const std::string& name, const asftest::Bytes& b)
{
    const auto path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}

// A file that cannot be opened gives an empty result instead of an error; the size checks of the
// caller have to catch it.
asftest::Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return asftest::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Gives the same ASF bytes to ffmpeg as a file and to the graph as a session, then compares
// pictures and sound.
TEST(ServerRoad, SimulatorStreamShowsAndSoundsAsFfmpegDecodesIt)
{
    if (!asftest::haveTool("ffmpeg"))
        KD_MISSING_TOOL() << "ffmpeg is needed";
    RoadSetup setup;
    setup.stream.durationMs = 3000;
    Road road(setup);
    kdtest::TempDir dir;
    const auto file = writeFile(dir.path(), "stream.asf", road.stream.bytes());
    // Passthrough keeps ffmpeg from doubling or dropping pictures to even out the rate, so picture
    // i here is picture i of the graph. The bgra order is how Format_RGB32 lies in memory on a
    // little-endian machine.
    const auto video = asftest::runTool(
        "ffmpeg", {"-v", "error", "-i", file.string(), "-map", "0:v", "-vsync", "passthrough", "-f", "rawvideo",
                   "-pix_fmt", "bgra", (dir.path() / "v.raw").string()},
        dir.path());
    ASSERT_EQ(video.exitCode, 0) << video.output;
    const auto audio = asftest::runTool(
        "ffmpeg", {"-v", "error", "-i", file.string(), "-map", "0:a", "-f", "s16le", (dir.path() / "a.raw").string()},
        dir.path());
    ASSERT_EQ(audio.exitCode, 0) << audio.output;
    const auto videoBytes = readFile(dir.path() / "v.raw");
    const auto audioBytes = readFile(dir.path() / "a.raw");
    const int w = setup.stream.width;
    const int h = setup.stream.height;
    const std::size_t frameBytes = static_cast<std::size_t>(w) * h * 4;
    // Without the same number of pictures on both sides the index comparison below would set the
    // wrong ones against each other.
    ASSERT_EQ(videoBytes.size() / frameBytes, road.stream.videoFrames.size());
    // The last picture stays under assembly: no object follows it.
    const std::size_t frames = road.stream.videoFrames.size() - 1;
    // Likewise the last audio object (two 4-bit codes a byte).
    const std::size_t pcmSamples = audioBytes.size() / 2 - road.stream.audioObjects.back().bytes.size() * 2;
    // With nothing to expect, the wait and the comparison below would both succeed without any
    // sound.
    ASSERT_GT(pcmSamples, 0u);

    ASSERT_EQ(road.open(), 0);
    ASSERT_EQ(road.graph->StartRTP(), 0) << road.log.all();
    EXPECT_EQ(road.graph->serverState(), 3);
    EXPECT_FALSE(road.graph->audioMissing());
    // The pictures are paced by the graph's clock, so the 3 seconds of stream take about that long
    // even though all the bytes are there; the limit leaves room for a slow machine.
    ASSERT_TRUE(road.pictures.waitFor(frames, 20000ms)) << road.pictures.count() << " of " << frames << "\n"
                                                        << road.log.all();
    ASSERT_TRUE(kdtest::waitFor([&] { return road.played->size() >= pcmSamples; }, 20000ms))
        << road.played->size() << " of " << pcmSamples;
    // Ends playing before the results are read, so that nothing is added during the comparison.
    EXPECT_EQ(road.graph->EndRTP(), 0);
    EXPECT_EQ(road.graph->serverState(), 1);

    for (std::size_t i = 0; i < frames; ++i) {
        // This QImage only wraps the bytes of ffmpeg's output, so videoBytes has to stay alive and
        // unchanged while it is used.
        const QImage reference(videoBytes.data() + i * frameBytes, w, h, w * 4, QImage::Format_RGB32);
        EXPECT_GT(psnr(road.pictures.at(i), reference), 40.0) << "picture " << i;
    }
    std::vector<std::int16_t> reference(pcmSamples);
    std::memcpy(reference.data(), audioBytes.data(), pcmSamples * 2);  // ffmpeg's, less the last object
    std::lock_guard g(road.played->lock);
    // The size must match exactly: the wait above accepts more samples than expected, this does
    // not.
    ASSERT_EQ(road.played->pcm.size(), reference.size());
    EXPECT_TRUE(road.played->pcm == reference) << "decoded audio differs from ffmpeg's";
    EXPECT_EQ(road.played->rate.load(), 8000);
}

TEST(ServerRoad, WithoutSoundDeviceRunsWithoutAudioAndStillPacesPictures)
{
    RoadSetup setup;
    setup.soundDevice = false;
    setup.stream.durationMs = 2000;
    // Shortens the period of the averages so that a 2-second stream reaches it several times.
    setup.limits.averagesEvery = 500ms;
    Road road(setup);
    ASSERT_EQ(road.open(), 0);
    ASSERT_EQ(road.graph->StartRTP(), 0) << road.log.all();
    EXPECT_TRUE(road.graph->audioMissing());
    // The call returns 1 here too, so the return value does not tell whether anything was muted;
    // muted() does.
    EXPECT_EQ(road.graph->mute(true), 1);
    EXPECT_FALSE(road.graph->muted()) << "mute is disabled without audio";
    ASSERT_TRUE(road.pictures.waitFor(road.stream.videoFrames.size() - 1, 20000ms));
    road.graph->EndRTP();
    // Every picture came when the free-running clock had reached its time
    // (none early), although the whole stream was there at once.
    std::lock_guard g(road.timesLock);
    // Allows 20 ms of tolerance: a picture that starts at 1000 must not appear before the clock
    // shows 980.
    for (const auto& [start, clock] : road.pictureTimes)
        EXPECT_GE(clock + 20, start) << "picture at " << start << " shown at clock " << clock;
    EXPECT_GE(road.pictureTimes.back().second, road.pictureTimes.back().first - 20);
    // Makes sure that the pictures went on until near the end of the 2000 ms, so the check above
    // covered more than the first few.
    EXPECT_GT(road.pictureTimes.back().first, 1500);
    // The averages come every period (here 500 ms instead of ten minutes).
    EXPECT_TRUE(road.log.contains("### Sample gap time average. V:")) << road.log.all();
    EXPECT_TRUE(road.log.contains("### Sample push time average. V:")) << road.log.all();
}

// One case has frames and a start wait of 300 ms, the other has the header alone and no start
// wait, so that Play runs into the 400 ms limit for ready frames and returns 211.
TEST(ServerRoad, PlayWaitsTheStartWaitAndForTwoFrames)
{
    struct Case {
        const char* name;
        bool packets;
        int startWaitMs;
        int result;
        const char* line;
    };
    const Case cases[] = {
        {"frames come", true, 300, 0, "CAsfBase::Play() Wait end. Ready V:"},
        {"no frames come", false, 0, 211, "] CAsfBase::Play() GetReadyFrames TIMEOUT !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoadSetup setup;
        setup.stream.durationMs = 1000;
        setup.releasePackets = c.packets;
        setup.startWaitMs = c.startWaitMs;
        Road road(setup);
        ASSERT_EQ(road.open(), 0);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(road.graph->StartRTP(), c.result);
        // Only a lower bound: a busy machine may take longer, but returning sooner would mean that
        // the start wait was skipped.
        EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(c.startWaitMs));
        EXPECT_TRUE(road.log.contains(c.line)) << road.log.all();
        if (c.result != 0) {
            // A Play that timed out must not leave the source receiving behind it.
            EXPECT_FALSE(road.graph->serverSource()->started()) << "the reception is stopped";
            EXPECT_NE(road.graph->serverState(), 3);
        } else {
            // The space after the digit matters: it rejects counts of exactly 0 and 1 but lets 10
            // or 12 through.
            EXPECT_TRUE(road.log.contains("CAsfBase::Play() Wait end. Ready V:")
                        && !road.log.contains("Wait end. Ready V:0 ") && !road.log.contains("Wait end. Ready V:1 "))
                << road.log.all();
        }
    }
}

// Brings about each of the three requests by itself: 1 when audio stops coming, 2 when video does,
// 3 when the audio lies too far behind the clock.
TEST(ServerRoad, ReconnectRequests)
{
    struct Case {
        const char* name;
        bool video;
        bool audio;
        int durationMs;
        std::function<std::int64_t()> clock;
        double speed;
        int request;
        const char* line;
    };
    // The first two streams last 1 second and are there at once, so they simply run out. In the
    // third the clock stands at 10,000,000 ms and all audio is late; its 34 seconds at speed 8
    // keep coming for 4.25 seconds, so it is not the end of the stream that raises the request.
    const Case cases[] = {
        {"audio runs dry", false, true, 1000, {}, 0, 1, "!!! Audio Sample TIMEOUT (Ready V:"},
        {"video runs dry", true, false, 1000, {}, 0, 2, "!!! Video Sample TIMEOUT (Ready V:"},
        {"audio clock running late", false, true, 34000, [] { return std::int64_t{10'000'000}; }, 8, 3,
         "!!! Audio sync error (MediaTime:10000000 dwSt:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoadSetup setup;
        setup.stream.video = c.video;
        setup.stream.audio = c.audio;
        setup.stream.durationMs = c.durationMs;
        setup.clock = c.clock;
        setup.speed = c.speed;
        Road road(setup);
        ASSERT_EQ(road.open(), 0);
        ASSERT_EQ(road.graph->StartRTP(), 0) << road.log.all();
        // Waits for any request and checks its number afterwards, so a wrong one fails at once
        // instead of using up the 30 seconds.
        EXPECT_TRUE(kdtest::waitFor([&] { return road.graph->reconnectRequest() != 0; }, 30000ms));
        EXPECT_EQ(road.graph->reconnectRequest(), c.request);
        EXPECT_TRUE(road.log.contains(c.line)) << road.log.all();
        EXPECT_EQ(road.graph->EndRTP(), 0);
        EXPECT_EQ(road.graph->reconnectRequest(), 0) << "EndRTP clears the request";
    }
}

TEST(ServerRoad, EarlyAudioWaitsForTheClock)
{
    // A clock that stands at 0: audio due more than 350 ms ahead (100 ms of
    // latency added) waits the lead minus 250 ms before it plays, so audio
    // from 250 ms of the stream on plays no sooner than its own time less
    // 150 ms. A busy machine only makes it later.
    RoadSetup setup;
    setup.stream.video = false;
    setup.stream.durationMs = 10000;
    // Packets arrive four times as fast as they play, so audio is soon there well ahead of its
    // time.
    setup.speed = 4;
    setup.clock = [] { return std::int64_t{0}; };
    Road road(setup);
    ASSERT_EQ(road.open(), 0);
    // Taken before the start, so the time spent on starting can only lengthen the measured waits
    // and never fail the check.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(road.graph->StartRTP(), 0) << road.log.all();
    // Audio from 400 ms of the stream on has waited.
    const auto playedMs = [&] { return road.played->rate > 0 ? road.played->size() * 1000 / road.played->rate : 0; };
    ASSERT_TRUE(kdtest::waitFor([&] { return playedMs() > 400; }, 30000ms)) << playedMs() << " ms played";
    EXPECT_EQ(road.graph->EndRTP(), 0);
    std::lock_guard g(road.played->lock);
    const std::int64_t rate = road.played->rate;
    int waited = 0;
    // A write with 4000 samples before it lies at 500 ms. With the 100 ms of latency it leads the
    // standing clock by 600 ms, which is over 350, so it waits 600 - 250 = 350 ms. That is the 500
    // - 150 checked below.
    for (const PlayedAudio::Write& w : road.played->writes) {
        // The audio played before this write; the write's own audio starts
        // no earlier (a lost sample leaves a gap, never an overlap).
        const std::int64_t atMs = static_cast<std::int64_t>(w.at) * 1000 / rate;
        // Up to here the lead is at most 350 ms, so this audio may play at once.
        if (atMs <= 250)
            continue;
        ++waited;
        EXPECT_GE(w.when - started, std::chrono::milliseconds(atMs - 150))
            << "audio at " << atMs << " ms played before the clock allowed it";
    }
    // Fails if no write was late enough to be checked, since the loop would then have proved
    // nothing.
    EXPECT_GT(waited, 0);
}

// Walks one graph through its session in order: calls before opening, opening twice, starting
// twice, a cast, and destruction. Each step depends on the state the one before has left.
TEST(ServerRoad, SessionCodesOfTheGraph)
{
    RoadSetup setup;
    setup.stream.durationMs = 1000;
    Road road(setup);
    EXPECT_EQ(road.graph->StartRTP(), graph_result::kNotOpened);
    EXPECT_EQ(road.graph->Cast(2, 0), graph_result::kNotOpened);
    EXPECT_EQ(road.graph->EndRTP(), 0) << "nothing runs";
    ASSERT_EQ(road.open(), 0);
    EXPECT_EQ(road.open(), 0) << "an open session is not opened again";
    EXPECT_TRUE(road.log.contains("} CAsfBase::OpenRTPSock() 0"));
    ASSERT_EQ(road.graph->StartRTP(), 0);
    EXPECT_EQ(road.graph->StartRTP(), 0) << "already running";
    EXPECT_TRUE(road.log.contains("CAsfBase::StartRTP() ASFB_OK"));
    // A cast for 0 clients ends the cast, and is accepted here although none was started.
    EXPECT_EQ(road.graph->Cast(0, 0), 0);
    EXPECT_TRUE(road.log.contains("### CastFinish() = 0"));
    // Starts at -1 so that the check below shows that the graph really wrote a value.
    long lost = -1;
    road.graph->GetLossRate(lost);
    EXPECT_GE(lost, 0);
    // Destroys the session but not the graph object, which goes on answering as if it had never
    // been opened.
    road.graph->Destroy();
    EXPECT_FALSE(road.graph->sessionOpen());
    EXPECT_EQ(road.graph->StartRTP(), graph_result::kNotOpened);
}

TEST(ServerRoad, OverRtpFromTheSimulatedServerUntilItStarvesTheStream)
{
    // The simulated server sends its ASF stream at the stream's rate over
    // RTP on loopback; when the stream ends, the graph asks to reconnect.
    struct Case {
        const char* name;
        bool video;
        bool audio;
        int request;
    };
    const Case cases[] = {
        {"video only: video time-out", true, false, 2},
        {"audio only: audio time-out", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camsim::streamserver::AsfMediaOptions mediaOptions;
        mediaOptions.stream.video = c.video;
        mediaOptions.stream.audio = c.audio;
        mediaOptions.stream.durationMs = 1500;
        camsim::streamserver::StreamServerAsfMedia media(mediaOptions);
        // The server keeps a pointer to the media, which is declared first so that it outlives the
        // server.
        camsim::streamserver::RtspServer server(camsim::streamserver::RtspServerOptions{}, &media);
        ASSERT_TRUE(server.start()) << server.lastError();

        kdtest::graph::LogLines log;
        kdtest::graph::Pictures pictures;
        auto played = std::make_shared<PlayedAudio>();
        {
            // The inner scope ends the graph before the server stops. The log, the pictures and
            // the audio record are declared outside it because the graph's callbacks use them
            // until the end.
            DecodingGraph graph(log.sink());
            ServerRoadOptions options;
            options.audioSinks = [played] { return std::make_unique<RecordingSink>(played); };
            graph.setServerRoadOptions(options);
            // Without options of its own the loader makes its usual session, so this test goes
            // through real sockets and not through a source in memory.
            graph.setServerSource(std::make_unique<stream::asf::CAsfLoader>(log.sink()));
            graph.setPictureCallback([&](const MediaSample& s) { pictures.record(s); });
            ASSERT_EQ(graph.initialise(nullptr, 0), 0);
            ASSERT_EQ(graph.OpenRTPSock({"127.0.0.1", 0, 0, server.port(), 0, 0}), 0) << log.all();
            ASSERT_EQ(graph.StartRTP(), 0) << log.all();
            EXPECT_EQ(media.streamsMade(), 1);
            EXPECT_TRUE(kdtest::waitFor([&] { return graph.reconnectRequest() != 0; }, 15000ms)) << log.all();
            EXPECT_EQ(graph.reconnectRequest(), c.request) << log.all();
            // The stream lasts 1500 ms, so a full second is asked for and the rest is margin. At
            // 8000 samples a second that is 8000 samples of sound.
            if (c.video)
                EXPECT_GE(pictures.count(), 15u) << "a second of pictures came";
            else
                EXPECT_GE(played->size(), 8000u) << "a second of sound came";
            // The end of the stream ended the link's reception, so stopping it
            // fails (the link answers 406) and EndRTP says so.
            EXPECT_EQ(graph.EndRTP(), graph_result::kReceiveStopFailed) << log.all();
            EXPECT_TRUE(log.contains("CAsfLoader::StopRTP  CRtspWrapper::ReceiveStop() ErrorCode = 406"));
            // The failed stop still leaves the graph in the same state as a clean one.
            EXPECT_EQ(graph.serverState(), 1);
            graph.Destroy();
        }
        server.stop();
    }
}

// A source that answers as the test says and notes its calls.
class ScriptedServerSource : public StreamServerSource {
public:
    // Calls are noted in order, so a test can also see which ones were not made.
    std::vector<std::string> calls;
    std::vector<int> castResults;  // in turn; then 0
    bool alreadyOpen = false;
    ServerEndpoints opened_;

    int OpenRTP(const ServerEndpoints& e) override
    {
        opened_ = e;
        calls.push_back("open");
        // A successful open changes what opened() answers, as the graph asks for it later; CleanUp
        // takes it back.
        alreadyOpen = true;
        return 0;
    }
    int CloseRTP() override { return 0; }
    int StartRTP() override { return 211; }
    int StopRTP() override { return 1; }
    bool opened() const override { return alreadyOpen; }
    bool started() const override { return false; }
    std::span<const std::uint8_t> GetVideoFormat() const override { return {}; }
    std::span<const std::uint8_t> GetAudioFormat() const override { return {}; }
    int PrepareBuffer(SourcePin, const std::function<bool()>&) override { return -1; }
    ReadyCounts Pump() override { return {}; }
    ReadyCounts ready() const override { return {}; }
    SourceSample GetVideoSample(std::span<std::uint8_t>) override { return {}; }
    SourceSample GetAudioSample(std::span<std::uint8_t>) override { return {}; }
    int Capture(const std::optional<std::string>& path) override
    {
        calls.push_back(path ? "capture " + *path : "finish");
        return 0;
    }
    int Cast(int maxClients, int port) override
    {
        calls.push_back("cast " + std::to_string(maxClients) + " " + std::to_string(port));
        if (castResults.empty())
            return 0;
        // Results are used up from the front; when the list is empty, every further cast succeeds.
        const int r = castResults.front();
        castResults.erase(castResults.begin());
        return r;
    }
    int PauseCast(bool) override { return 0; }
    int GetLossRate(long& lost) override
    {
        lost = 0;
        return 0;
    }
    int AddPauseClip(int, int, int, std::span<const std::uint8_t>) override { return 0; }
    void CleanUp() override
    {
        calls.push_back("cleanup");
        alreadyOpen = false;
    }
};

TEST(ServerRoad, CastRetriesOnceWithoutPortAndOpenPassesPorts)
{
    struct Case {
        const char* name;
        int maxClients;
        std::vector<int> results;
        int expected;
        std::vector<std::string> casts;
    };
    // A cast that fails with clients is tried once more with port 0, which leaves the choice of
    // port open, and the second result counts. With 0 clients the call ends a cast, and a failure
    // is returned as it is.
    const Case cases[] = {
        {"started at once", 3, {0}, 0, {"cast 3 8080"}},
        {"port taken: a free port", 3, {233, 0}, 0, {"cast 3 8080", "cast 3 0"}},
        {"fails twice", 3, {233, 233}, 233, {"cast 3 8080", "cast 3 0"}},
        {"finish fails: no retry", 0, {234}, 234, {"cast 0 8080"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_unique<ScriptedServerSource>();
        // The graph takes ownership below, so this pointer is good only as long as the graph
        // exists.
        ScriptedServerSource* s = source.get();
        s->castResults = c.results;
        DecodingGraph graph;
        graph.setServerSource(std::move(source));
        ASSERT_EQ(graph.OpenRTPSock({"127.0.0.1", 0, 0, 554, -5, -1}), 0);
        EXPECT_EQ(s->opened_.localRtspPort, 0) << "negative ports pass as 0";
        EXPECT_EQ(s->opened_.localRtpPort, 0);
        // Drops the entry of the open, so that the list holds nothing but the casts.
        s->calls.clear();
        EXPECT_EQ(graph.Cast(c.maxClients, 8080), c.expected);
        EXPECT_EQ(s->calls, c.casts);
    }
}

TEST(ServerRoad, OpenWhenTheSourceHasASessionAlreadyDestroys)
{
    auto source = std::make_unique<ScriptedServerSource>();
    ScriptedServerSource* s = source.get();
    // Set before the graph has opened anything, so source and graph disagree about the session.
    s->alreadyOpen = true;
    DecodingGraph graph;
    graph.setServerSource(std::move(source));
    EXPECT_EQ(graph.OpenRTPSock({"127.0.0.1", 0, 0, 554, 0, 0}), graph_result::kSessionExists);
    // The whole list is compared: the graph cleaned the source up and did not try to open it.
    EXPECT_EQ(s->calls, std::vector<std::string>{"cleanup"});
    EXPECT_FALSE(graph.sessionOpen());
}

// Uses the real link to the simulated server, so a reply is checked on both ends: by what the
// graph returns and by what the server took in.
TEST(ServerRoad, TriggerRepliesAndCastPortReachTheSimulatedServer)
{
    camsim::streamserver::AsfMediaOptions mediaOptions;
    mediaOptions.stream.durationMs = 3000;
    camsim::streamserver::StreamServerAsfMedia media(mediaOptions);
    camsim::streamserver::RtspServer server(camsim::streamserver::RtspServerOptions{}, &media);
    ASSERT_TRUE(server.start()) << server.lastError();

    kdtest::graph::LogLines log;
    auto played = std::make_shared<PlayedAudio>();
    {
        DecodingGraph graph(log.sink());
        ServerRoadOptions options;
        options.audioSinks = [played] { return std::make_unique<RecordingSink>(played); };
        graph.setServerRoadOptions(options);
        stream::asf::SessionOptions sessionOptions;
        // Binds the cast to loopback, the same address on which the free port is looked for below.
        sessionOptions.cast.address = platform::net::kLoopback;
        stream::asf::LoaderOptions loaderOptions;
        loaderOptions.makeSession = stream::asf::linkSessionFactory(sessionOptions);
        graph.setServerSource(std::make_unique<stream::asf::CAsfLoader>(log.sink(), loaderOptions));
        ASSERT_EQ(graph.initialise(nullptr, 0), 0);

        EXPECT_FALSE(graph.SendCaptureTriggerReply(501)) << "no session";
        EXPECT_EQ(graph.castPort(), 0);
        ASSERT_EQ(graph.OpenRTPSock({"127.0.0.1", 0, 0, server.port(), 0, 0}), 0) << log.all();
        ASSERT_EQ(graph.StartRTP(), 0) << log.all();

        struct Reply {
            int code;
            int refusedWith;  // 0: the server accepts it
            bool accepted;
            int serverKeeps;  // the last RespStatus the server took
        };
        // The rows build on each other: the refused 504 leaves the server with 603 from the row
        // before, so their order matters.
        const Reply replies[] = {
            {501, 0, true, 501},
            {603, 0, true, 603},
            {504, 454, false, 603},
        };
        for (const auto& r : replies) {
            SCOPED_TRACE(r.code);
            // Each reply starts without faults, so a refusal cannot carry over to the next one.
            server.clearFaults();
            if (r.refusedWith != 0)
                server.addFault({"SET_PARAMETER", camsim::streamserver::StepFaultKind::Refuse, r.refusedWith, 1});
            EXPECT_EQ(graph.SendCaptureTriggerReply(r.code), r.accepted);
            EXPECT_EQ(server.lastRespStatus(), r.serverKeeps);
            // Checked for the refused reply too: it has to reach the server and be turned down
            // there, not be held back by the graph.
            const auto requests = server.requests();
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.back().method, "SET_PARAMETER");
            EXPECT_NE(requests.back().body.find("RespStatus: " + std::to_string(r.code)), std::string::npos)
                << requests.back().body;
        }
        server.clearFaults();

        // A cast on a port that is free: reported until the cast finishes.
        int port = 0;
        {
            // Listening on port 0 lets the system pick a free port. The probe closes at the end of
            // this block, which frees the port for the cast.
            platform::net::TcpListener probe;
            ASSERT_TRUE(probe.listen({platform::net::kLoopback, 0}));
            port = probe.localEndpoint()->port;
        }
        ASSERT_EQ(graph.Cast(2, port), 0) << log.all();
        // Should another program take the port in between, the cast would move to a port of its
        // own and this check would show it.
        EXPECT_EQ(graph.castPort(), port);
        EXPECT_EQ(graph.Cast(0, 0), 0);
        EXPECT_EQ(graph.castPort(), 0);

        // Expects 0, so the 3000 ms stream must still be running here: once the stream has ended,
        // EndRTP reports that stopping the reception failed.
        EXPECT_EQ(graph.EndRTP(), 0);
        graph.Destroy();
        EXPECT_FALSE(graph.SendCaptureTriggerReply(501)) << "the session is gone";
    }
    server.stop();
}

// Holds the reply up for a second on the test's thread and counts the pictures that arrive
// meanwhile. If the graph kept a lock that the pictures need, the count would stand still.
TEST(ServerRoad, SlowTriggerReplyDoesNotHoldThePicturesUp)
{
    RoadSetup setup;
    setup.stream.audio = false;
    setup.stream.durationMs = 6000;
    setup.speed = 1;
    setup.replyTakes = 1000ms;
    Road road(setup);
    ASSERT_EQ(road.open(), 0);
    ASSERT_EQ(road.graph->StartRTP(), 0) << road.log.all();
    ASSERT_TRUE(road.pictures.waitFor(3, 5000ms));
    // Counted just before the call, so that only pictures from the time of the pending reply are
    // added.
    const std::size_t before = road.pictures.count();
    EXPECT_TRUE(road.graph->SendCaptureTriggerReply(501));
    // About 15 pictures come in that second while the answer is pending.
    EXPECT_GE(road.pictures.count(), before + 5) << "the pictures stood while the answer was pending";
    EXPECT_EQ(road.graph->EndRTP(), 0);
}

// The stream time follows the audio when the graph can play it and the pictures otherwise,
// including when there is audio but no sound device.
TEST(ServerRoad, StreamTimeIsThatOfTheSamplesHandedOn)
{
    struct Case {
        const char* name;
        bool video;
        bool audio;
        bool soundDevice;
        bool audioTime;  // the audio's time, else the pictures'
    };
    const Case cases[] = {
        {"video only", true, false, true, false},
        {"audio only", false, true, true, true},
        {"video and audio", true, true, true, true},
        {"video and audio without a sound device", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoadSetup setup;
        setup.stream.video = c.video;
        setup.stream.audio = c.audio;
        setup.stream.durationMs = 2500;
        setup.soundDevice = c.soundDevice;
        // At real speed the samples come spread over the 2.5 seconds, so the time can be seen to
        // advance before it stops.
        setup.speed = 1;
        // A packet carries about 300 ms of audio: the wait for the next
        // must not end the stream early.
        setup.prepareTimeout = 1500ms;
        Road road(setup);
        ASSERT_EQ(road.open(), 0);
        EXPECT_EQ(road.graph->streamTimeMs(), 0) << "not running";
        ASSERT_EQ(road.graph->StartRTP(), 0) << road.log.all();
        ASSERT_TRUE(kdtest::waitFor([&] { return road.graph->streamTimeMs() > 0; }, 5000ms));
        const std::int64_t early = road.graph->streamTimeMs();
        EXPECT_TRUE(kdtest::waitFor([&] { return road.graph->streamTimeMs() > early + 300; }, 5000ms))
            << "stands at " << road.graph->streamTimeMs();
        // Once the stream has run dry no more samples come: the time is the
        // last one's end of the kind that keeps it.
        ASSERT_TRUE(kdtest::waitFor([&] { return road.graph->reconnectRequest() != 0; }, 10000ms));
        GraphStatistics stats;
        // Read before EndRTP, which sets the stream time back to 0. After the stream has run dry
        // the values no longer change, so they can be compared exactly.
        ASSERT_TRUE(road.graph->statistics(stats));
        const std::int64_t audioEnd = stats.audioSampleEndTime;
        const std::int64_t videoEnd = stats.videoSampleEndTime;
        EXPECT_EQ(road.graph->streamTimeMs(), c.audioTime ? audioEnd : videoEnd);
        // If both ends were equal, the check above would pass whichever of the two the graph had
        // used.
        EXPECT_NE(audioEnd, videoEnd) << "the case cannot tell the two apart";
        EXPECT_GT(road.graph->streamTimeMs(), 1500);
        EXPECT_EQ(road.graph->EndRTP(), 0);
        EXPECT_EQ(road.graph->streamTimeMs(), 0) << "after EndRTP";
    }
}

TEST(VideoFillTimes, BracketTheFillsOnBothRoads)
{
    // Used after the graph has stopped, when no fill may be open any more: the last end must not
    // lie before the last start.
    const auto expectBracketed = [](const VideoFillTimes& t, Clock::time_point from) {
        ASSERT_TRUE(t.lastStart && t.lastEnd);
        EXPECT_GE(*t.lastStart, from);
        EXPECT_GE(*t.lastEnd, *t.lastStart) << "every fill has ended";
        EXPECT_LE(*t.lastEnd, Clock::now());
    };
    // A fill that is waiting (for a plane, or for its picture's time) shows
    // a start later than the last end.
    const auto fillSeenRunning = [](DecodingGraph& graph) {
        return kdtest::waitFor([&] {
            // Both times come from one call, so a fill that ends between two calls cannot confuse
            // the comparison.
            const VideoFillTimes t = graph.videoFillTimes();
            return t.lastStart && t.lastEnd && *t.lastStart > *t.lastEnd;
        }, 5000ms);
    };
    {
        SCOPED_TRACE("camera road");
        const auto& stream = kdtest::graph::streamFor({320, 240, 30, 30, 15});
        DecodingGraph graph;
        ASSERT_EQ(graph.initialise(nullptr, 0), 0);
        ASSERT_EQ(graph.configureCameraFormat(1), kOk);
        kdtest::graph::Pictures pictures;
        pictures.attach(graph);
        EXPECT_FALSE(graph.videoFillTimes().lastStart) << "no fill while stopped";
        const auto began = Clock::now();
        // One group and no more: after its pictures have come, the next fill waits for a plane
        // that is never sent, which is the state looked for below.
        kdtest::graph::pushGov(graph, stream.govs[0]);
        ASSERT_TRUE(pictures.waitFor(kdtest::gov::planesOf(stream.govs[0]).size()));
        EXPECT_TRUE(fillSeenRunning(graph));
        // Stopping has to end the waiting fill, otherwise its start would stay later than the last
        // end.
        ASSERT_EQ(graph.stop(), kOk);
        expectBracketed(graph.videoFillTimes(), began);
    }
    {
        SCOPED_TRACE("stream server road");
        RoadSetup setup;
        setup.stream.audio = false;
        setup.stream.durationMs = 3000;
        // At real speed the fills have to wait, so the check has time to catch one in progress.
        setup.speed = 1;
        Road road(setup);
        ASSERT_EQ(road.open(), 0);
        const auto began = Clock::now();
        ASSERT_EQ(road.graph->StartRTP(), 0) << road.log.all();
        ASSERT_TRUE(road.pictures.waitFor(5, 5000ms));
        EXPECT_TRUE(fillSeenRunning(*road.graph));
        EXPECT_EQ(road.graph->EndRTP(), 0);
        expectBracketed(road.graph->videoFillTimes(), began);
    }
}

TEST(ServerRoad, LastErrorHasItsText)
{
    DecodingGraph graph;
    EXPECT_EQ(graph.lastErrorText(), "No error");
    // Fails before anything is built, which gives an error whose exact text is known.
    EXPECT_TRUE(failed(graph.run())) << "no graph is built";
    EXPECT_EQ(graph.lastErrorText(), "The graph is in the wrong state for this");

    // The failure the road itself keeps: an audio-only stream without a
    // sound device cannot render its audio.
    RoadSetup setup;
    setup.stream.video = false;
    setup.stream.durationMs = 1000;
    setup.soundDevice = false;
    Road road(setup);
    ASSERT_EQ(road.open(), 0);
    // The result is not looked at, because this test is about the error that the graph keeps
    // afterwards.
    road.graph->StartRTP();
    ASSERT_TRUE(failed(road.graph->lastError())) << road.log.all();
    // Any text will do except the one for codes that have no entry; the code is printed in
    // hexadecimal to help find the missing one.
    EXPECT_NE(road.graph->lastErrorText(), "Unknown error") << std::hex << road.graph->lastError();
    road.graph->EndRTP();
}

}  // namespace
