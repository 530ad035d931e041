// The viewer panel's widget and its artwork: the bitmaps by resource number,
// the layout for each window size, what the strip, the time cells, the lamp
// and the buttons draw (grabbed pixels against the artwork), which buttons
// take clicks, the double click, the name shown in design mode, and that a
// display change repaints only what changed.

#include "stream/control/panel_artwork.h"
#include "stream/control/panel_layout.h"
#include "stream/control/video_child_window.h"
#include "stream/control/viewer_panel_widget.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace streamtest {
namespace {

using namespace stream::control;
using namespace std::chrono_literals;

// Checks the panel by its pixels and its signals. Drawing tests set state on a Panel, grab it into
// an RGB32 image, cut out a rectangle and compare it with a row, glyph or bitmap cut from the
// artwork, so they fix positions and the choice of picture rather than the artwork's content.
// Button and double-click tests send mouse events straight to a widget and collect the signals
// that result. The repaint test alone shows the widget and runs the event loop, recording paint
// regions through an event filter. The colour here stands for the host's background and differs
// from the black video area.
const QColor kAmbient(0x12, 0x34, 0x56);

// Lower-case digits without padding, the same spelling as in the buttons' object names: 0x6A gives
// "0x6a". The unsigned cast turns a negative number into its 32-bit pattern.
std::string hex(int id)
{
    return QStringLiteral("0x%1").arg(static_cast<std::uint32_t>(id), 0, 16).toStdString();
}

// QWidget::grab renders the widget with its visible children into a pixmap and works on a widget
// that was not shown, so the drawing tests need no event loop. One fixed format keeps later pixel
// reads alike on both sides.
QImage shot(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The part `source` of `image` as its own picture.
QImage part(const QImage& image, const QRect& source)
{
    // QImage::copy accepts a rectangle that leaves the image and fills the outside with pixel
    // value 0, so a wrong rectangle shows up as a colour difference and not as an error.
    return image.copy(source).convertToFormat(QImage::Format_RGB32);
}

// Pixel by pixel (colour only): `actual` against `expected`.
::testing::AssertionResult samePixels(const QImage& actual, const QImage& expected)
{
    // Must come first: two null images both measure 0 by 0, the loops below would not run at all,
    // and a missing bitmap would pass as equal.
    if (expected.isNull())
        return ::testing::AssertionFailure() << "no expected picture";
    // Besides reporting a wrong size, this keeps the loops in range, since they run over the size
    // of `actual` and read `expected` at the same coordinates.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", expected "
                                             << expected.width() << "x" << expected.height();
    // The mask 0xFFFFFF drops the alpha byte, so a bitmap stored with alpha can be compared with
    // an RGB32 grab. The first difference in row order ends the comparison and is the one
    // reported.
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if ((actual.pixel(x, y) & 0xFFFFFFu) != (expected.pixel(x, y) & 0xFFFFFFu))
                return ::testing::AssertionFailure()
                       << "first difference at " << x << "," << y << ": " << std::hex << (actual.pixel(x, y) & 0xFFFFFFu)
                       << ", expected " << (expected.pixel(x, y) & 0xFFFFFFu);
    return ::testing::AssertionSuccess();
}

// Every pixel of `area` in `image` has the colour `colour`.
::testing::AssertionResult allOfColour(const QImage& image, const QRect& area, const QColor& colour)
{
    // QColor::rgb() carries an alpha of 0xFF in the top byte; it is masked off here as it is for
    // each pixel read below.
    const QRgb want = colour.rgb() & 0xFFFFFFu;
    // QRect::bottom() is top plus height minus 1, hence the <= in both loops: a height of 20 from
    // y 420 covers 420 to 439. The area must lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != want)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                                     << (image.pixel(x, y) & 0xFFFFFFu) << ", expected " << want;
    return ::testing::AssertionSuccess();
}

// Loose bounds, so that text pixels slightly blended with their background still count. Pure cyan
// (0, 255, 255) passes; black and kAmbient (18, 52, 86) fail on green already.
bool looksCyan(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) > 180 && qBlue(pixel) > 180;
}

// Counts over the inclusive edges of `area`, which has to lie inside the image. Callers compare
// the count with a small threshold, because the exact number depends on the font in use.
int cyanPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += looksCyan(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// A created panel with a host background colour of its own.
struct Panel {
    // Has no parent, so the struct owns it outright; its buttons and video window are its children
    // and go with it.
    ViewerPanelWidget widget;

    // Starts the panel in the created state, because before creation it shows its name instead of
    // the running panel. The Window role of the palette is what the tests expect to see wherever
    // the host's background shows through.
    Panel()
    {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, kAmbient);
        widget.setPalette(palette);
        widget.setCreated(true);
    }

    // Looks the button up by object name, with the id in hexadecimal: 0x6A becomes "button_0x6a".
    // The result is null when no child has that name, so a caller that is not sure of the id
    // checks it before use.
    QAbstractButton* button(int id) const
    {
        return widget.findChild<QAbstractButton*>(QStringLiteral("button_0x%1").arg(id, 0, 16));
    }

    // Hands over a whole PanelDisplay, so a field the caller did not set goes in with its default.
    // Unlike QWidget::show, this does not put the widget on the screen.
    void show(const PanelDisplay& display)
    {
        widget.setDisplay(display);
    }
};

// Mouse input as the window system delivers it.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt's buttons() gives the buttons still down after the event: a release of the left button
    // reports none, while a press or a double click reports the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, held, modifiers);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the directly connected slots have run when this returns.
    QApplication::sendEvent(widget, &event);
}

