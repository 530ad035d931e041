// Decoded pictures on their way to the screen: the pool never hands out for
// writing a picture that is still held (shown or kept), and the grabber keeps
// the last picture by reference and gives it as a bottom-up 24-bit bitmap.
#include "graph_test_support.h"
#include "stream/graph/camera_formats.h"
#include "stream/graph/mpeg4_decoder.h"
#include "stream/graph/picture_pool.h"
#include "stream/graph/sample_grabber.h"
#include "stream/graph/yuv_to_rgb.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace stream::graph;

// Tells pictures apart by the address of their pixels, since a QImage copy shares its pixel data
// until one side is written to.
TEST(PicturePool, NeverHandsOutAPictureThatIsStillHeld)
{
    PicturePool pool;
    QImage* first = pool.acquire(320, 240);
    ASSERT_TRUE(first);
    // constBits, unlike bits, does not detach, so reading the address leaves the sharing as it is.
    const uchar* firstPixels = first->constBits();
    // The copy raises the reference count on the pixels, which is what marks the picture as held.
    QImage shown = *first;  // the renderer holds it

    std::vector<QImage> held;
    // With the shown picture, up to seven are held at once, so the pool must find fresh pixels on
    // each of the six rounds.
    for (int i = 0; i < 6; ++i) {
        QImage* next = pool.acquire(320, 240);
        ASSERT_TRUE(next);
        EXPECT_NE(next->constBits(), firstPixels) << "acquire " << i;
        for (const QImage& h : held)
            EXPECT_NE(next->constBits(), h.constBits()) << "acquire " << i;
        // Keeps a sharing copy, not the pointer: a pointer alone would not hold the pixels.
        held.push_back(*next);
    }
    // Once the copies are gone, the next picture must be free for writing; isDetached proves that
    // nobody else shares its pixels.
    shown = QImage();
    held.clear();
    QImage* again = pool.acquire(320, 240);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isDetached());
    EXPECT_EQ(again->size(), QSize(320, 240));
    EXPECT_EQ(again->format(), QImage::Format_RGB32);

    // A request for another size must give a picture of that size, and an empty size gives null.
    QImage* other = pool.acquire(160, 120);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->size(), QSize(160, 120));
    EXPECT_FALSE(pool.acquire(0, 120));
}

// Offers one type and takes any type of the same subtype.
class Feeder : public Filter {
public:
    explicit Feeder(MediaType type) : Filter("feeder"), out(*this, std::move(type)) {}
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &out : nullptr; }

    class Output : public OutputPin {
    public:
        Output(Filter& f, MediaType type) : OutputPin(f, "out"), type_(std::move(type)) {}
        // Types are listed by position until nullopt ends the list; here there is a single one.
        std::optional<MediaType> mediaType(int position) const override
        {
            return position == 0 ? std::optional(type_) : std::nullopt;
        }
        // Compares the subtype alone, so a type with another picture size would also pass.
        bool checkMediaType(const MediaType& t) const override { return t.subtype == type_.subtype; }

    private:
        MediaType type_;
    } out;
};

// Takes 32-bit pictures, and 4:2:0 planes when told to; keeps what it got.
class PictureSink : public Filter {
public:
    explicit PictureSink(bool takesPlanes = false) : Filter("sink"), in(*this, takesPlanes) {}
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &in : nullptr; }

    // The choice of accepted subtypes decides what the filter upstream has to deliver, which lets
    // one sink test both the plane and the 32-bit path.
    class Input : public InputPin {
    public:
        Input(Filter& f, bool takesPlanes) : InputPin(f, "in"), takesPlanes_(takesPlanes) {}
        bool checkMediaType(const MediaType& t) const override
        {
            return t.subtype == Subtype::Rgb32 || (takesPlanes_ && t.subtype == Subtype::Yuv420);
        }
        // Planes are converted here at once, so the sink keeps no reference to the sample or to
        // its planes. The reference counts checked in the tests rely on that.
        Result receive(const SampleRef& s) override
        {
            received.push_back(s.get());
            planes += s->yuv ? 1 : 0;
            pictures.push_back(s->yuv ? toRgb32Image(*s->yuv) : s->picture);
            return kOk;
        }
        // Addresses for comparison only: the samples are not owned and may be gone by the time a
        // test looks.
        std::vector<const MediaSample*> received;
        std::vector<QImage> pictures;
        int planes = 0;

    private:
        bool takesPlanes_;
    } in;
};

