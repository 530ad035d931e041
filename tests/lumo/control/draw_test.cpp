// Drawing of the camera control: picture size by frame width, the button-face
// margins, stretching, the recording mark and the time stamp of a shown
// picture file.

#include "lumo/picture/overlays.h"
#include "lumo_ctrl_fixture.h"
#include "platform/jpeg/jpeg.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace lumotest {
namespace {

// Paints the control's widget into an image and judges its pixels. render sets the button face to
// kFace, so a pixel tells whether it belongs to the margin, to an empty picture (kBlank) or to the
// red mark. The stamp test instead loads a white file and measures the dark block on it.
const QColor kFace(10, 200, 30);  // a button face no picture uses
const QColor kBlank(lumo::CLumoCamera::kBlankGrey, lumo::CLumoCamera::kBlankGrey, lumo::CLumoCamera::kBlankGrey);

class DrawTest : public LumoCtrlTest {
protected:
    QImage render(lumo::CLumoCtrl& control, QSize size)
    {
        QWidget* view = control.widget();
        QPalette palette = view->palette();
        palette.setColor(QPalette::Button, kFace);
        view->setPalette(palette);
        view->resize(size);
        QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // At a screen scale other than 1 grab returns a larger image, and the pixel positions used
        // in the tests would be wrong.
        EXPECT_EQ(image.size(), size);
        return image;
    }

    // The thresholds let slightly blended pixels count too. Grey cannot pass, as its channels are
    // equal, nor can kFace with its red of 10.
    static bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

