// Decoded pictures on their way to the screen: the pool never hands out for
// writing a picture that is still held (shown or kept), and the grabber keeps
// the last picture by reference and gives it as a bottom-up 24-bit bitmap.
#include "stream/graph/picture_pool.h"
#include "stream/graph/sample_grabber.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace stream::graph;

TEST(PicturePool, NeverHandsOutAPictureThatIsStillHeld)
{
    PicturePool pool;
    QImage* first = pool.acquire(320, 240);
    ASSERT_TRUE(first);
    const uchar* firstPixels = first->constBits();
    QImage shown = *first;  // the renderer holds it

    std::vector<QImage> held;
    for (int i = 0; i < 6; ++i) {
        QImage* next = pool.acquire(320, 240);
        ASSERT_TRUE(next);
        EXPECT_NE(next->constBits(), firstPixels) << "acquire " << i;
        for (const QImage& h : held)
            EXPECT_NE(next->constBits(), h.constBits()) << "acquire " << i;
        held.push_back(*next);
    }
    shown = QImage();
    held.clear();
    QImage* again = pool.acquire(320, 240);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isDetached());
    EXPECT_EQ(again->size(), QSize(320, 240));
    EXPECT_EQ(again->format(), QImage::Format_RGB32);

    QImage* other = pool.acquire(160, 120);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->size(), QSize(160, 120));
    EXPECT_FALSE(pool.acquire(0, 120));
}

class Sink : public Filter {
public:
    Sink() : Filter("sink"), in(*this) {}
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &in : nullptr; }

    class Input : public InputPin {
    public:
        explicit Input(Filter& f) : InputPin(f, "in") {}
        bool checkMediaType(const MediaType& t) const override { return t.subtype == Subtype::Rgb32; }
        Result receive(const SampleRef& s) override
        {
            received.push_back(s.get());
            return kOk;
        }
        std::vector<const MediaSample*> received;
    } in;
};

class Feeder : public Filter {
public:
    Feeder() : Filter("feeder"), out(*this) {}
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &out : nullptr; }

    class Output : public OutputPin {
    public:
        explicit Output(Filter& f) : OutputPin(f, "out") {}
        std::optional<MediaType> mediaType(int position) const override
        {
            return position == 0 ? std::optional(pictureType(5, 3)) : std::nullopt;
        }
        bool checkMediaType(const MediaType& t) const override { return t.subtype == Subtype::Rgb32; }
    } out;
};

TEST(SampleGrabber, PassesPicturesOnByReferenceAndKeepsTheLastAsABitmap)
{
    Feeder feeder;
    SampleGrabber grabber;
    Sink sink;
    ASSERT_EQ(feeder.out.connect(static_cast<InputPin&>(*grabber.pin(0))), kOk);
    ASSERT_EQ(static_cast<OutputPin*>(grabber.pin(1))->connect(sink.in), kOk);
    ASSERT_EQ(grabber.run(), kOk);

    Dib24 dib;
    EXPECT_FALSE(grabber.currentBuffer(dib)) << "no picture yet";

    // 5 pixels a row: 15 bytes, padded to 16.
    QImage picture(5, 3, QImage::Format_RGB32);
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
    ASSERT_EQ(dib.bits.size(), 48u);
    for (int y = 0; y < 3; ++y) {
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

}  // namespace
