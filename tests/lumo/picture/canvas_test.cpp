// The camera object's canvas and how it is painted: the blank grey, where a
// frame of each width lands, DrawImage's centring and 1 to 1 copies (never a
// scaling), the time stamp over a frame shown as decoded; and the live frames
// from a simulated camera: one shared frame per picture, the frames used
// again, the hand-off record cleared at every opening.

#include "lumo/picture/lumo_camera.h"
#include "lumo/picture/overlays.h"
#include "platform/jpeg/jpeg.h"
#include "platform/paths/paths.h"
#include "platform/window/message_target.h"
#include "test_support.h"
#include "tools/camsim/simulator.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using lumo::CLumoCamera;

const QColor kMarker(255, 0, 255);  // a target pixel DrawImage must not touch
const QColor kGrey(192, 192, 192);

bool near(const QColor& a, const QColor& b, int tolerance = 30)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A frame whose pixel (x, y) has red x and green y (modulo 256 in steps that
// survive JPEG), blue 0: where a canvas pixel came from can be read back.
QImage coordinates(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 255) / (width - 1), (y * 255) / (height - 1), 0));
    return image;
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home.path().c_str(), 1);
        platform::paths::resetForTests();
        lumo::resetOverlaySettings();
        static std::atomic<int> serial{0};
        camera = std::make_unique<CLumoCamera>("canvas-test-" + std::to_string(++serial));
    }
    void TearDown() override
    {
        camera.reset();
        lumo::resetOverlaySettings();
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    // Delivers `image` as a frame and draws it into the canvas.
    void show(const QImage& image)
    {
        const Bytes file = platform::jpeg::encode(image, 95);
        camera->frameInfo().publish(lumo::Frame::fromFile(
            file, {image.width(), image.height(), false, static_cast<std::uint16_t>(++sequence)}));
        camera->DeliverFrame();
        camera->UpdateImage();
        camera->LockPictureSemaphore(2);
    }

    // DrawImage into `target` of an image of `size` filled with the marker.
    QImage paint(const QSize& size, const QRect& target)
    {
        QImage out(size, QImage::Format_RGB32);
        out.fill(kMarker);
        QPainter painter(&out);
        camera->DrawImage(painter, target);
        return out;
    }

    kdtest::TempDir home;
    std::unique_ptr<CLumoCamera> camera;
    int sequence = 0;
};

TEST_F(CanvasTest, BlankCanvasIsGrey192AtEverySize)
{
    EXPECT_EQ(camera->canvas().size(), QSize(320, 240));
    EXPECT_EQ(camera->canvas().pixelColor(0, 0), kGrey);
    for (const QSize size : {QSize(640, 480), QSize(160, 120)}) {
        ASSERT_TRUE(camera->setFrameSize(size.width(), size.height()));
        const QImage canvas = camera->canvas();
        ASSERT_EQ(canvas.size(), size);
        EXPECT_EQ(canvas.pixelColor(0, 0), kGrey);
        EXPECT_EQ(canvas.pixelColor(size.width() - 1, size.height() - 1), kGrey);
    }
}

// A 176-wide frame shows its columns 6 to 169 of the top 112 rows at 160 x
// 120, whatever its height.
TEST_F(CanvasTest, A176WideFrameShowsColumns6To169OfItsTop112Rows)
{
    const QColor inside(255, 255, 255), left(0, 0, 255), right(0, 255, 0), below(255, 0, 0);
    for (const int height : {112, 144}) {
        SCOPED_TRACE(height);
        QImage frame(176, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 176; ++x)
                frame.setPixelColor(x, y, y >= 112 ? below : x < 6 ? left : x >= 170 ? right : inside);
        show(frame);
        const QImage canvas = camera->canvas();
        ASSERT_EQ(canvas.size(), QSize(160, 120));
        int outside = 0;
        for (int y = 2; y < 118; ++y)  // clear of the JPEG blur at the edges
            for (int x = 2; x < 158; ++x)
                outside += near(canvas.pixelColor(x, y), inside, 60) ? 0 : 1;
        EXPECT_EQ(outside, 0) << "pixels from outside the source rectangle";
    }
}