// Both halves are needed: a QAbstractButton goes down on the press and emits its click on the
// release inside it. The position is in the widget's own coordinates.
void click(QWidget* widget, QPoint at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at);
    sendMouse(widget, QEvent::MouseButtonRelease, at);
}

// Qt's order for a double click: the second press arrives as MouseButtonDblClick in place of a
// further MouseButtonPress. The modifiers go with all four events, as with a key held throughout.
void doubleClick(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    sendMouse(widget, QEvent::MouseButtonPress, at, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, at, modifiers);
    sendMouse(widget, QEvent::MouseButtonDblClick, at, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, at, modifiers);
}

// ---- artwork ------------------------------------------------------------------------

TEST(PanelArtwork, EveryBitmapOfThePanelLoadsAtItsSize)
{
    struct Case {
        int resource;
        QSize size;
    };
    // Sizes are written as rows times row height where a bitmap holds several pictures: the strip
    // is 36 high with four rows of 9, the lamp 45 high with three rows of 15. The digits are 77
    // wide, eleven glyphs of 7.
    std::vector<Case> cases = {
        {229, {400, 420}},
        {268, {66, 4 * 9}},
        {240, {77, 9}},
        {269, {20, 3 * 15}},
    };
    // The button table: 41 by 28 for 0x65 to 0x6A, 33 by 28 for mute and
    // settings; the settings button has no "on" look.
    struct Button {
        int id;
        std::array<int, 4> bitmaps;  // normal, pressed, disabled, on
        QSize size;
    };
    // The ids 0x67 and 0x6A share the same four bitmaps, so these are listed twice and also loaded
    // twice below.
    const Button buttons[] = {
        {0x65, {220, 219, 246, 272}, {41, 28}}, {0x66, {214, 213, 247, 260}, {41, 28}},
        {0x67, {242, 243, 255, 267}, {41, 28}}, {0x68, {250, 249, 248, 261}, {41, 28}},
        {0x69, {262, 264, 263, 265}, {41, 28}}, {0x6A, {242, 243, 255, 267}, {41, 28}},
        {0x6B, {212, 211, 251, 266}, {33, 28}}, {0x6C, {216, 215, 252, -1}, {33, 28}},
    };
    // Does two jobs: it checks the numbers the artwork table returns for a button, and it adds
    // those bitmaps to `cases` so that the next loop loads them at the button's size.
    for (const Button& b : buttons) {
        SCOPED_TRACE("button " + hex(b.id));
        const ButtonBitmaps numbers = buttonBitmaps(b.id);
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        EXPECT_EQ((std::array<int, 4>{numbers.normal, numbers.pressed, numbers.disabled, numbers.on}), b.bitmaps);
        // The settings button's missing "on" look is left out, so 31 button bitmaps join the four
        // above.
        for (const int resource : b.bitmaps)
            if (resource != artwork::kNoBitmap)
                cases.push_back({resource, b.size});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("resource " + std::to_string(c.resource));
        const QImage bitmap = panelBitmap(c.resource);
        // Fatal, because the size of a null image would only add a misleading 0 by 0 to the
        // report.
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_EQ(bitmap.size(), c.size);
    }

    // Numbers without a bitmap.
    for (const int resource : {-1, 0, 1, 230, 273})
        EXPECT_TRUE(panelBitmap(resource).isNull()) << resource;
    // 0x6D is the first id after the last button, 0x6C. An unknown id yields kNoBitmap in its
    // fields and not another button's numbers.
    const ButtonBitmaps none = buttonBitmaps(0x6D);
    EXPECT_EQ(none.normal, artwork::kNoBitmap);
    EXPECT_EQ(none.on, artwork::kNoBitmap);
}