    static int redPixels(const QImage& image, const QRect& area)
    {
        int count = 0;
        // bottom() and right() are the last row and column inside the area, hence <=; QRect(640,
        // 0, 160, 600) covers x 640 to 799. The area must lie within the image.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += isRed(image.pixel(x, y)) ? 1 : 0;
        return count;
    }
};

TEST_F(DrawTest, PictureSizeFollowsTheFrameWidth)
{
    // Widths 300 and 0 belong to none of the three pairs and get 320 x 240.
    const struct {
        int frameWidth;
        QSize picture;
    } cases[] = {{640, {640, 480}}, {704, {640, 480}}, {352, {320, 240}}, {320, {320, 240}},
                 {160, {160, 120}}, {176, {160, 120}}, {300, {320, 240}}, {0, {320, 240}}};
    for (const auto& c : cases)
        EXPECT_EQ(lumo::CLumoCtrl::pictureSizeForFrameWidth(c.frameWidth), c.picture) << c.frameWidth;
}

TEST_F(DrawTest, UnstretchedPictureSitsAtTheOriginWithButtonFaceAround)
{
    const struct {
        int frameWidth;
        int frameHeight;
        QSize picture;
    } cases[] = {{704, 480, {640, 480}}, {300, 200, {320, 240}}, {176, 144, {160, 120}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        lumo::CLumoCtrl& control = makeControl();
        // The shown height follows from the frame width as well: a 300 x 200 frame is drawn at 320
        // x 240.
        ASSERT_TRUE(control.camera()->setFrameSize(c.frameWidth, c.frameHeight));
        const QImage image = render(control, {800, 600});
        const int w = c.picture.width();
        const int h = c.picture.height();
        EXPECT_EQ(QColor(image.pixel(0, 0)), kBlank);
        // The last pixel inside the picture; w and h below are the first column and row outside
        // it.
        EXPECT_EQ(QColor(image.pixel(w - 1, h - 1)), kBlank);
        EXPECT_EQ(QColor(image.pixel(w, 0)), kFace);
        EXPECT_EQ(QColor(image.pixel(0, h)), kFace);
        EXPECT_EQ(QColor(image.pixel(w - 1, h)), kFace);
        EXPECT_EQ(QColor(image.pixel(799, 599)), kFace);
    }
}

TEST_F(DrawTest, ASmallerWidgetShowsThePictureClipped)
{
    lumo::CLumoCtrl& control = makeControl();
    control.camera()->setFrameSize(640, 480);
    // The widget lies wholly inside the 640 x 480 picture, so no corner may show the button face.
    const QImage image = render(control, {200, 100});
    for (QPoint p : {QPoint(0, 0), QPoint(199, 99), QPoint(199, 0), QPoint(0, 99)})
        EXPECT_EQ(QColor(image.pixel(p)), kBlank) << p.x() << "," << p.y();
}

TEST_F(DrawTest, StretchFillsTheWholeWidgetWithThePicture)
{
    lumo::CLumoCtrl& control = makeControl();
    control.camera()->setFrameSize(320, 240);
    control.SetStretch(true);
    const QImage image = render(control, {800, 600});
    // Except for the origin, these points lie outside 320 x 240 and would show the button face
    // without stretching.
    for (QPoint p : {QPoint(0, 0), QPoint(799, 599), QPoint(799, 0), QPoint(0, 599), QPoint(400, 300)})
        EXPECT_EQ(QColor(image.pixel(p)), kBlank) << p.x() << "," << p.y();
}

TEST_F(DrawTest, RecordingShowsARedMarkAtTheTopRightOfThePicture)
{
    lumo::CLumoCtrl& control = makeControl();
    control.camera()->setFrameSize(704, 480);
    // A 704 wide frame is shown 640 wide, so this area, x 540 to 639, ends at the picture's edge
    // and not at the widget's.
    const QRect topRight(540, 0, 100, 30);
    const QRect restOfPicture(0, 30, 640, 450);

    // No red before recording means that red found later comes from the mark.
    const QImage idle = render(control, {800, 600});
    EXPECT_EQ(redPixels(idle, idle.rect()), 0);

    kdtest::TempDir folder;
    ASSERT_EQ(control.StartRec(folder.path().string()), 0);
    const QImage recording = render(control, {800, 600});
    EXPECT_EQ(control.StopRec(), 0);
    EXPECT_GT(redPixels(recording, topRight), 5);
    EXPECT_EQ(redPixels(recording, restOfPicture), 0);
    EXPECT_EQ(redPixels(recording, QRect(640, 0, 160, 600)), 0) << "the mark ends at the picture's right edge";
    // Drawn over the picture, with a transparent background.
    EXPECT_EQ(QColor(recording.pixel(540, 29)), kBlank);
}

TEST_F(DrawTest, AShownFileIsStampedInTheDefaultFontWhateverTheTimeStampFont)
{
    // A white picture file; the stamp is black text on a black box, so the
    // box of the drawn text is the block of dark pixels.
    kdtest::TempDir folder;
    QImage white(320, 240, QImage::Format_RGB888);
    white.fill(Qt::white);
    const std::vector<std::uint8_t> jpeg = platform::jpeg::encode(white, 90);
    kdtest::writeFile(folder / "white.jpg", std::string(jpeg.begin(), jpeg.end()));
    lumo::SetTimeStampSettings(1, 0, 0, 0, 0, 0, 0, 5, lumo::kBackOpaque, 10, 5);
    struct ResetOverlays {
        // The overlay settings are set outside the control and would outlast it; the destructor
        // resets them even when an ASSERT leaves the test early.
        ~ResetOverlays() { lumo::resetOverlaySettings(); }
    } reset;

    lumo::CLumoCtrl& control = makeControl();
    ASSERT_EQ(control.ShowJpegFile((folder / "white.jpg").string(), 0), 0);
    auto stampBox = [&] {
        const QImage image = render(control, {320, 240});
        // A null QRect united with a pixel becomes that pixel, so the box grows from the first
        // dark one; with none it stays null and cannot equal the expected box.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 60)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    QImage scratch(1, 1, QImage::Format_RGB32);
    const QFont defaultFont = QPainter(&scratch).font();
    const QFontMetrics metrics(defaultFont);
    // The corner repeats the 10 and 5 passed to SetTimeStampSettings; the size is that of the
    // text's opaque background.
    const QRect expected(10, 5, metrics.horizontalAdvance("00:00:00"), metrics.height());

    EXPECT_EQ(stampBox(), expected);

    // A much larger time-stamp font, chosen through the control's font
    // chooser, leaves the stamp of a shown file as it was.
    QFont large(lumo::kDefaultTimeStampFace);
    large.setPixelSize(40);
    answers.push_back({platform::presenter::Button::Ok, large.toString()});
    ASSERT_EQ(control.SetTimeStampFont(), 0);
    // Proves that the new font took hold; otherwise the last check would also pass if the choice
    // had been ignored.
    ASSERT_GE(QFontMetrics(control.camera()->timeStampFont().font()).height(), 40);
    EXPECT_EQ(stampBox(), expected);
}

}  // namespace
}  // namespace lumotest
