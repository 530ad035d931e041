// The decoding graph on the camera road, fed with camera-like GOVs made by
// ffmpeg: the pictures equal ffmpeg's own decoding of the same stream, one
// picture per plane and none held back; the queue limit and the drop rule
// keep every decoded picture whole; configuring, running, pausing, stopping
// and restarting; events, statistics and the log lines.
#include "graph_test_support.h"
#include "stream/graph/push_source.h"

#include <QThread>

namespace {

using namespace stream::graph;
using namespace kdtest::graph;
using kdtest::gov::psnr;
using kdtest::gov::StreamParams;
using namespace std::chrono_literals;

// In decibels. With 8-bit samples, 40 dB is a root mean square error of about 2.55 levels out of
// 255, so "equal" here allows small rounding differences but not a wrong or broken picture.
constexpr double kMinPsnr = 40.0;

// Every picture from `first` on equals the reference picture of its plane,
// and is closer to it than to the picture before it (so none is held back).
void expectPictures(const Pictures& got, std::size_t first, const kdtest::gov::Stream& stream,
                    const std::vector<std::size_t>& planeIndices)
{
    // The k-th picture after the first is compared with the plane the caller names for it, so
    // dropped planes are simply left out of the list. The caller must already have waited until
    // that many pictures exist.
    for (std::size_t k = 0; k < planeIndices.size(); ++k) {
        const QImage picture = got.at(first + k);
        const std::size_t plane = planeIndices[k];
        const double own = psnr(picture, stream.reference[plane]);
        EXPECT_GT(own, kMinPsnr) << "picture " << first + k << " (plane " << plane << ")";
        // A decoder that hands out each picture one plane late would match the previous reference
        // better and fail here. The 1 dB margin relies on neighbouring pictures of the stream
        // being different. Plane 0 has no predecessor to compare with.
        if (plane > 0)
            EXPECT_GT(own, psnr(picture, stream.reference[plane - 1]) + 1.0) << "plane " << plane;
    }
}

// The end is not included: range(30, 45) is the third group of 15 planes, and equal bounds give an
// empty list.
std::vector<std::size_t> range(std::size_t from, std::size_t to)
{
    std::vector<std::size_t> r;
    for (std::size_t i = from; i < to; ++i)
        r.push_back(i);
    return r;
}

// The mode must fit the picture size and rate in the parameters, because the graph is configured
// from the mode alone while the stream is made from the parameters.
struct DecodeCase {
    const char* name;
    StreamParams params;
    int mode;
};

class GraphDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(GraphDecodes, CameraGovsAsFfmpegDecodesTheStream)
{
    const DecodeCase& c = GetParam();
    const auto& stream = streamFor(c.params);
    DecodingGraph graph;
    ASSERT_EQ(graph.initialise(nullptr, 0), 0);
    ASSERT_EQ(graph.configureCameraFormat(c.mode), kOk);
    Pictures pictures;
    pictures.attach(graph);
    std::size_t pushed = 0;
    for (const auto& gov : stream.govs) {
        const int queued = pushGov(graph, gov);
        pushed += kdtest::gov::planesOf(gov).size();
        // Every plane must be accepted, since later planes of a group refer to earlier ones and
        // one refusal would spoil the rest.
        ASSERT_EQ(static_cast<std::size_t>(queued), kdtest::gov::planesOf(gov).size());
        // The whole group is decoded before the next one comes, so no
        // picture can be waiting for a later plane.
        ASSERT_TRUE(pictures.waitFor(pushed)) << pictures.count() << " of " << pushed;
    }
    ASSERT_EQ(pictures.count(), stream.planes.size());
    expectPictures(pictures, 0, stream, range(0, stream.planes.size()));
    GraphStatistics stats;
    ASSERT_TRUE(graph.statistics(stats));
    EXPECT_EQ(stats.decodeErrors, 0u);
    EXPECT_EQ(stats.videoDeliverErrors, 0);
}

// The last two numbers of each set are the planes in the stream and in a group: 45 and 15 make
// three groups, 14 and 7 make two. The name becomes part of the test's name, so it holds only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    CameraModes, GraphDecodes,
    ::testing::Values(DecodeCase{"qvga30", {320, 240, 30, 45, 15}, 1}, DecodeCase{"qvga15", {320, 240, 15, 30, 15}, 2},
                      DecodeCase{"qqvga30", {160, 120, 30, 45, 15}, 4},
                      DecodeCase{"qqvga7", {160, 120, 7, 14, 7}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Planes 0 to 60 fill the queue and 61 is dropped because it is full. From then on planes are
// refused until the intra plane 75, even after room returns, because they depend on what was lost.
// Planes 75 to 89 decode again, which gives 61 + 15 = 76 pictures.
TEST(DecodingGraph, AFullQueueDropsUpToTheNextIntraPlaneAndPicturesStayWhole)
{
    const auto& stream = streamFor({320, 240, 30, 90, 15});
    DecodingGraph graph;
    ASSERT_EQ(graph.initialise(nullptr, 0), 0);
    ASSERT_EQ(graph.configureCameraFormat(1), kOk);
    Pictures pictures;
    pictures.attach(graph);
    // Paused, the graph takes nothing from the queue.
    ASSERT_EQ(graph.run(), kOk);
    ASSERT_EQ(graph.pause(), kOk);
    for (std::size_t p = 0; p < 61; ++p)
        ASSERT_EQ(graph.pushVideoSample(stream.planes[p]), 1) << p;
    // Receives the queue length found by the push. The start value of -1 shows that it is filled
    // in even when the plane is refused.
    int before = -1;
    EXPECT_EQ(graph.pushVideoSample(stream.planes[61], &before), 0) << "the 62nd plane finds the queue full";
    EXPECT_EQ(before, 61);
    for (std::size_t p = 62; p < 65; ++p)
        EXPECT_EQ(graph.pushVideoSample(stream.planes[p]), 0) << p;

    ASSERT_EQ(graph.run(), kOk);
    ASSERT_TRUE(pictures.waitFor(61));
    // Room again, but the planes up to the next intra plane (75) refer to
    // the dropped ones.
    for (std::size_t p = 65; p < 90; ++p)
        EXPECT_EQ(graph.pushVideoSample(stream.planes[p]), stream.intra[p] || p > 75 ? 1 : 0) << p;
    // Waits for the 61 pictures from the queue and the 15 from the last group.
    ASSERT_TRUE(pictures.waitFor(76));

    std::vector<std::size_t> shown = range(0, 61);
    for (std::size_t p = 75; p < 90; ++p)
        shown.push_back(p);
    // Picture 61 is plane 75 here, since the list jumps over the 14 dropped planes.
    expectPictures(pictures, 0, stream, shown);
    GraphStatistics stats;
    ASSERT_TRUE(graph.statistics(stats));
    EXPECT_EQ(stats.planesPushed, 90u);
    EXPECT_EQ(stats.planesDroppedFull, 1u);
    // Three planes refused while paused (62 to 64) and ten after the restart (65 to 74). Plane 61
    // is counted once, as dropped by the full queue, and planesPushed counts refused planes too.
    EXPECT_EQ(stats.planesDroppedToKey, 13u);
    EXPECT_EQ(stats.picturesDecoded, 76u);
}

TEST(DecodingGraph, ConfiguringTheSameModeReconnectsAndANewModeRebuilds)
{
    const auto& qvga = streamFor({320, 240, 30, 45, 15});
    const auto& qqvga = streamFor({160, 120, 30, 45, 15});
    LogLines log;
    DecodingGraph graph(log.sink());
    ASSERT_EQ(graph.initialise(nullptr, 0), 0);
    Pictures pictures;
    pictures.attach(graph);
    ASSERT_EQ(graph.configureCameraFormat(1), kOk);
    EXPECT_EQ(log.count("CAsfBase::Build()"), 1);
    ASSERT_EQ(pushGov(graph, qvga.govs[0]), 15);
    ASSERT_TRUE(pictures.waitFor(15));

    // Again while the graph runs: it stops, reconnects, and the next push
    // runs it; planes still queued belong to the old stream and are dropped.
    ASSERT_EQ(graph.pushVideoSample(qvga.planes[15]), 1);
    ASSERT_EQ(graph.configureCameraFormat(1), kOk);
    EXPECT_EQ(log.count("CAsfBase::Build()"), 1) << log.all();
    EXPECT_EQ(graph.state(), FilterState::Stopped);
    EXPECT_FALSE(graph.runningFlag());
    const std::size_t afterFirst = pictures.count();
    // The second group is left out on purpose. The third begins with an intra plane, so it must
    // decode without anything from before the reconnect.
    ASSERT_EQ(pushGov(graph, qvga.govs[2]), 15);
    ASSERT_TRUE(pictures.waitFor(afterFirst + 15));
    EXPECT_EQ(graph.state(), FilterState::Running);
    expectPictures(pictures, afterFirst, qvga, range(30, 45));

    ASSERT_EQ(graph.configureCameraFormat(4), kOk);
    EXPECT_EQ(log.count("CAsfBase::Build()"), 2);
    EXPECT_EQ(graph.configuredMode(), 4);
    // 1000 / 30 gives 33 ms in whole milliseconds, so the new mode's rate has reached the source.
    EXPECT_EQ(graph.source()->video().pacing(), 33ms);
    Pictures small;
    small.attach(graph);
    ASSERT_EQ(pushGov(graph, qqvga.govs[0]), 15);
    ASSERT_TRUE(small.waitFor(15));
    expectPictures(small, 0, qqvga, range(0, 15));
}

TEST(DecodingGraph, RunsPausesStopsAndRestarts)
{
    const auto& stream = streamFor({320, 240, 30, 45, 15});
    DecodingGraph graph;
    ASSERT_EQ(graph.initialise(nullptr, 0), 0);
    ASSERT_EQ(graph.configureCameraFormat(1), kOk);
    Pictures pictures;
    pictures.attach(graph);
    EXPECT_EQ(graph.state(), FilterState::Stopped);

    ASSERT_EQ(pushGov(graph, stream.govs[0]), 15);
    EXPECT_EQ(graph.state(), FilterState::Running) << "the first push runs the graph";
    ASSERT_TRUE(pictures.waitFor(15));

    ASSERT_EQ(graph.pause(), kOk);
    EXPECT_EQ(graph.state(), FilterState::Paused);
    FilterState sourceState;
    // In DirectShow's terms this answer means that the source is paused but will not deliver data
    // to cue, so nobody should wait for a first sample.
    EXPECT_EQ(graph.source()->stateQuery(sourceState), kCantCue);
    ASSERT_EQ(pushGov(graph, stream.govs[1]), 15);
    GraphStatistics stats;
    ASSERT_TRUE(graph.statistics(stats));
    EXPECT_EQ(stats.videoReady, 15) << "a paused graph holds the planes";
    // Gives a wrongly delivered picture time to arrive. Without this wait the count below could
    // pass before the graph had done anything.
    kdtest::pumpEvents(100ms);
    EXPECT_EQ(pictures.count(), 15u);
    EXPECT_EQ(graph.state(), FilterState::Paused) << "a push does not run a paused graph";

    ASSERT_EQ(graph.run(), kOk);
    ASSERT_TRUE(pictures.waitFor(30));
    expectPictures(pictures, 15, stream, range(15, 30));

    ASSERT_EQ(graph.stop(), kOk);
    EXPECT_EQ(graph.state(), FilterState::Stopped);
    ASSERT_TRUE(graph.statistics(stats));
    EXPECT_EQ(stats.mediaPosition, -1);

    ASSERT_EQ(pushGov(graph, stream.govs[2]), 15);
    EXPECT_EQ(graph.state(), FilterState::Running) << "a push after a stop runs the graph again";
    ASSERT_TRUE(pictures.waitFor(45));
    expectPictures(pictures, 30, stream, range(30, 45));
}

TEST(DecodingGraph, MediaEventsArriveOnTheGuiThread)
{
    const auto& stream = streamFor({320, 240, 30, 45, 15});
    DecodingGraph graph;
    struct Seen {
        long code, param1;
        QThread* thread;
    };
    std::vector<Seen> seen;
    // No receiver object is given, so Qt calls the lambda directly in the thread that emits the
    // signal. The recorded thread is therefore the emitting one, which is what the final loop
    // compares with the test's thread.
    QObject::connect(&graph, &DecodingGraph::mediaEvent,
                     [&](long code, long p1, long) { seen.push_back({code, p1, QThread::currentThread()}); });
    auto has = [&](long code, long p1) {
        for (const auto& s : seen)
            if (s.code == code && s.param1 == p1)
                return true;
        return false;
    };
    ASSERT_EQ(graph.initialise(nullptr, 0), 0);
    ASSERT_EQ(graph.configureCameraFormat(1), kOk);
    pushGov(graph, stream.govs[0]);
    // The size is packed with the height in the high 16 bits and the width in the low 16: 240 <<
    // 16 | 320.
    EXPECT_TRUE(kdtest::waitFor([&] { return has(event::kVideoSizeChanged, 240 << 16 | 320); })) << seen.size();
    ASSERT_EQ(graph.pause(), kOk);
    EXPECT_TRUE(kdtest::waitFor([&] { return has(event::kPaused, 0); }));
    for (const auto& s : seen)
        EXPECT_EQ(s.thread, QThread::currentThread()) << "event " << s.code;
}

// A missing audio output is logged, but the build as a whole still ends with 0x00000000 and
// initialise returns 0. With nothing to mute, mute returns 1 and the muted flag stays off.
TEST(DecodingGraph, RunsWithoutAudioAndMuteDoesNothing)
{
    LogLines log;
    DecodingGraph graph(log.sink());
    ASSERT_EQ(graph.initialise(nullptr, 1000), 0);
    EXPECT_EQ(graph.startWait(), 1000);
    EXPECT_TRUE(graph.audioMissing());
    EXPECT_EQ(graph.mute(true), 1);
    EXPECT_FALSE(graph.muted());
    EXPECT_EQ(log.count("CAsfBase::Build() Render(Audio pin) error 0x80040218"), 1) << log.all();
    EXPECT_EQ(log.count("CAsfBase::Build() Video pin ReceiveCanBlock = NO"), 1) << log.all();
    EXPECT_EQ(log.count("CAsfBase::Build() 0x00000000"), 1) << log.all();
}

TEST(DecodingGraph, StatisticsCountPlanesPicturesAndRefusals)
{
    const auto& stream = streamFor({320, 240, 30, 45, 15});
    LogLines log;
    DecodingGraph graph(log.sink());
    GraphStatistics stats;
    EXPECT_FALSE(graph.statistics(stats)) << "no graph yet";
    ASSERT_EQ(graph.initialise(nullptr, 0), 0);
    ASSERT_EQ(graph.configureCameraFormat(1), kOk);
    Pictures pictures;
    pictures.attach(graph);
    pushGov(graph, stream.govs[0]);
    ASSERT_TRUE(pictures.waitFor(15));
    // The counters of the last picture are updated after it was handed on.
    ASSERT_TRUE(kdtest::waitFor([&] {
        return graph.statistics(stats) && stats.planesDelivered == 15u && stats.picturesDecoded == 15u;
    })) << stats.planesDelivered << " delivered, " << stats.picturesDecoded << " decoded";
    EXPECT_EQ(stats.planesPushed, 15u);
    EXPECT_EQ(stats.planesDelivered, 15u);
    EXPECT_EQ(stats.picturesDecoded, 15u);
    EXPECT_EQ(stats.videoReady, 0);
    // Each plane takes 20 units of sample time, so the 15th plane, index 14, runs from 280 to 300.
    EXPECT_EQ(stats.videoSampleTime, 14 * 20);
    EXPECT_EQ(stats.videoSampleEndTime, 15 * 20);
    EXPECT_GE(stats.mediaPosition, 0);
    EXPECT_NE(stats.tickBase, 0u);
    const auto values = stats.dialogValues();
    EXPECT_EQ(values[0], stats.videoReady);
    EXPECT_EQ(values[2], stats.videoSampleTime);
    EXPECT_EQ(values[3], stats.videoSampleEndTime);
    EXPECT_EQ(values[6], stats.videoDeliverErrors);
    EXPECT_EQ(values[8], stats.mediaPosition);
    // The dialog's values are signed 32-bit numbers, so a large tick base may show up as negative.
    // The test therefore compares it after the same cast.
    EXPECT_EQ(values[9], static_cast<std::int32_t>(stats.tickBase));

    // A plane larger than the output's buffer is refused, not cut.
    const std::vector<std::uint8_t> huge(VideoOutputStream::kBufferSize + 1, 0);
    EXPECT_EQ(graph.pushVideoSample(huge), 0);
    ASSERT_TRUE(graph.statistics(stats));
    EXPECT_EQ(stats.planesDroppedTooLarge, 1u);
}

TEST(DecodingGraph, ADamagedPlaneIsAFailedDeliveryAndTheStreamGoesOn)
{
    const auto& stream = streamFor({320, 240, 30, 45, 15});
    LogLines log;
    DecodingGraph graph(log.sink());
    ASSERT_EQ(graph.initialise(nullptr, 0), 0);
    ASSERT_EQ(graph.configureCameraFormat(1), kOk);
    Pictures pictures;
    pictures.attach(graph);
    pushGov(graph, stream.govs[0]);
    ASSERT_TRUE(pictures.waitFor(15));
    // An intra plane cut after its header: the decoder refuses it.
    const std::vector<std::uint8_t> damaged(stream.planes[15].begin(), stream.planes[15].begin() + 5);
    ASSERT_EQ(graph.pushVideoSample(damaged), 1);
    ASSERT_TRUE(kdtest::waitFor([&] {
        GraphStatistics s;
        return graph.statistics(s) && s.videoDeliverErrors == 1;
    })) << log.all();
    EXPECT_TRUE(log.contains("!!! DeliverError[V] 0x80004005(-2147467259) sample time 300 - 320 total:1")) << log.all();
    pushGov(graph, stream.govs[2]);
    ASSERT_TRUE(kdtest::waitFor([&] {
        GraphStatistics s;
        // 15 good planes, the damaged one and 15 more: a failed delivery still counts as
        // delivered.
        return graph.statistics(s) && s.planesDelivered == 31;
    }));
    ASSERT_GE(pictures.count(), 30u);
    // Counts back from the end, so the comparison holds whether or not the damaged plane led to a
    // picture of its own.
    expectPictures(pictures, pictures.count() - 15, stream, range(30, 45));
}

}  // namespace