// Looks that must be told apart (a state the user cannot see is a fault of
// the artwork): each button's four looks, the strip's rows, the lamp's rows,
// the eleven glyphs and a cleared time cell.
TEST(PanelArtwork, LooksThatMeanDifferentThingsDiffer)
{
    // Compares each pair once, since b starts behind a: four looks make 6 comparisons, twelve
    // glyph pictures make 66. A difference in size would also count as different, so this relies
    // on the sizes checked in the test before.
    const auto allDiffer = [](const std::vector<QImage>& looks, const std::string& what) {
        for (std::size_t a = 0; a < looks.size(); ++a)
            for (std::size_t b = a + 1; b < looks.size(); ++b)
                EXPECT_FALSE(samePixels(looks[a], looks[b])) << what << ": " << a << " and " << b << " look alike";
    };
    // Walks the artwork table itself, so a button added there is covered without a change here.
    for (const ButtonArtwork& button : kButtonArtwork) {
        const ButtonBitmaps n = button.bitmaps;
        std::vector<QImage> looks = {panelBitmap(n.normal), panelBitmap(n.pressed), panelBitmap(n.disabled)};
        // The settings button has no "on" bitmap and is compared with three looks only.
        if (n.on != artwork::kNoBitmap)
            looks.push_back(panelBitmap(n.on));
        allDiffer(looks, "button " + hex(button.buttonId));
    }

    const QImage strip = panelBitmap(artwork::kViewStateStrip);
    std::vector<QImage> rows;
    for (int row = 0; row < 4; ++row)
        rows.push_back(part(strip, QRect(0, 9 * row, 66, 9)));
    allDiffer(rows, "view-state strip rows");

    const QImage lamp = panelBitmap(artwork::kReceptionLamp);
    // The vector is reused, so the strip's rows must go first; otherwise lamp rows would be
    // compared with strip rows.
    rows.clear();
    for (int row = 0; row < 3; ++row)
        rows.push_back(part(lamp, QRect(0, 15 * row, 20, 15)));
    allDiffer(rows, "lamp rows");

    const QImage digits = panelBitmap(artwork::kTimeDigits);
    std::vector<QImage> glyphs;
    for (int glyph = 0; glyph < 11; ++glyph)
        glyphs.push_back(part(digits, QRect(7 * glyph, 0, 7, 9)));
    // A cut from the background at the place of the first time cell, which is what a cleared cell
    // shows. It has a glyph's size, 7 by 9, so that its pixels are really compared with those of
    // the glyphs.
    glyphs.push_back(part(panelBitmap(artwork::kPanelBackground), QRect(169, 328, 7, 9)));
    allDiffer(glyphs, "time glyphs (the last one a cleared cell)");
}

// ---- layout ---------------------------------------------------------------------------