// A feeder of 5x3 32-bit pictures, the grabber and a sink behind it.
struct GrabberChain {
    Feeder feeder{pictureType(5, 3)};
    SampleGrabber grabber;
    PictureSink sink;

    // Pin 0 of the grabber is its input and pin 1 its output. ASSERT leaves only this function, so
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void connectAndRun()
    {
        ASSERT_EQ(feeder.out.connect(static_cast<InputPin&>(*grabber.pin(0))), kOk);
        ASSERT_EQ(static_cast<OutputPin*>(grabber.pin(1))->connect(sink.in), kOk);
        ASSERT_EQ(grabber.run(), kOk);
    }
};

TEST(SampleGrabber, PassesPicturesOnByReferenceAndKeepsTheLastAsABitmap)
{
    GrabberChain chain;
    ASSERT_NO_FATAL_FAILURE(chain.connectAndRun());
    // Binds names to the members of the chain by reference; nothing is copied, so the connected
    // pins stay valid.
    auto& [feeder, grabber, sink] = chain;

    Dib24 dib;
    EXPECT_FALSE(grabber.currentBuffer(dib)) << "no picture yet";

    // 5 pixels a row: 15 bytes, padded to 16.
    QImage picture(5, 3, QImage::Format_RGB32);
    // The channels have separate ranges (red 1 to 41, green 50 to 52, blue 194 to 200), so swapped
    // channels or rows cannot pass unnoticed.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(10 * x + 1, 50 + y, 200 - x - y));
    auto sample = std::make_shared<MediaSample>();
    sample->picture = picture;
    ASSERT_EQ(feeder.out.deliver(sample), kOk);
    ASSERT_EQ(sink.in.received.size(), 1u);
    EXPECT_EQ(sink.in.received[0], sample.get()) << "the same sample, not a copy";
    EXPECT_EQ(grabber.lastPicture().constBits(), picture.constBits()) << "kept by reference";

    ASSERT_TRUE(grabber.currentBuffer(dib));
    EXPECT_EQ(dib.width, 5);
    EXPECT_EQ(dib.height, 3);
    ASSERT_EQ(Dib24::stride(5), 16u);
    // Three rows of 16 bytes, the padding of the last row included.
    ASSERT_EQ(dib.bits.size(), 48u);
    for (int y = 0; y < 3; ++y) {
        // Picture row 0 lies last, at offset 32, and row 2 lies first, at offset 0.
        const std::uint8_t* row = dib.bits.data() + 16 * (2 - y);  // bottom-up
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(row[3 * x], 200 - x - y) << x << "," << y << " blue";
            EXPECT_EQ(row[3 * x + 1], 50 + y) << x << "," << y << " green";
            EXPECT_EQ(row[3 * x + 2], 10 * x + 1) << x << "," << y << " red";
        }
        EXPECT_EQ(row[15], 0) << "padding of row " << y;
    }
    grabber.stop();
}

