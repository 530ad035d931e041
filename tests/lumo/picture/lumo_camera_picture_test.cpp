// The camera object's picture side: decoding (with the 180-degree turn),
// frame delivery to the client windows and drawing into the canvas. Frames
// are real JPEG files made by cjpeg.
#include "lumo/picture/lumo_camera.h"
#include "platform/jpeg/jpeg.h"
#include "platform/window/message_target.h"
#include "test_support.h"
#include "tests/platform/jpeg/jpeg_tools.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
using lumo::CLumoCamera;

struct Rgb {
    int r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// Four quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right. Turned by 180 degrees, red lands bottom-right.
QImage quadrants(int width, int height, Rgb tl = kRed, Rgb tr = kGreen, Rgb bl = kBlue, Rgb br = kWhite)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = y < height / 2 ? (x < width / 2 ? tl : tr) : (x < width / 2 ? bl : br);
            image.setPixelColor(x, y, QColor(c.r, c.g, c.b));
        }
    return image;
}

bool nearRgb(Rgb got, Rgb want, int tolerance = 30)
{
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance
           && std::abs(got.b - want.b) <= tolerance;
}

::testing::AssertionResult pixelIs(Rgb got, Rgb want)
{
    if (nearRgb(got, want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                         << "," << want.g << "," << want.b << ")";
}

// The DIB pixel at (x, y), y counted from the top of the picture.
Rgb dibPixel(const std::uint8_t* bits, int width, int height, int x, int y)
{
    const std::uint8_t* p = bits + platform::jpeg::dibStride(width) * static_cast<std::size_t>(height - 1 - y) + 3 * x;
    return {p[2], p[1], p[0]};
}

Rgb imagePixel(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

// The centres of the four quadrants hold tl, tr, bl, br.
template <typename PixelAt>
void expectQuadrants(PixelAt pixelAt, int width, int height, Rgb tl, Rgb tr, Rgb bl, Rgb br)
{
    EXPECT_TRUE(pixelIs(pixelAt(width / 4, height / 4), tl)) << "top-left";
    EXPECT_TRUE(pixelIs(pixelAt(3 * width / 4, height / 4), tr)) << "top-right";
    EXPECT_TRUE(pixelIs(pixelAt(width / 4, 3 * height / 4), bl)) << "bottom-left";
    EXPECT_TRUE(pixelIs(pixelAt(3 * width / 4, 3 * height / 4), br)) << "bottom-right";
    // The very corners too: the turn moves single pixels, not blocks.
    EXPECT_TRUE(pixelIs(pixelAt(0, 0), tl)) << "first pixel";
    EXPECT_TRUE(pixelIs(pixelAt(width - 1, height - 1), br)) << "last pixel";
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!jpegtest::toolInstalled("cjpeg"))
            KD_MISSING_TOOL() << "cjpeg is not installed";
        static std::atomic<int> serial{0};
        camera = std::make_unique<CLumoCamera>("picture-test-" + std::to_string(getpid()) + "-"
                                               + std::to_string(++serial));
    }

    Bytes cjpeg(const QImage& image)
    {
        const auto in = dir / "frame.ppm";
        const auto out = dir / "frame.jpg";
        kdtest::writeFile(in, jpegtest::ppmBytes(image));
        const auto run = jpegtest::runTool("cjpeg", {"-quality", "95", "-outfile", jpegtest::qpath(out),
                                                     jpegtest::qpath(in)});
        EXPECT_TRUE(run.finished && run.exitCode == 0);
        const std::string bytes = kdtest::readFile(out);
        return Bytes(bytes.begin(), bytes.end());
    }

    // Puts a complete frame into the hand-made record, as the download does.
    void setFrame(const Bytes& file, int width, int height, std::uint16_t sequence)
    {
        info.busy = 1;
        info.publish(lumo::Frame::fromFile(file, {width, height, false, sequence}));
        info.busy = 0;
    }

    // A client window like the control's: on a new frame it updates the
    // picture and releases the picture lock.
    std::unique_ptr<platform::MessageTarget> makeClient(std::atomic<int>& frames)
    {
        auto client = std::make_unique<platform::MessageTarget>();
        client->setHandler(CLumoCamera::kMsgNewFrame, [this, &frames](platform::WParam w, platform::LParam l) {
            EXPECT_EQ(w, 0u);
            EXPECT_EQ(l, 0);
            camera->UpdateImage();
            camera->LockPictureSemaphore(2);
            ++frames;
            return platform::LParam{0};
        });
        EXPECT_TRUE(camera->AddClient(client->id()));
        return client;
    }

    kdtest::TempDir dir;
    std::unique_ptr<CLumoCamera> camera;
    lumo::FrameInfo info;
};

TEST_F(PictureTest, DecodesAndTurnsWhenTheReverseBitIsSet)
{
    const Bytes file = cjpeg(quadrants(64, 48));
    const struct {
        int reverse;
        Rgb tl, tr, bl, br;
    } cases[] = {{0, kRed, kGreen, kBlue, kWhite}, {1, kWhite, kBlue, kGreen, kRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reverse);
        camera->frameInfo().reverse = c.reverse;
        Bytes target(CLumoCamera::kDecodeBufferSize, 0);
        int width = 0, height = 0;
        ASSERT_EQ(camera->DecodeJpeg(file, target.data(), target.size(), width, height), 0);
        ASSERT_EQ(width, 64);
        ASSERT_EQ(height, 48);
        expectQuadrants([&](int x, int y) { return dibPixel(target.data(), 64, 48, x, y); }, 64, 48, c.tl, c.tr,
                        c.bl, c.br);
    }
}

TEST_F(PictureTest, TurnKeepsRowPaddingOfOddWidths)
{
    const Bytes file = cjpeg(quadrants(33, 40));
    const auto plain = platform::jpeg::GetPicture(file);
    ASSERT_TRUE(plain.has_value());
    camera->frameInfo().reverse = 1;
    Bytes turned(plain->bits.size(), 0xAB);
    int width = 0, height = 0;
    ASSERT_EQ(camera->DecodeJpeg(file, turned.data(), turned.size(), width, height), 0);
    const std::size_t stride = platform::jpeg::dibStride(33);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 33; ++x)
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(turned[y * stride + x * 3 + b], plain->bits[(39 - y) * stride + (32 - x) * 3 + b])
                    << x << "," << y;
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(turned[y * stride + 99], 0);  // the fill byte
}