TEST(ViewerPanelWidget, LaysTheControlOutForEachWindowSize)
{
    // Index i belongs to button id 0x65 + i. The last two, 0x6B and 0x6C, are the narrower ones
    // and stand higher, at y 319, to the right of the time cells.
    const std::array<QRect, 8> buttonPlaces = {
        QRect(24, 380, 41, 28),  QRect(100, 380, 41, 28), QRect(153, 380, 41, 28), QRect(228, 380, 41, 28),
        QRect(281, 380, 41, 28), QRect(334, 380, 41, 28), QRect(270, 319, 33, 28), QRect(342, 319, 33, 28),
    };
    struct Case {
        int windowSize;
        QSize size;
        QRect video;
    };
    // The order matters: one panel runs through all the cases, so the last one tests the way back
    // from size 3 and not just a fresh panel.
    const Case cases[] = {
        {0, {400, 420}, QRect(24, 24, 352, 288)},
        {1, {352, 288}, QRect(0, 0, 352, 288)},
        {2, {320, 240}, QRect(0, 0, 320, 240)},
        {3, {160, 120}, QRect(0, 0, 160, 120)},
        {0, {400, 420}, QRect(24, 24, 352, 288)},  // back to the panel: the buttons return
    };
    Panel panel;
    VideoChildWindow* video = panel.widget.findChild<VideoChildWindow*>("videoChildWindow");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(panel.widget.videoHost(), video);
    for (const Case& c : cases) {
        SCOPED_TRACE("WindowSize " + std::to_string(c.windowSize));
        panel.widget.setWindowSize(c.windowSize);
        EXPECT_EQ(panel.widget.size(), c.size);
        EXPECT_EQ(video->geometry(), c.video);
        // isVisibleTo asks whether the child would be seen if the panel were shown. The panel
        // stays hidden in this test, so plain isVisible() would be false for everything.
        EXPECT_TRUE(video->isVisibleTo(&panel.widget));
        for (int i = 0; i < 8; ++i) {
            QAbstractButton* b = panel.button(0x65 + i);
            ASSERT_NE(b, nullptr) << hex(0x65 + i);
            EXPECT_EQ(b->isVisibleTo(&panel.widget), c.windowSize == 0) << hex(0x65 + i);
            // Places are compared in panel mode only; in the other sizes the buttons are hidden
            // and their geometry does not matter.
            if (c.windowSize == 0)
                EXPECT_EQ(b->geometry(), buttonPlaces[static_cast<std::size_t>(i)]) << hex(0x65 + i);
        }
    }

    // Sizes outside 0 to 3 change nothing.
    panel.widget.setWindowSize(2);
    // The values lie just below and just above the range, and one far out. Starting from size 2
    // makes a fall back to size 0 visible as well as a change to a neighbour.
    for (const int ignored : {-1, 4, 100}) {
        panel.widget.setWindowSize(ignored);
        EXPECT_EQ(panel.widget.windowSize(), 2);
        EXPECT_EQ(panel.widget.size(), QSize(320, 240));
    }
}

// ---- what the panel draws ------------------------------------------------------------------

TEST(ViewerPanelWidget, StripShowsTheRowOfTheViewState)
{
    Panel panel;
    const QImage strip = panelBitmap(artwork::kViewStateStrip);
    // Row 0 comes last, so the strip has to change back to it from row 3 instead of merely
    // starting there.
    for (const int row : {1, 2, 3, 0}) {
        SCOPED_TRACE("view state " + std::to_string(row));
        PanelDisplay display;
        display.viewStateRow = row;
        panel.show(display);
        // The strip stands at (27, 328) and shows one 66 by 9 row of the bitmap; view state 2, for
        // example, takes the rows from y 18 to 26.
        EXPECT_TRUE(samePixels(part(shot(panel.widget), QRect(27, 328, 66, 9)), part(strip, QRect(0, 9 * row, 66, 9))));
    }
}

TEST(ViewerPanelWidget, TimeCellsShowHoursMinutesAndSeconds)
{
    struct Case {
        int seconds;
        const char* shown;
    };
    // 3661 is one hour, one minute and one second. 90061 is a full day of 86400 more and shows the
    // same, so the hours start again at 0 after 23:59:59, which is 86399.
    const Case cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {3661, "01:01:01"}, {90061, "01:01:01"}, {86399, "23:59:59"},
    };
    Panel panel;
    const QImage digits = panelBitmap(artwork::kTimeDigits);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s");
        PanelDisplay display;
        display.elapsedSeconds = c.seconds;
        panel.show(display);
        const QImage picture = shot(panel.widget);
        for (int cell = 0; cell < 8; ++cell) {
            const char ch = c.shown[cell];
            // Glyphs 0 to 9 are the digits and glyph 10 is the colon, at x 70 in the bitmap. For
            // 59 seconds, cell 6 shows '5': the panel at x 211 is compared with the bitmap at x
            // 35.
            const int glyph = ch == ':' ? 10 : ch - '0';
            EXPECT_TRUE(samePixels(part(picture, QRect(169 + 7 * cell, 328, 7, 9)), part(digits, QRect(7 * glyph, 0, 7, 9))))
                << "cell " << cell << " should show '" << ch << "'";
        }
    }
}