TEST_F(CanvasTest, DrawImageCentresANearlyFittingCanvasAndOtherwiseCopiesOneToOne)
{
    show(coordinates(320, 240));
    const QImage canvas = camera->canvas();
    ASSERT_EQ(canvas.size(), QSize(320, 240));
    struct Case {
        const char* name;
        QSize image;
        QRect target;
        QPoint canvasAt;              // where canvas pixel (0, 0) lands (may lie outside)
        bool blackAround;             // target pixels the canvas misses are black
    };
    const Case cases[] = {
        {"same size", {320, 240}, {0, 0, 320, 240}, {0, 0}, false},
        {"9 and 5 larger: centred", {329, 245}, {0, 0, 329, 245}, {4, 2}, true},
        {"10 larger: 1 to 1", {330, 245}, {0, 0, 330, 245}, {0, 0}, false},
        {"5 and 4 smaller: centred", {315, 236}, {0, 0, 315, 236}, {-2, -2}, false},
        {"much larger: 1 to 1", {640, 480}, {0, 0, 640, 480}, {0, 0}, false},
        {"much smaller: the top-left part", {160, 120}, {0, 0, 160, 120}, {0, 0}, false},
        {"a target away from the origin", {400, 300}, {30, 20, 325, 243}, {32, 21}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = paint(c.image, c.target);
        for (int y = 0; y < c.image.height(); ++y)
            for (int x = 0; x < c.image.width(); ++x) {
                const QPoint p(x, y);
                const QPoint from = p - c.canvasAt;
                const QColor got = out.pixelColor(p);
                if (!c.target.contains(p)) {
                    ASSERT_EQ(got, kMarker) << "outside the target at " << x << "," << y;
                } else if (canvas.rect().contains(from)) {
                    ASSERT_EQ(got, canvas.pixelColor(from)) << "not 1 to 1 at " << x << "," << y;
                } else {
                    ASSERT_EQ(got, c.blackAround ? QColor(Qt::black) : kMarker) << x << "," << y;
                }
            }
    }
}

// The time stamp over a frame shown as decoded lies over the canvas: it is
// in what DrawImage paints and in canvas(), and the decoded frame keeps its
// pixels.
TEST_F(CanvasTest, ATimeStampOverAFrameShownAsDecodedIsPainted)
{
    lumo::SetTimeStampSettings(1, 255, 0, 0, 0, 255, 0, 5, 2, 20, 30);
    QImage frame(320, 240, QImage::Format_RGB888);
    frame.fill(QColor(40, 80, 120));
    show(frame);
    const QImage canvas = camera->canvas();
    const QImage painted = paint({320, 240}, {0, 0, 320, 240});
    EXPECT_EQ(painted, canvas.convertToFormat(painted.format()));
    EXPECT_EQ(painted.pixelColor(20, 30), QColor(0, 255, 0)) << "the back colour at the stamp's corner";
    EXPECT_TRUE(near(painted.pixelColor(19, 29), QColor(40, 80, 120)));
    EXPECT_TRUE(near(camera->decodedImage().pixelColor(20, 30), QColor(40, 80, 120)));

    // Centred in a slightly larger target, the stamp moves with the canvas.
    const QImage centred = paint({326, 244}, {0, 0, 326, 244});
    EXPECT_EQ(centred.pixelColor(20 + 3, 30 + 2), QColor(0, 255, 0));
}

// ---- Live frames from the simulated camera -----------------------------------

TEST_F(CanvasTest, LiveFramesAreSharedUsedAgainAndForgottenAtTheNextOpening)
{
    camsim::SimulatorOptions options;
    options.startFlagSet = false;
    options.identity.typeCode = 0;
    options.identity.cameraType = 0;
    camsim::Simulator sim(options);
    ASSERT_TRUE(sim.start()) << sim.lastError();

    std::atomic<int> drawn{0};
    platform::MessageTarget client;
    client.setHandler(CLumoCamera::kMsgNewFrame, [&](platform::WParam, platform::LParam) {
        camera->UpdateImage();
        camera->LockPictureSemaphore(2);
        ++drawn;
        return platform::LParam{0};
    });
    ASSERT_TRUE(camera->AddClient(client.id()));
    camera->setReplyTimeout(300);
    ASSERT_EQ(camera->ConnectCamera(sim.address(), sim.port()), 0);
    camera->SetFrameSource(nullptr);

    // Someone holds an early frame all along (as a recording might).
    std::shared_ptr<const lumo::Frame> held;
    ASSERT_EQ(camera->downloader().StartFrameDownload(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return drawn >= 1; }, 10s));
    held = camera->currentFrame();
    ASSERT_TRUE(held);
    const Bytes heldBytes(held->file().begin(), held->file().end());
    ASSERT_TRUE(kdtest::waitFor([&] { return drawn >= 12; }, 20s)) << drawn;
    camera->downloader().stopAndWait();
    kdtest::pumpEvents(100ms);

    EXPECT_LE(camera->downloader().framesMade(), 4u) << "frames let go are used again";
    EXPECT_TRUE(Bytes(held->file().begin(), held->file().end()) == heldBytes) << "a held frame never changes";
    const std::shared_ptr<const lumo::Frame> current = camera->currentFrame();
    ASSERT_TRUE(current);
    EXPECT_EQ(camera->currentPicture(), Bytes(current->file().begin(), current->file().end()));
    EXPECT_EQ(current->size(), lumo::commentSizeField(current->file()).value_or(0)) << "the exact length";
    EXPECT_GE(camera->frameInfo().deliveredCount.load(), 12u);
    EXPECT_TRUE(camera->frameInfo().frame());

    // A new opening forgets the frames of the last one.
    ASSERT_EQ(camera->DisconnectCamera(), 0);
    ASSERT_EQ(camera->ConnectCamera(sim.address(), sim.port()), 0);
    EXPECT_FALSE(camera->frameInfo().frame());
    EXPECT_EQ(camera->frameInfo().deliveredCount.load(), 0u);
    EXPECT_EQ(camera->frameInfo().sequence.load(), 0);
    const int before = drawn;
    camera->DeliverFrame();
    kdtest::pumpEvents(100ms);
    EXPECT_EQ(drawn.load(), before) << "nothing of the last opening is delivered again";
    camera->DisconnectCamera();
    camera->RemoveClient(client.id());
}

}  // namespace