// A file that does not decode, or does not fit, leaves the previous frame.
TEST_F(PictureTest, FailedDecodeKeepsThePreviousPicture)
{
    const Bytes good = cjpeg(quadrants(64, 48));
    const Bytes other = cjpeg(quadrants(64, 48, kBlack, kBlack, kBlack, kBlack));
    const struct {
        const char* name;
        Bytes file;
        std::size_t capacity;
    } cases[] = {
        {"garbage", Bytes(2000, 0x77), CLumoCamera::kDecodeBufferSize},
        {"empty", {}, CLumoCamera::kDecodeBufferSize},
        {"cut inside the scan", Bytes(other.begin(), other.begin() + other.size() * 3 / 4),
         CLumoCamera::kDecodeBufferSize},
        {"too large for the target", other, platform::jpeg::dibStride(64) * 48 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes target(CLumoCamera::kDecodeBufferSize, 0);
        int width = 0, height = 0;
        ASSERT_EQ(camera->DecodeJpeg(good, target.data(), target.size(), width, height), 0);
        const Bytes before = target;
        EXPECT_EQ(camera->DecodeJpeg(c.file, target.data(), c.capacity, width, height), -1);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        EXPECT_TRUE(target == before);
    }
}

// DeliverFrame posts one new-frame message per new sequence to every client,
// never for a busy, empty or already delivered frame, and always clears its
// delivering flag.
TEST_F(PictureTest, DeliversEachNewFrameOnceToEveryClient)
{
    const Bytes first = cjpeg(quadrants(320, 240));
    const Bytes second = cjpeg(quadrants(320, 240, kBlue, kBlue, kRed, kRed));
    camera->SetFrameSource(&info);
    std::atomic<int> frames{0};
    auto client = makeClient(frames);
    std::atomic<int> otherFrames{0};
    auto other = std::make_unique<platform::MessageTarget>();
    other->setHandler(CLumoCamera::kMsgNewFrame, [&](platform::WParam, platform::LParam) {
        ++otherFrames;
        return platform::LParam{0};
    });
    ASSERT_TRUE(camera->AddClient(other->id()));
    // A client window that is gone by now gets nothing and breaks nothing.
    {
        platform::MessageTarget gone;
        ASSERT_TRUE(camera->AddClient(gone.id()));
    }

    setFrame(first, 320, 240, 7);
    camera->DeliverFrame();
    EXPECT_EQ(info.delivering.load(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return frames == 1 && otherFrames == 1; }, 5s));
    EXPECT_EQ(info.deliveredCount.load(), 1u);
    EXPECT_EQ(camera->lastDeliveredSequence(), 7);
    EXPECT_EQ(camera->currentPicture(), first);
    EXPECT_EQ(camera->currentPictureWidth(), 320);
    EXPECT_EQ(camera->currentPictureHeight(), 240);
    EXPECT_EQ(camera->decodedWidth(), 320);
    EXPECT_EQ(camera->decodedHeight(), 240);
    expectQuadrants([&](int x, int y) { return imagePixel(camera->canvas(), x, y); }, 320, 240, kRed, kGreen,
                    kBlue, kWhite);

    // The same sequence again, a busy record, an empty frame, no frame:
    // nothing.
    const std::shared_ptr<const lumo::Frame> shown = camera->currentFrame();
    EXPECT_EQ(shown, info.frame()) << "the current picture is the delivered frame itself";
    camera->DeliverFrame();
    setFrame(second, 320, 240, 8);
    info.busy = 1;
    camera->DeliverFrame();
    info.busy = 0;
    const std::shared_ptr<const lumo::Frame> next = info.frame();
    setFrame({}, 320, 240, 9);
    camera->DeliverFrame();
    info.publish(nullptr);
    camera->DeliverFrame();
    info.publish(next);
    kdtest::pumpEvents(200ms);
    EXPECT_EQ(frames.load(), 1);
    EXPECT_EQ(info.deliveredCount.load(), 1u);
    EXPECT_EQ(camera->currentPicture(), first);

    // Now the second frame goes out.
    camera->DeliverFrame();
    EXPECT_EQ(info.delivering.load(), 0);
    ASSERT_TRUE(kdtest::waitFor([&] { return frames == 2; }, 5s));
    EXPECT_EQ(otherFrames.load(), 2);
    EXPECT_EQ(info.deliveredCount.load(), 2u);
    EXPECT_EQ(camera->currentPicture(), second);
    expectQuadrants([&](int x, int y) { return imagePixel(camera->canvas(), x, y); }, 320, 240, kBlue, kBlue, kRed,
                    kRed);
    EXPECT_TRUE(camera->RemoveClient(other->id()));
    other.reset();
}