TEST(ViewerPanelWidget, LampShowsTheRowOfTheReceptionLevel)
{
    Panel panel;
    const QImage lamp = panelBitmap(artwork::kReceptionLamp);
    // Runs downwards to end on row 0, so that row too is reached by a change from another one.
    for (const int row : {2, 1, 0}) {
        SCOPED_TRACE("lamp row " + std::to_string(row));
        PanelDisplay display;
        display.lampRow = row;
        panel.show(display);
        // The lamp picture is 20 by 15 and ends at x 163, clear of the time cells from 169 on. Row
        // 1 is cut from y 15 to 29 of the bitmap.
        EXPECT_TRUE(samePixels(part(shot(panel.widget), QRect(144, 325, 20, 15)), part(lamp, QRect(0, 15 * row, 20, 15))));
    }
}

TEST(ViewerPanelWidget, ClearedTimeAndLampShowThePanelBackground)
{
    Panel panel;
    PanelDisplay display;
    display.elapsedSeconds = 3599;
    display.lampRow = 2;
    panel.show(display);
    // Values are set first and taken away again, so the test covers the change to an empty
    // optional, not just a panel that had no time or lamp from the start.
    display.elapsedSeconds.reset();
    display.lampRow.reset();
    panel.show(display);
    const QImage picture = shot(panel.widget);
    const QImage background = panelBitmap(artwork::kPanelBackground);
    // The same rectangle is cut from both pictures because the background is drawn unscaled from
    // the panel's top left corner. The width of 56 is eight cells of 7.
    EXPECT_TRUE(samePixels(part(picture, QRect(169, 328, 56, 9)), part(background, QRect(169, 328, 56, 9))));
    EXPECT_TRUE(samePixels(part(picture, QRect(144, 325, 20, 15)), part(background, QRect(144, 325, 20, 15))));
}

// A host may make the control larger than its panel: the rest takes the
// host's background; outside panel mode the video area is black.
TEST(ViewerPanelWidget, FillsTheVideoAreaAndWhatLiesBeyondThePanel)
{
    for (const int windowSize : {0, 1, 2, 3}) {
        SCOPED_TRACE("WindowSize " + std::to_string(windowSize));
        // A new panel for each size, so the enlarged size of one round does not reach the next.
        Panel panel;
        panel.widget.setWindowSize(windowSize);
        // Before :: the compiler looks up only namespaces and types, so this `panel` is the
        // namespace and not the local variable.
        const QSize size = panel::kWindowSizes[static_cast<std::size_t>(windowSize)];
        // Makes the control 30 wider and 20 higher than its layout: size 3 becomes 190 by 140. It
        // comes after setWindowSize, which sets the widget's size itself.
        panel.widget.resize(size + QSize(30, 20));
        const QImage picture = shot(panel.widget);
        // The right and lower strips both include the 30 by 20 corner, so together they cover
        // everything outside the layout.
        EXPECT_TRUE(allOfColour(picture, QRect(size.width(), 0, 30, size.height() + 20), kAmbient)) << "right";
        EXPECT_TRUE(allOfColour(picture, QRect(0, size.height(), size.width() + 30, 20), kAmbient)) << "below";
        if (windowSize == 0) {
            const QImage background = panelBitmap(artwork::kPanelBackground);
            // The two samples lie where nothing covers the background: the band above the video
            // area, and the left edge beside the first button, which begins at x 24.
            EXPECT_TRUE(samePixels(part(picture, QRect(0, 0, 400, 24)), part(background, QRect(0, 0, 400, 24))));
            EXPECT_TRUE(samePixels(part(picture, QRect(0, 340, 24, 80)), part(background, QRect(0, 340, 24, 80))));
            EXPECT_TRUE(allOfColour(picture, panel::kVideoArea, Qt::black));
        } else {
            EXPECT_TRUE(allOfColour(picture, QRect(QPoint(0, 0), size), Qt::black));
        }
    }
}

