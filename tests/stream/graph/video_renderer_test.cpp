// The renderer paints into the control's window: a host widget on the
// offscreen platform is grabbed while GOVs are fed, and shows the decoded
// picture at the place the zoom gives, black around it, moving from group to
// group; the window follows the host's size.
#include "graph_test_support.h"
#include "stream/graph/video_window.h"

#include <QScreen>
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

QRect toQRect(const Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// A new picture at its own size is written straight into the window's
// surface as it arrives; a grab paints the window through a painter. Both
// give the same pixels: the part of the picture the placement takes, at its
// place, black around it.
TEST(VideoRenderer, ThePictureWrittenStraightIsThePicturePainted)
{
    struct Case {
        const char* what;
        int hostWidth;
        int hostHeight;
        int zoom;
        CustomRectangles custom;
    };
    const Case cases[] = {
        {"centred", 400, 300, 100, {}},
        {"odd margins", 401, 303, 100, {}},
        {"exactly the host", 320, 240, 100, {}},
        {"host smaller than the picture", 300, 200, 100, {}},
        {"half size, scaled by the painter", 400, 300, 50, {}},
        {"a part of the picture at odd places", 400, 300, kCustom, {{5, 7, 201, 151}, {33, 17, 201, 151}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.hostWidth, c.hostHeight);
        f.graph.setCustomRectangles(c.custom);
        ASSERT_EQ(f.graph.setZoomRate(c.zoom), 0);
        ASSERT_TRUE(f.feed(0));
        const QImage onScreen =
            f.host.screen()->grabWindow(f.host.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage grabbed = f.host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(onScreen.size(), QSize(c.hostWidth, c.hostHeight));
        EXPECT_TRUE(onScreen == grabbed) << "written straight and painted differ";

        const Placement p = f.graph.videoWindow()->placement();
        if (p.source.width != p.destination.width || p.source.height != p.destination.height)
            continue;
        const QPoint windowAt = f.graph.videoWindow()->pos();
        const QRect shown = toQRect(p.destination).translated(windowAt) & onScreen.rect();
        ASSERT_FALSE(shown.isEmpty());
        // Host point (x, y) shows picture point source + (x, y) - window - destination.
        const QRect part = shown.translated(QPoint(p.source.x, p.source.y) - windowAt
                                            - QPoint(p.destination.x, p.destination.y));
        EXPECT_TRUE(onScreen.copy(shown) == f.graph.lastPicture().copy(part))
            << "the picture's part, unchanged, at " << shown.x() << "," << shown.y();
        int lit = 0;
        for (int y = 0; y < onScreen.height(); ++y)
            for (int x = 0; x < onScreen.width(); ++x)
                if (!shown.contains(x, y) && onScreen.pixel(x, y) != qRgb(0, 0, 0))
                    ++lit;
        EXPECT_EQ(lit, 0) << "pixels around the picture that are not black";
    }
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