// A frame that does not decode is still announced and copied, but the
// decoded picture stays; a file too large for the current-picture copy is
// decoded and announced while the copy keeps the previous file.
TEST_F(PictureTest, DamagedAndOversizeFramesKeepThePreviousPicture)
{
    const Bytes good = cjpeg(quadrants(160, 120));
    camera->SetFrameSource(&info);
    std::atomic<int> frames{0};
    auto client = makeClient(frames);

    setFrame(good, 160, 120, 1);
    camera->DeliverFrame();
    ASSERT_TRUE(kdtest::waitFor([&] { return frames == 1; }, 5s));
    const QImage decoded = camera->decodedImage().copy();

    const Bytes damaged(3000, 0x42);
    setFrame(damaged, 160, 120, 2);
    camera->DeliverFrame();
    ASSERT_TRUE(kdtest::waitFor([&] { return frames == 2; }, 5s));
    EXPECT_EQ(info.delivering.load(), 0);
    EXPECT_EQ(camera->decodedImage(), decoded);
    EXPECT_EQ(camera->currentPicture(), damaged);
    expectQuadrants([&](int x, int y) { return imagePixel(camera->canvas(), x, y); }, 160, 120, kRed, kGreen,
                    kBlue, kWhite);

    // 300 KB: a real picture behind five large comment segments.
    const Bytes small = cjpeg(quadrants(160, 120, kWhite, kWhite, kGreen, kGreen));
    Bytes big(small.begin(), small.begin() + 2);
    for (int i = 0; i < 5; ++i) {
        big.insert(big.end(), {0xFF, 0xFE, 0xEA, 0x60});  // length 60000
        big.insert(big.end(), 59998, 'x');
    }
    big.insert(big.end(), small.begin() + 2, small.end());
    ASSERT_GT(big.size(), CLumoCamera::kCurrentPictureSize);
    setFrame(big, 160, 120, 3);
    camera->DeliverFrame();
    ASSERT_TRUE(kdtest::waitFor([&] { return frames == 3; }, 5s));
    EXPECT_EQ(camera->oversizePictures(), 1u);
    EXPECT_EQ(camera->currentPicture(), damaged);
    expectQuadrants([&](int x, int y) { return imagePixel(camera->canvas(), x, y); }, 160, 120, kWhite, kWhite,
                    kGreen, kGreen);

}