TEST(ViewerPanelWidget, ShowsItsNameInCyanInDesignModeAndBeforeCreation)
{
    struct Case {
        const char* what;
        bool created;
        bool design;
        int windowSize;
        bool name;
    };
    // The name is expected when the control is in design mode or not yet created, whatever the
    // window size; a created control outside design mode shows plain black video.
    const Case cases[] = {
        {"design mode", true, true, 0, true},
        {"not yet created", false, false, 0, true},
        {"design mode, QQVGA", true, true, 3, true},
        {"running panel", true, false, 0, false},
        {"running, QVGA", true, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Panel panel;
        // Overrides the created state that the Panel constructor has set.
        panel.widget.setCreated(c.created);
        panel.widget.setDesignMode(c.design);
        panel.widget.setWindowSize(c.windowSize);
        const QImage picture = shot(panel.widget);
        const QRect video = panel.widget.videoArea();
        if (c.name) {
            // The threshold only asks for some readable text. The count at the end of this branch
            // repeats it for a box of half the width and 16 rows around the centre: 176 by 16 from
            // (111, 159) in panel mode.
            EXPECT_GT(cyanPixels(picture, video), 20) << "no name in the video area";
            EXPECT_FALSE(panel.widget.videoHost()->isVisibleTo(&panel.widget)) << "the video window hides the name";
            // The rest of the control is the host's background (the buttons
            // stand on it once the control is created).
            QRegion rest = QRegion(picture.rect()) - QRegion(video);
            for (int id = 0x65; id <= 0x6C; ++id) {
                QAbstractButton* b = panel.button(id);
                // Design mode alone does not hide the buttons: they show on a created control in
                // panel size, and are hidden before creation and in the small sizes.
                EXPECT_EQ(b->isVisibleTo(&panel.widget), c.created && c.windowSize == 0) << hex(id);
                if (b->isVisibleTo(&panel.widget))
                    rest -= b->geometry();
            }
            // A QRegion iterates as rectangles that do not overlap, so what is left after taking
            // out video area and buttons is checked piece by piece.
            for (const QRect& r : rest)
                EXPECT_TRUE(allOfColour(picture, r, kAmbient));
            // The name stands in the middle of the video area.
            EXPECT_GT(cyanPixels(picture, QRect(video.center() - QPoint(video.width() / 4, 8),
                                                QSize(video.width() / 2, 16))),
                      20);
        } else {
            // Searches the whole control, which also shows that no artwork of the running panel
            // counts as cyan and could be mistaken for the name.
            EXPECT_EQ(cyanPixels(picture, picture.rect()), 0);
            EXPECT_TRUE(allOfColour(picture, video, Qt::black));
        }
    }
}

// ---- buttons ------------------------------------------------------------------------------

TEST(ViewerPanelWidget, ButtonsTakeClicksByTheirState)
{
    struct Case {
        int id;
        std::int32_t state;
        bool clickable;
    };
    std::vector<Case> cases;
    for (int id = 0x65; id <= 0x6C; ++id) {
        cases.push_back({id, button_state::kOff, true});
        cases.push_back({id, button_state::kOn, true});
        cases.push_back({id, button_state::kDisabled, false});
        // The low bit beside kDisabled does not make a button clickable; the disabled state wins.
        cases.push_back({id, button_state::kDisabled | 1, false});
    }
    // A fired trigger button stays pressable (the user stops the trigger
    // with it); fired capture and cast buttons do not.
    cases.push_back({0x67, button_state::kFired, true});
    cases.push_back({0x6A, button_state::kFired, true});
    cases.push_back({0x66, button_state::kFired, false});
    cases.push_back({0x68, button_state::kFired, false});
    cases.push_back({0x69, button_state::kFired, false});

    Panel panel;
    std::vector<int> commands;
    QObject::connect(&panel.widget, &ViewerPanelWidget::buttonCommand, [&](int id) { commands.push_back(id); });
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + hex(c.id) + " state " + hex(c.state));
        panel.widget.setButtonState(c.id, c.state);
        // The state is read back as it was set, extra bit included, and is not reduced to enabled
        // or disabled.
        EXPECT_EQ(panel.widget.buttonState(c.id), c.state);
        QAbstractButton* b = panel.button(c.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isEnabled(), c.clickable);
        // The list gathers commands over the whole test, so it is emptied to make the next
        // comparison speak for this click alone.
        commands.clear();
        click(b, b->rect().center());
        // One click gives exactly one command with the button's own id. A disabled QAbstractButton
        // swallows mouse events, so there the list has to stay empty.
        EXPECT_EQ(commands, c.clickable ? std::vector<int>{c.id} : std::vector<int>{});
    }
}

