// The renderer paints into the control's window: a host widget on the
// offscreen platform is grabbed while GOVs are fed, and shows the decoded
// picture at the place the zoom gives, black around it, moving from group to
// group; the window follows the host's size.
#include "graph_test_support.h"
#include "stream/graph/video_window.h"

#include <QWidget>

namespace {

using namespace stream::graph;
using namespace kdtest::graph;
using kdtest::gov::psnr;

bool isBlack(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16;
}

QImage scaledPicture(const DecodingGraph& graph, int w, int h)
{
    return graph.lastPicture().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct Fixture {
    QWidget host;
    DecodingGraph graph;
    const kdtest::gov::Stream& stream = streamFor({320, 240, 30, 45, 15});

    Fixture(int w, int h)
    {
        host.resize(w, h);
        host.show();
        EXPECT_EQ(graph.initialise(&host, 0), 0);
        EXPECT_EQ(graph.configureCameraFormat(1), kOk);
    }
    // Feeds one GOV and waits until its last picture has been painted.
    bool feed(std::size_t govIndex)
    {
        const std::uint64_t last = govIndex * 15 + 15;
        pushGov(graph, stream.govs[govIndex]);
        return kdtest::waitFor([&] {
            GraphStatistics s;
            return graph.statistics(s) && s.picturesRendered == last && s.lastShownPicture == last;
        });
    }
};

TEST(VideoRenderer, PaintsTheMovingPictureCentredInTheHost)
{
    Fixture f(400, 300);
    ASSERT_TRUE(f.graph.videoWindow());
    ASSERT_TRUE(f.feed(0));
    kdtest::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(f.graph.videoWindow()->isVisible()) << "a running graph shows its window";
    const QImage first = f.host.grab().toImage();
    const QImage firstPicture = f.graph.lastPicture();
    ASSERT_EQ(first.size(), QSize(400, 300));
    EXPECT_GT(psnr(first.copy(40, 30, 320, 240), firstPicture), 40) << "the picture, unscaled, at 40,30";
    EXPECT_TRUE(isBlack(first, 10, 10));
    EXPECT_TRUE(isBlack(first, 390, 290));

    ASSERT_TRUE(f.feed(1));
    const QImage second = f.host.grab().toImage();
    EXPECT_GT(psnr(second.copy(40, 30, 320, 240), f.graph.lastPicture()), 40);
    EXPECT_LT(psnr(second.copy(40, 30, 320, 240), first.copy(40, 30, 320, 240)), 40) << "the picture moves";

    GraphStatistics stats;
    ASSERT_TRUE(f.graph.statistics(stats));
    EXPECT_GT(stats.picturesShown, 0u);
    EXPECT_GT(stats.lastShownLatencyMicros, 0);
}

TEST(VideoRenderer, ZoomAndHostSizePlaceThePicture)
{
    Fixture f(400, 300);
    ASSERT_TRUE(f.feed(0));
    // Double size does not fit 400x300: the largest fit (125%) fills it.
    ASSERT_EQ(f.graph.setZoomRate(200), 0);
    QImage shot = f.host.grab().toImage();
    EXPECT_GT(psnr(shot.copy(0, 0, 400, 300), scaledPicture(f.graph, 400, 300)), 25) << "the picture fills the host";
    EXPECT_EQ(f.graph.videoWindow()->geometry(), QRect(0, 0, 401, 301));

    // A larger host: the window follows, and double size fits, centred.
    f.host.resize(700, 500);
    kdtest::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(f.graph.videoWindow()->geometry(), QRect(0, 0, 701, 501));
    shot = f.host.grab().toImage();
    EXPECT_TRUE(isBlack(shot, 15, 5));
    EXPECT_TRUE(isBlack(shot, 685, 495));
    EXPECT_GT(psnr(shot.copy(30, 10, 640, 480), scaledPicture(f.graph, 640, 480)), 25);

    EXPECT_EQ(f.graph.setZoomRate(0), graph_result::kFilterCallFailed);
    EXPECT_EQ(f.graph.zoomRate(), 200);
    ASSERT_EQ(f.graph.setZoomRate(kFitToWindow), 0);
    shot = f.host.grab().toImage();
    EXPECT_GT(psnr(shot.copy(0, 0, 700, 500), scaledPicture(f.graph, 700, 500)), 25) << "stretched over the host";
}

TEST(VideoRenderer, ReleaseTakesTheWindowAway)
{
    Fixture f(400, 300);
    ASSERT_TRUE(f.feed(0));
    QPointer<VideoWindow> window = f.graph.videoWindow();
    ASSERT_TRUE(window);
    f.graph.release(true);
    EXPECT_FALSE(window) << "the window goes with the graph";
    EXPECT_EQ(f.graph.zoomRate(), 100);
    EXPECT_EQ(f.graph.pushVideoSample(f.stream.planes[0]), 0) << "no graph, nothing queued";
}

}  // namespace