// A shown picture shares the decoded frame's memory; later frames must never
// be decoded into a picture that is still shown or held, and overlays must
// never reach the decoded frame (it is drawn again after a failed decode).
TEST_F(PictureTest, LaterFramesNeverWriteIntoAPictureStillHeld)
{
    const Bytes a = cjpeg(quadrants(160, 120));
    const Bytes b = cjpeg(quadrants(160, 120, kBlue, kBlue, kRed, kRed));
    const Bytes c = cjpeg(quadrants(160, 120, kWhite, kGreen, kGreen, kWhite));
    camera->SetFrameSource(&info);
    std::uint16_t sequence = 0;
    auto deliver = [&](const Bytes& file) {
        setFrame(file, 160, 120, ++sequence);
        camera->DeliverFrame();
        camera->LockPictureSemaphore(2);
    };

    deliver(a);
    camera->UpdateImage();
    const QImage held = camera->canvas();
    deliver(b);  // decoded while the first frame is still the canvas
    deliver(c);
    expectQuadrants([&](int x, int y) { return imagePixel(held, x, y); }, 160, 120, kRed, kGreen, kBlue, kWhite);
    expectQuadrants([&](int x, int y) { return imagePixel(camera->canvas(), x, y); }, 160, 120, kRed, kGreen,
                    kBlue, kWhite);
    camera->UpdateImage();
    expectQuadrants([&](int x, int y) { return imagePixel(camera->canvas(), x, y); }, 160, 120, kWhite, kGreen,
                    kGreen, kWhite);
    deliver(a);
    deliver(b);
    expectQuadrants([&](int x, int y) { return imagePixel(held, x, y); }, 160, 120, kRed, kGreen, kBlue, kWhite);

    // With the time stamp on (opaque black box at 10, 5) the canvas gets the
    // stamp, the decoded frame does not; a damaged frame then shows the last
    // good one again, stamped.
    struct TimeStampOff {
        ~TimeStampOff() { lumo::SetTimeStampSettings(0, 255, 255, 255, 0, 0, 0, 0, 2, 10, 5); }
    } restore;
    lumo::SetTimeStampSettings(1, 255, 255, 255, 0, 0, 0, 0, 2, 10, 5);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            deliver(Bytes(3000, 0x42));
        camera->UpdateImage();
        EXPECT_TRUE(pixelIs(imagePixel(camera->canvas(), 11, 6), kBlack));
        EXPECT_TRUE(pixelIs(imagePixel(camera->decodedImage(), 11, 6), kBlue));
        for (const QPoint p : {QPoint(40, 90), QPoint(120, 90), QPoint(159, 119), QPoint(80, 30)})
            EXPECT_TRUE(pixelIs(imagePixel(camera->canvas(), p.x(), p.y()), p.y() > 60 ? kRed : kBlue)) << p.x()
                                                                                                    << "," << p.y();
    }
    expectQuadrants([&](int x, int y) { return imagePixel(held, x, y); }, 160, 120, kRed, kGreen, kBlue, kWhite);
}