TEST(ViewerPanelWidget, ButtonsDrawTheBitmapOfTheirState)
{
    // The order has to match the array `expected` below, which is indexed with a Look.
    enum Look { kNormal, kPressed, kDisabled, kOn };
    struct Case {
        int id;
        std::int32_t state;
        bool blinkOn;
        bool held;
        Look look;
    };
    const Case cases[] = {
        {0x65, button_state::kOff, true, false, kNormal},
        {0x65, button_state::kOn, true, false, kOn},
        {0x65, button_state::kDisabled, true, false, kDisabled},
        {0x65, button_state::kDisabled | 1, true, false, kDisabled},
        {0x69, button_state::kOff, true, true, kPressed},
        {0x6B, button_state::kOn, true, false, kOn},
        {0x6C, button_state::kOn, true, false, kNormal},  // settings has no "on" look
        // A fired button blinks between its "on" and disabled looks, the
        // disabled capture and cast buttons as well as the trigger buttons.
        {0x66, button_state::kFired, true, false, kOn},
        {0x66, button_state::kFired, false, false, kDisabled},
        {0x67, button_state::kFired, true, false, kOn},
        {0x67, button_state::kFired, false, false, kDisabled},
        {0x68, button_state::kFired, false, false, kDisabled},
        {0x69, button_state::kFired, true, false, kOn},
        {0x6A, button_state::kFired, false, false, kDisabled},
    };
    Panel panel;
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + hex(c.id) + " state " + hex(c.state) + (c.blinkOn ? " blink on" : " blink off") +
                     (c.held ? " held" : ""));
        panel.widget.setButtonState(c.id, c.state);
        PanelDisplay display;
        display.blinkOn = c.blinkOn;
        panel.show(display);
        QAbstractButton* b = panel.button(c.id);
        ASSERT_NE(b, nullptr);
        // Sets the pressed look without a mouse event, so no click and no command comes of it.
        b->setDown(c.held);
        const ButtonBitmaps n = buttonBitmaps(c.id);
        const int expected[] = {n.normal, n.pressed, n.disabled, n.on};
        // Cuts the button out of a grab of the whole panel, so its place and its being drawn over
        // the background are tested along with the bitmap.
        EXPECT_TRUE(samePixels(part(shot(panel.widget), b->geometry()), panelBitmap(expected[c.look])))
            << "expected bitmap " << expected[c.look];
        // The same panel serves the next case, where a button left down could show its pressed
        // look.
        b->setDown(false);
    }
}

// ---- mouse on the panel -------------------------------------------------------------------

TEST(ViewerPanelWidget, DoubleClickReportsPositionAndModifiers)
{
    struct Case {
        QPoint at;
        Qt::KeyboardModifiers modifiers;
    };
    // The first two points lie on the strip, (92, 336) being its last pixel: 27 + 66 - 1 and 328 +
    // 9 - 1. The third lies between the time cells and the button row.
    const Case cases[] = {
        {QPoint(40, 330), Qt::ShiftModifier},
        {QPoint(92, 336), Qt::ShiftModifier | Qt::ControlModifier},
        {QPoint(200, 360), Qt::NoModifier},
    };
    Panel panel;
    std::vector<int> commands;
    QObject::connect(&panel.widget, &ViewerPanelWidget::buttonCommand, [&](int id) { commands.push_back(id); });
    for (const Case& c : cases) {
        std::vector<std::pair<QPoint, Qt::KeyboardModifiers>> seen;
        // The lambda refers to `seen`, which ends with this round of the loop; the connection is
        // therefore kept and cut before the next round.
        const QMetaObject::Connection connection = QObject::connect(
            &panel.widget, &ViewerPanelWidget::panelDoubleClicked,
            [&](QPoint at, Qt::KeyboardModifiers modifiers) { seen.emplace_back(at, modifiers); });
        doubleClick(&panel.widget, c.at, c.modifiers);
        QObject::disconnect(connection);
        // Fatal, since the lines below read the first entry. It also shows that the four events of
        // a double click make one report, not two.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, c.at);
        EXPECT_EQ(seen[0].second, c.modifiers);
    }
    EXPECT_TRUE(commands.empty()) << "a double click beside the buttons is no command";
}

