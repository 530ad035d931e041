/*
 * Paints the program's pictures with QPainter each time they are asked for; no result is kept
 * between calls. bitmapResource picks the logo, button or lamp painter by number and leaves the
 * numbers it does not know to panelPicture. waitIconFrame is a separate entry with its own index
 * range. Each painter here starts from canvas, whose opaque fill is the colour that smoothed edges
 * blend into.
 */
#include "app/core/bitmaps.h"

#include "app/core/panel_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace app::core {

namespace {

constexpr int kButtonWidth = 38;
constexpr int kButtonHeight = 26;
constexpr int kLampSize = 16;
constexpr int kWaitIconSize = 40;

QImage canvas(int width, int height, QColor fill)
{
    // A new QImage holds undefined pixels, so the fill is required. The format has no alpha
    // channel: translucent colours painted later mix with what is already there.
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(fill);
    return image;
}

// The logo: an aperture of six blades inside a lens ring, with an arc that
// sweeps round the ring. `progress` runs from 0 (nothing but the backdrop
// and a faint ring) to 1 (the logo complete).
QImage drawLogo(double progress)
{
    QImage image = canvas(kLogoWidth, kLogoHeight, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient backdrop(0, 0, 0, kLogoHeight);
    backdrop.setColorAt(0.0, QColor(18, 32, 58));
    backdrop.setColorAt(1.0, QColor(6, 12, 24));
    p.fillRect(image.rect(), backdrop);

    const QPointF centre(kLogoWidth / 2.0, kLogoHeight / 2.0);
    const double ring = 80.0;

    p.setPen(QPen(QColor(60, 90, 130), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, ring, ring);

    // The sweeping arc (Qt angles in 1/16 degree, counter-clockwise from 3 o'clock).
    const int span = static_cast<int>(std::lround(-360.0 * 16 * progress));
    p.setPen(QPen(QColor(90, 190, 240), 9, Qt::SolidLine, Qt::RoundCap));
    // The start of 90 * 16 is twelve o'clock and the negative span runs clockwise: progress 0.5
    // gives -2880, the right half of the ring.
    p.drawArc(QRectF(centre.x() - ring, centre.y() - ring, 2 * ring, 2 * ring), 90 * 16, span);

    // The blades close in and turn as the logo builds up.
    const double opening = 60.0 - 30.0 * progress;
    // The turn ends at 60 degrees, exactly one blade further, so the six outer corners finish
    // where they started while the opening shrinks from 60 to 30.
    const double turn = progress * std::numbers::pi / 3.0;
    QLinearGradient blade(centre.x() - ring, centre.y() - ring, centre.x() + ring, centre.y() + ring);
    // Alpha runs from 80 to 255, so the blades let the backdrop through until the logo is
    // complete.
    blade.setColorAt(0.0, QColor(70, 120, 170, static_cast<int>(80 + 175 * progress)));
    blade.setColorAt(1.0, QColor(30, 60, 100, static_cast<int>(80 + 175 * progress)));
    p.setPen(QPen(QColor(10, 20, 35), 2));
    p.setBrush(blade);
    for (int i = 0; i < 6; ++i) {
        const double a = turn + i * std::numbers::pi / 3.0;
        const double b = a + std::numbers::pi / 3.0;
        QPainterPath path;
        path.moveTo(centre + QPointF(std::cos(a), std::sin(a)) * (ring - 8));
        path.lineTo(centre + QPointF(std::cos(b), std::sin(b)) * (ring - 8));
        // The inner corner lies 0.6 radian beyond the second outer corner, which slants each
        // blade. The outer corners stay at radius 72, inside the ring of 80.
        path.lineTo(centre + QPointF(std::cos(b + 0.6), std::sin(b + 0.6)) * opening);
        path.closeSubpath();
        p.drawPath(path);
    }

    // The pupil, with a highlight once the logo is complete.
    QRadialGradient pupil(centre, opening);
    pupil.setColorAt(0.0, QColor(40, 140, 200));
    pupil.setColorAt(1.0, QColor(5, 15, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(pupil);
    // The radius falls from 33 to 16.5. The gradient reaches to the full opening, so the rim shows
    // a mixed colour and not the dark end.
    p.drawEllipse(centre, opening * 0.55, opening * 0.55);
    if (progress >= 1.0) {
        p.setBrush(QColor(220, 240, 255, 200));
        p.drawEllipse(centre + QPointF(-opening * 0.2, -opening * 0.2), 5.0, 5.0);
    }

    // Two bars either side, growing with the sweep.
    p.setBrush(QColor(90, 190, 240));
    const double bar = 90.0 * progress;
    // The left bar keeps its right end fixed and grows outwards. At progress 1 the bars reach x =
    // 23.5 and x = 423.5, within the 447 pixels. The pen is still off from the pupil.
    p.drawRoundedRect(QRectF(centre.x() - ring - 30 - bar, centre.y() - 3, bar, 6), 3, 3);
    p.drawRoundedRect(QRectF(centre.x() + ring + 30, centre.y() - 3, bar, 6), 3, 3);
    return image;
}

// The shape tells the command, a square for stop and a disc for record. The colour tells whether
// it can be used; both dimmed buttons share one grey.
QImage drawButton(bool usable, bool stop)
{
    QImage image = canvas(kButtonWidth, kButtonHeight, QColor(200, 200, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(225, 225, 225));
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps the straight
    // edges sharp and inside the image.
    p.drawRoundedRect(QRectF(0.5, 0.5, kButtonWidth - 1, kButtonHeight - 1), 4, 4);
    p.setPen(Qt::NoPen);
    const QPointF centre(kButtonWidth / 2.0, kButtonHeight / 2.0);
    if (stop) {
        p.setBrush(usable ? QColor(30, 30, 30) : QColor(165, 165, 165));
        p.drawRect(QRectF(centre.x() - 6, centre.y() - 6, 12, 12));
    } else {
        p.setBrush(usable ? QColor(210, 30, 30) : QColor(165, 165, 165));
        p.drawEllipse(centre, 7.0, 7.0);
    }
    return image;
}

QImage drawLamp(bool on)
{
    QImage image = canvas(kLampSize, kLampSize, QColor(200, 200, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits two pixels up and left of the lamp's, so the light seems to fall
    // from that side.
    QRadialGradient glow(QPointF(kLampSize / 2.0 - 2, kLampSize / 2.0 - 2), kLampSize / 2.0);
    glow.setColorAt(0.0, on ? QColor(255, 150, 150) : QColor(120, 60, 60));
    glow.setColorAt(1.0, on ? QColor(230, 20, 20) : QColor(70, 20, 20));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(glow);
    p.drawEllipse(QRectF(1, 1, kLampSize - 2, kLampSize - 2));
    return image;
}

}  // namespace

QImage bitmapResource(int number)
{
    if (number == kLogoStill)
        return drawLogo(0.0);
    // There are 17 frames: 1321 gives 1/17 and 1337 gives 17/17. The last quotient is exactly 1.0,
    // which the highlight test in drawLogo depends on.
    if (number >= kLogoFirstFrame && number <= kLogoLastFrame)
        return drawLogo(static_cast<double>(number - kLogoFirstFrame + 1) / (kLogoLastFrame - kLogoFirstFrame + 1));
    switch (number) {
    case kRecordButtonUsable:
        return drawButton(true, false);
    case kRecordButtonDimmed:
        return drawButton(false, false);
    case kStopButtonUsable:
        return drawButton(true, true);
    case kStopButtonDimmed:
        return drawButton(false, true);
    case kRecordLampOff:
        return drawLamp(false);
    case kRecordLampOn:
        return drawLamp(true);
    default:
        return panelPicture(number);
    }
}

QImage waitIconFrame(int index)
{
    if (index < 0 || index >= kWaitIconFrames)
        return {};
    QImage image = canvas(kWaitIconSize, kWaitIconSize, QColor(240, 240, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre(kWaitIconSize / 2.0, kWaitIconSize / 2.0);
    for (int dot = 0; dot < kWaitIconFrames; ++dot) {
        // The lit dot is the frame's; the ones behind it fade out.
        const int behind = (index - dot + kWaitIconFrames) % kWaitIconFrames;
        // In frame 2, dot 2 has shade 60, the darkest, dot 1 has 82 and dot 3, seven steps behind,
        // has 214, close to the background. Adding kWaitIconFrames before the remainder keeps it
        // from going negative when dot exceeds index.
        const int shade = 60 + behind * 22;
        // The cap is needed for the palest dots: 214 + 60 would exceed the 255 a colour part may
        // hold.
        p.setBrush(QColor(shade, shade, std::min(255, shade + 60)));
        // Subtracting a quarter turn puts dot 0 at the top; as y grows downwards, the dots follow
        // clockwise.
        const double a = dot * 2.0 * std::numbers::pi / kWaitIconFrames - std::numbers::pi / 2.0;
        p.drawEllipse(centre + QPointF(std::cos(a), std::sin(a)) * 13.0, 4.0, 4.0);
    }
    return image;
}

}  // namespace app::core