// The cameras' wide formats are shown at the standard sizes.
TEST_F(PictureTest, UpdateImageShowsFramesAtTheirDisplaySize)
{
    const struct {
        int width, height;
        QSize shown;
    } cases[] = {
        {176, 112, {160, 120}}, {352, 240, {320, 240}}, {704, 480, {640, 480}},
        {640, 480, {640, 480}}, {160, 120, {160, 120}}, {96, 64, {96, 64}},
    };
    EXPECT_EQ(camera->canvas().size(), QSize(320, 240));
    camera->UpdateImage();  // nothing decoded yet: the grey canvas stays
    EXPECT_TRUE(pixelIs(imagePixel(camera->canvas(), 0, 0),
                        {CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey, CLumoCamera::kBlankGrey}));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes file = cjpeg(quadrants(c.width, c.height));
        int width = 0, height = 0;
        Bytes scratch(CLumoCamera::kDecodeBufferSize);
        ASSERT_EQ(camera->DecodeJpeg(file, scratch.data(), scratch.size(), width, height), 0);
        camera->SetFrameSource(&info);
        setFrame(file, c.width, c.height, static_cast<std::uint16_t>(c.width));
        std::atomic<int> frames{0};
        auto client = makeClient(frames);
        camera->DeliverFrame();
        ASSERT_TRUE(kdtest::waitFor([&] { return frames == 1; }, 5s));
        camera->RemoveClient(client->id());
        const QImage canvas = camera->canvas();
        ASSERT_EQ(canvas.size(), c.shown);
        EXPECT_EQ(camera->frameWidth(), c.shown.width());
        EXPECT_EQ(camera->frameHeight(), c.shown.height());
        expectQuadrants([&](int x, int y) { return imagePixel(canvas, x, y); }, c.shown.width(), c.shown.height(),
                        kRed, kGreen, kBlue, kWhite);
    }
}

// Frames delivered from a worker thread while the GUI thread draws them.
TEST_F(PictureTest, DeliveryFromAWorkerThread)
{
    const Bytes a = cjpeg(quadrants(320, 240));
    const Bytes b = cjpeg(quadrants(320, 240, kBlue, kBlue, kRed, kRed));
    camera->SetFrameSource(&info);
    std::atomic<int> frames{0};
    auto client = makeClient(frames);
    constexpr int kFrames = 6;
    std::atomic<bool> done{false};
    {
        std::jthread download([&] {
            for (int i = 1; i <= kFrames; ++i) {
                // The next frame is assembled only after the previous one
                // was handed over, as the download does.
                setFrame(i % 2 ? a : b, 320, 240, static_cast<std::uint16_t>(i));
                camera->DeliverFrame();
            }
            done = true;
        });
        ASSERT_TRUE(kdtest::waitFor([&] { return done && frames == kFrames; }, 30s));
    }
    EXPECT_EQ(info.deliveredCount.load(), static_cast<std::uint32_t>(kFrames));
    EXPECT_EQ(camera->currentPicture(), b);
    expectQuadrants([&](int x, int y) { return imagePixel(camera->canvas(), x, y); }, 320, 240, kBlue, kBlue, kRed,
                    kRed);
}

TEST_F(PictureTest, SetFrameSourceCopiesTablesAndClearsTheDecodeBuffer)
{
    std::array<std::uint8_t, 128> tables{};
    for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i] = static_cast<std::uint8_t>(i + 1);
    info.tables = &tables;
    const Bytes file = cjpeg(quadrants(64, 48));
    camera->SetFrameSource(&info);
    EXPECT_EQ(camera->frameSource(), &info);
    EXPECT_EQ(camera->quantTables(), tables);
    setFrame(file, 64, 48, 1);
    std::atomic<int> frames{0};
    auto client = makeClient(frames);
    camera->DeliverFrame();
    ASSERT_TRUE(kdtest::waitFor([&] { return frames == 1; }, 5s));
    const QImage decoded = camera->decodedImage();
    ASSERT_EQ(decoded.size(), QSize(64, 48));
    EXPECT_NE(decoded.pixel(0, 0), qRgb(0, 0, 0));

    camera->SetFrameSource(nullptr);
    EXPECT_EQ(camera->frameSource(), &camera->frameInfo());
    const QImage cleared = camera->decodedImage();
    ASSERT_EQ(cleared.size(), QSize(64, 48));
    for (int y = 0; y < cleared.height(); ++y)
        for (int x = 0; x < cleared.width(); ++x)
            ASSERT_EQ(cleared.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
    // The canvas still shows the frame drawn before.
    EXPECT_EQ(camera->canvas().pixel(0, 0), decoded.pixel(0, 0));
}

}  // namespace