// ---- repainting -------------------------------------------------------------------------------

// Collects the regions of the panel's own paint events.
class PaintRecorder : public QObject {
public:
    // An event filter sees the panel's events before the panel does. It is set on the panel alone,
    // so paint events of the buttons and the video window are not counted.
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    // Grows by union with each paint event until the test resets it, so several small paints of
    // one change add up.
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // False lets the event go on to the widget; with true the panel would not paint at all.
        return false;
    }
};

TEST(ViewerPanelWidget, RepaintsOnlyWhatChanged)
{
    Panel panel;
    PanelDisplay display;
    display.viewStateRow = 1;
    display.elapsedSeconds = 61;
    display.lampRow = 2;
    panel.show(display);
    int paintedSignals = 0;
    QObject::connect(&panel.widget, &ViewerPanelWidget::painted, [&] { ++paintedSignals; });
    // Installed after the first display and before show(), so it catches the first paint. Grabbing
    // the panel would also send it paint events, which is why this test does not take pictures.
    PaintRecorder recorder(panel.widget);
    panel.widget.show();
    ASSERT_TRUE(kdtest::waitFor([&] { return recorder.paints > 0; }));
    EXPECT_EQ(paintedSignals, recorder.paints) << "each completed paint is reported";
    // Lets further paints caused by showing the window arrive now, so they are not counted in the
    // first step.
    kdtest::pumpEvents(50ms);

    const auto cell = [](int i) { return QRect(169 + 7 * i, 328, 7, 9); };
    struct Step {
        const char* what;
        std::optional<int> seconds;
        int row;
        std::optional<int> lamp;
        QRegion expected;
    };
    // Each step starts from the display of the one before. From 00:01:10 to 00:10:00 the cells 3,
    // 4 and 6 change, while cell 7 keeps its 0. Later steps change one part and repeat the rest.
    const Step steps[] = {
        {"00:01:01 -> 00:01:02", 62, 1, 2, QRegion(cell(7))},
        {"00:01:02 -> 00:01:10", 70, 1, 2, QRegion(cell(6)) + cell(7)},
        {"00:01:10 -> 00:10:00", 600, 1, 2, QRegion(cell(3)) + cell(4) + cell(6)},
        {"cleared", std::nullopt, 1, 2, QRegion(169, 328, 56, 9)},
        {"view state", std::nullopt, 2, 2, QRegion(27, 328, 66, 9)},
        {"lamp", std::nullopt, 2, 0, QRegion(144, 325, 20, 15)},
        {"lamp cleared", std::nullopt, 2, std::nullopt, QRegion(144, 325, 20, 15)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        display.elapsedSeconds = step.seconds;
        display.viewStateRow = step.row;
        display.lampRow = step.lamp;
        // Region and counter are reset just before the change, so they hold only what this step
        // painted.
        recorder.painted = QRegion();
        recorder.paints = 0;
        panel.show(display);
        ASSERT_TRUE(kdtest::waitFor([&] { return recorder.paints > 0; })) << "nothing repainted";
        // Collects paint events that follow the first one, so a late repaint too large for the
        // change is still seen.
        kdtest::pumpEvents(20ms);
        // The two checks work in opposite directions: the changed cells must be covered, and
        // nothing may lie outside the rectangle around them. That rectangle lets unchanged cells
        // in between be painted too, such as cell 5 in the third step.
        EXPECT_TRUE((step.expected - recorder.painted).isEmpty()) << "a change was not repainted";
        EXPECT_TRUE((recorder.painted - step.expected.boundingRect()).isEmpty())
            << "repainted beyond the change: " << recorder.painted.boundingRect().x() << ","
            << recorder.painted.boundingRect().y() << " " << recorder.painted.boundingRect().width() << "x"
            << recorder.painted.boundingRect().height();
    }

    // The same display again repaints nothing.
    recorder.paints = 0;
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // and the count must still be 0.
    panel.show(display);
    kdtest::pumpEvents(50ms);
    EXPECT_EQ(recorder.paints, 0);
}

}  // namespace
}  // namespace streamtest