// A picture of 4:2:0 planes (as the decoder hands them on) is kept by
// reference too; its 32-bit image and its bitmap are made when asked for, and
// clearing lets go of the planes.
TEST(SampleGrabber, KeepsPlanesByReferenceAndConvertsThemWhenAsked)
{
    GrabberChain chain;
    ASSERT_NO_FATAL_FAILURE(chain.connectAndRun());
    auto& [feeder, grabber, sink] = chain;

    // 5x3: chroma 3x2, rows padded.
    auto planes = std::make_shared<std::vector<std::uint8_t>>(3 * 8 + 2 * 4 + 2 * 4);
    // The 40 bytes hold 24 of luma and two chroma planes of 8, hence the offsets 24 and 32 below.
    // The cast wraps the values: byte 35 would be 261 and becomes 5.
    for (std::size_t i = 0; i < planes->size(); ++i)
        (*planes)[i] = static_cast<std::uint8_t>(16 + i * 7);
    auto yuv = std::make_shared<YuvPicture>();
    yuv->width = 5;
    yuv->height = 3;
    yuv->planes[0] = planes->data();
    yuv->planes[1] = planes->data() + 24;
    yuv->planes[2] = planes->data() + 32;
    yuv->strides[0] = 8;
    yuv->strides[1] = yuv->strides[2] = 4;
    yuv->owner = planes;
    // Read after the picture's owner took its share, so the count covers both the test and the
    // picture.
    const long heldBefore = planes.use_count();

    auto sample = std::make_shared<MediaSample>();
    sample->yuv = yuv;
    ASSERT_EQ(feeder.out.deliver(sample), kOk);
    ASSERT_EQ(sink.in.received.size(), 1u);
    EXPECT_EQ(sink.in.received[0], sample.get());
    // Lets go of the test's own sample, so that from here on the grabber has to keep the picture
    // alive by itself.
    sample.reset();
    // The count is of owners of the buffer: a second YuvPicture over the same planes would raise
    // it, another reference to the same YuvPicture does not.
    EXPECT_EQ(planes.use_count(), heldBefore) << "the grabber holds the picture, not a copy of the planes";

    EXPECT_EQ(grabber.lastPicture(), toRgb32Image(*yuv));
    Dib24 dib;
    ASSERT_TRUE(grabber.currentBuffer(dib));
    EXPECT_EQ(dib.width, 5);
    EXPECT_EQ(dib.height, 3);
    std::vector<std::uint8_t> expected(Dib24::stride(5) * 3);
    convertToBgr24BottomUp(*yuv, expected.data(), Dib24::stride(5));
    EXPECT_EQ(dib.bits, expected);

    grabber.clear();
    // The test's own picture has to go too; after that the local variable is the sole owner,
    // unless the grabber still held on.
    yuv.reset();
    EXPECT_EQ(planes.use_count(), 1) << "cleared: the planes are let go";
    EXPECT_FALSE(grabber.currentBuffer(dib));
    EXPECT_TRUE(grabber.lastPicture().isNull());
    grabber.stop();
}

// The decoder offers its own 4:2:0 planes first; a filter that takes only
// 32-bit pictures gets them converted by the decoder. Either way the pictures
// are the stream's.
TEST(Mpeg4Decoder, OffersPlanesFirstAndConvertsForAFilterThatTakesOnly32Bits)
{
    const auto& stream = kdtest::graph::streamFor({320, 240, 30, 45, 15});
    // Both rounds use the same planes and reference pictures, so the sink's accepted types are the
    // only difference.
    for (const bool takesPlanes : {true, false}) {
        SCOPED_TRACE(takesPlanes ? "a filter that takes planes" : "a filter that takes only 32 bits");
        // Mode 1 is 320x240, the size of the stream made above.
        Feeder feeder(cameraMediaType(1));
        Mpeg4Decoder decoder{GraphLog{}};
        PictureSink sink(takesPlanes);
        ASSERT_EQ(feeder.out.connect(static_cast<InputPin&>(*decoder.pin(0))), kOk);
        auto* decoderOut = static_cast<OutputPin*>(decoder.pin(1));
        ASSERT_EQ(decoderOut->connect(sink.in), kOk);
        // A sink that takes both subtypes ends up with planes, which shows that the decoder offers
        // them before the 32-bit type.
        EXPECT_EQ(decoderOut->connectionType().subtype, takesPlanes ? Subtype::Yuv420 : Subtype::Rgb32);
        // The sink runs before the decoder, so it is ready for the first picture; at the end the
        // decoder stops first.
        ASSERT_EQ(sink.run(), kOk);
        ASSERT_EQ(decoder.run(), kOk);
        auto* decoderIn = static_cast<InputPin*>(decoder.pin(0));
        const std::size_t count = 15;
        for (std::size_t i = 0; i < count; ++i) {
            auto sample = std::make_shared<MediaSample>(stream.planes[i].size());
            ASSERT_TRUE(sample->assign(stream.planes[i]));
            ASSERT_EQ(decoderIn->receive(sample), kOk) << "plane " << i;
        }
        // Checked without waiting: by the time the last receive has returned, every plane must
        // have come out as a picture.
        ASSERT_EQ(sink.in.pictures.size(), count);
        EXPECT_EQ(sink.in.planes, takesPlanes ? static_cast<int>(count) : 0);
        // The colour conversion need not round as ffmpeg does, so the pictures are compared by
        // signal-to-noise ratio and not for equality. A wrong size gives 0 and fails as well.
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_GT(kdtest::gov::psnr(sink.in.pictures[i], stream.reference[i]), 40) << "picture " << i;
        decoder.stop();
        sink.stop();
    }
}

}  // namespace
