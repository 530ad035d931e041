/*
 * Paints the panel's keys, lamps, pad and zoom knob in code, each request producing a new image
 * with nothing cached here. panelPicture turns a bitmap number into a size, a Look and a Glyph;
 * drawKey paints the cap for that look and then calls the glyph with the face rectangle and the
 * ink colour. Numbers of the position-table editor are first mapped to a panel number, and the
 * players' range is passed on to playerPicture. Lamps, pad base and zoom knob have painters of
 * their own, as they are not key caps. An unknown number ends in a null image.
 */
#include "app/core/panel_pictures.h"

#include "app/core/player_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <numbers>

namespace app::core {

namespace {

// Only drawKey reads the look; a glyph is given just the face and the ink, so whatever it has to
// know about the state must show in those two.
enum class Look { Released, Pressed, Lit, Greyed };

// Sizes are in pixels. The glyphs use fixed pixel sizes too, so a smaller key needs a smaller
// glyph as well.
constexpr int kPadButtonSize = 30;
constexpr int kPadBaseSize = 110;
constexpr int kLedSize = 10;
constexpr int kZoomKnobWidth = 18;
constexpr int kZoomKnobHeight = 8;
// The compact bar's button that brings the large window back.
constexpr int kShowLargeWidth = 20;
constexpr int kShowLargeHeight = 15;
// The pictures have no transparency: the corners outside a rounded cap or a lamp keep this colour
// and blend in only on a background of the same colour.
const QColor kPanel(58, 64, 72);

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// A key cap of the panel: a rounded face with a light top edge, sunk and
// darker when pressed, green when lit, flat and pale when greyed; the glyph
// is drawn on the face in the look's ink.
QImage drawKey(int width, int height, Look look, const Glyph& glyph)
{
    QImage image(width, height, QImage::Format_RGB888);
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin of one pixel leaves room for the pressed shift: on a key 30 high the face spans 1
    // to 29, and 2 to 30 when pressed, still inside the image.
    QRectF face(1, 1, width - 2, height - 2);
    QColor top(236, 238, 241), bottom(190, 195, 202), ink(35, 40, 48);
    switch (look) {
    case Look::Released:
        break;
    case Look::Pressed:
        top = QColor(160, 166, 174);
        bottom = QColor(200, 205, 212);
        // The glyph is placed from this rectangle, so moving the face makes the symbol sink
        // together with the cap.
        face.translate(0.5, 1);
        break;
    case Look::Lit:
        top = QColor(150, 235, 150);
        bottom = QColor(60, 170, 70);
        ink = QColor(10, 50, 10);
        break;
    case Look::Greyed:
        top = bottom = QColor(120, 126, 134);
        // shapeGlyph recognises a greyed key by exactly this ink; change both places together.
        ink = QColor(160, 165, 172);
        break;
    }
    // Built after the switch, so that the shading follows the shifted face and the colours of the
    // look.
    QLinearGradient shade(face.topLeft(), face.bottomLeft());
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);
    p.setPen(QPen(QColor(25, 28, 32), 1));
    p.setBrush(shade);
    // Insetting by half the pen's width puts the one-pixel outline on whole pixels: a face from 1
    // to 29 is stroked along 1.5 and 28.5.
    p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // The painter still carries the outline's pen and the cap's gradient brush, so a glyph has to
    // set what it uses itself.
    glyph(p, face, ink);
    return image;
}

Glyph textGlyph(const QString& text, int pixelSize)
{
    // Captured by value, because the glyph runs after this function has returned. The same holds
    // for the other glyph makers.
    return [text, pixelSize](QPainter& p, const QRectF& face, const QColor& ink) {
        QFont font = p.font();
        font.setPixelSize(pixelSize);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(face, Qt::AlignCenter, text);
    };
}

// A filled triangle pointing along `angle` degrees (0 right, 90 down); with
// a shaft, an arrow whose direction reads at a glance also on the diagonals.
Glyph arrowGlyph(double angle, double size, bool shaft = false)
{
    return [angle, size, shaft](QPainter& p, const QRectF& face, const QColor& ink) {
        const double radians = angle * std::numbers::pi / 180.0;
        const QPointF along(std::cos(radians), std::sin(radians));
        // The direction turned by a quarter, used for the widths. Since y grows downwards, angle 0
        // gives along (1, 0) and across (0, 1), and 135 points down-left.
        const QPointF across(-along.y(), along.x());
        const QPointF c = face.center();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // With size 18 the tip and the tail lie 10.8 pixels either side of the centre, the head is
        // 16.2 wide and the stem about 5, which fits the 28-pixel face of a pad button.
        if (shaft) {
            const QPointF tip = c + along * (size * 0.6);
            const QPointF base = c + along * (size * 0.05);
            const QPointF tail = c - along * (size * 0.6);
            const double half = size * 0.14;
            const QPointF head[] = {tip, base + across * (size * 0.45), base - across * (size * 0.45)};
            const QPointF stem[] = {base + across * half, tail + across * half, tail - across * half,
                                    base - across * half};
            p.drawPolygon(head, 3);
            p.drawPolygon(stem, 4);
            return;
        }
        // Without a shaft the triangle is as long as `size`: for 10 the tip is 6 ahead of the
        // centre and the back 4 behind it, 9 wide.
        const QPointF tip = c + along * (size * 0.6);
        const QPointF back = c - along * (size * 0.4);
        const QPointF points[] = {tip, back + across * (size * 0.45), back - across * (size * 0.45)};
        p.drawPolygon(points, 3);
    };
}

Glyph cameraGlyph()
{
    return [](QPainter& p, const QRectF& face, const QColor& ink) {
        const QPointF c = face.center();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(c.x() - 9, c.y() - 5, 18, 11), 2, 2);
        p.drawRect(QRectF(c.x() - 4, c.y() - 8, 8, 3));
        // The lens has a fixed light colour instead of the ink, so that it stands out from the
        // body.
        p.setBrush(QColor(220, 224, 230));
        p.drawEllipse(c + QPointF(0, 0.5), 3.5, 3.5);
    };
}

Glyph shapeGlyph(bool round, const QColor& colour)
{
    return [round, colour](QPainter& p, const QRectF& face, const QColor& ink) {
        const QPointF c = face.center();
        p.setPen(Qt::NoPen);
        // The shape keeps its own colour in every look but the greyed one, which is told by
        // comparing the ink with drawKey's greyed value.
        p.setBrush(ink == QColor(160, 165, 172) ? ink : colour);
        if (round)
            p.drawEllipse(c, 7.0, 7.0);
        else
            p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
    };
}

Glyph windowsGlyph(bool shrink)
{
    return [shrink](QPainter& p, const QRectF& face, const QColor& ink) {
        const QPointF c = face.center();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.5));
        p.drawRect(QRectF(c.x() - 9, c.y() - 7, 18, 14));
        p.setBrush(ink);
        // The small filled window sits flush in a corner of the 18 by 14 frame: lower left for
        // shrinking, upper right otherwise.
        if (shrink)
            p.drawRect(QRectF(c.x() - 9, c.y() + 1, 8, 6));
        else
            p.drawRect(QRectF(c.x() + 1, c.y() - 7, 8, 6));
    };
}

QImage drawLed(bool on)
{
    QImage image(kLedSize, kLedSize, QImage::Format_RGB888);
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The bright spot is moved 1.5 pixels up and left of the middle, which makes the lamp look
    // domed; past the radius the outer colour simply continues.
    QRadialGradient glow(QPointF(kLedSize / 2.0 - 1.5, kLedSize / 2.0 - 1.5), kLedSize / 2.0);
    glow.setColorAt(0, on ? QColor(190, 255, 190) : QColor(70, 90, 70));
    glow.setColorAt(1, on ? QColor(30, 200, 40) : QColor(30, 45, 30));
    p.setPen(QPen(QColor(20, 22, 25), 1));
    p.setBrush(glow);
    p.drawEllipse(QRectF(0.5, 0.5, kLedSize - 1, kLedSize - 1));
    return image;
}

QImage drawPadBase()
{
    QImage image(kPadBaseSize, kPadBaseSize, QImage::Format_RGB888);
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(kPadBaseSize / 2.0, kPadBaseSize / 2.0);
    QRadialGradient dish(c, kPadBaseSize / 2.0);
    dish.setColorAt(0, QColor(96, 104, 116));
    dish.setColorAt(1, QColor(40, 44, 50));
    p.setPen(QPen(QColor(20, 22, 25), 1));
    p.setBrush(dish);
    // A radius of 54 in a 110-pixel image leaves room for the outline, which reaches half a pixel
    // further.
    p.drawEllipse(c, kPadBaseSize / 2.0 - 1, kPadBaseSize / 2.0 - 1);
    p.setBrush(QColor(150, 156, 166));
    p.drawEllipse(c, 9.0, 9.0);
    return image;
}

// Pad button `index` points clockwise from down-left: 0 down-left, 1 left,
// 2 up-left, 3 up, 4 up-right, 5 right, 6 down-right, 7 down.
double padAngle(int index)
{
    // Index 0 gives 135 (down-left), 3 gives 270 (up) and 7 gives 450, the same as 90 (down); sine
    // and cosine need no wrapping.
    return 135.0 + 45.0 * index;
}

QImage smallKey(Look look, const Glyph& glyph)
{
    return drawKey(kSmallButtonWidth, kSmallButtonHeight, look, glyph);
}

// The centre of the large pad: a round cap, flat and pale when the
// pad is greyed.
QImage drawPadCentre(bool greyed)
{
    return drawKey(kPadButtonSize, kPadButtonSize, greyed ? Look::Greyed : Look::Released,
                   [](QPainter& p, const QRectF& face, const QColor& ink) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(ink);
                       p.drawEllipse(face.center(), face.width() / 6, face.height() / 6);
                   });
}

// The zoom bar's knob: a light bar with a red mark, or grey without one.
QImage drawZoomKnob(bool greyed)
{
    QImage image(kZoomKnobWidth, kZoomKnobHeight, QImage::Format_RGB888);
    image.fill(greyed ? QColor(120, 126, 134) : QColor(230, 233, 238));
    if (!greyed) {
        QPainter p(&image);
        // The mark covers rows 3 and 4 of the 8, the exact middle.
        p.fillRect(QRect(0, kZoomKnobHeight / 2 - 1, kZoomKnobWidth, 2), QColor(210, 30, 30));
    }
    return image;
}

// The compact pad's arrows, index 0 to 3: left, up, right, down.
double compactPadAngle(int index)
{
    // Index 1 gives 270 (up) and 3 gives 450, which equals 90 (down).
    return 180.0 + 90.0 * index;
}

// The position-table editor's pictures are the panel's drawings under
// numbers of their own: position buttons normal 1141-1150 and pressed
// 1151-1160, tele 1161/1162 and wide 1163/1164 (normal, pressed), pad
// arrows normal 1171-1178 and pressed 1181-1188. 0 for another number.
int editorPictureTwin(int number)
{
    // Each range keeps its order, so 1145 becomes 1005, the released button "5".
    if (number >= 1141 && number <= 1150)
        return number - 1141 + 1001;
    if (number >= 1151 && number <= 1160)
        return number - 1151 + 1011;
    if (number >= 1171 && number <= 1178)
        return number - 1171 + 1041;
    if (number >= 1181 && number <= 1188)
        return number - 1181 + 1051;
    // These need a table, as the editor's numbers put tele before wide and the panel's put wide
    // first: 1161 lies 80 above its twin, 1163 lies 84 above.
    switch (number) {
    case 1161: return 1081;
    case 1162: return 1082;
    case 1163: return 1079;
    case 1164: return 1080;
    default: return 0;
    }
}

}  // namespace

QImage panelPicture(int number)
{
    // The recursion goes one step deep, because no twin falls into the editor's own ranges.
    if (const int twin = editorPictureTwin(number); twin != 0)
        return panelPicture(twin);
    // The players' buttons and speaker strip.
    if (number >= kFirstPlayerPicture && number <= kLastPlayerPicture)
        return playerPicture(number);
    // The greyed arrows of the large pad, in the same clockwise order as 1041-1048.
    if (number >= 1211 && number <= 1218)
        return drawKey(kPadButtonSize, kPadButtonSize, Look::Greyed, arrowGlyph(padAngle(number - 1211), 18, true));
    if (number >= 1071 && number <= 1074)
        return drawKey(kPadButtonSize, kPadButtonSize, Look::Released, arrowGlyph(compactPadAngle(number - 1071), 18, true));
    if (number >= 1083 && number <= 1086)
        return drawKey(kPadButtonSize, kPadButtonSize, Look::Greyed, arrowGlyph(compactPadAngle(number - 1083), 18, true));
    if (number >= 1075 && number <= 1078)
        return drawKey(kPadButtonSize, kPadButtonSize, Look::Pressed, arrowGlyph(compactPadAngle(number - 1075), 18, true));
    if (number == 1028 || number == 1038)
        return drawKey(kShowLargeWidth, kShowLargeHeight, number == 1028 ? Look::Released : Look::Pressed,
                       arrowGlyph(270, 9));
    // The caption comes from the number itself: 1001 shows "1" and 1010 shows "10". The three
    // ranges below do the same with their own offsets.
    if (number >= 1001 && number <= 1010)
        return drawKey(kPositionButtonWidth, kPositionButtonHeight, Look::Released, textGlyph(QString::number(number - 1000), 15));
    if (number >= 1011 && number <= 1020)
        return drawKey(kPositionButtonWidth, kPositionButtonHeight, Look::Pressed, textGlyph(QString::number(number - 1010), 15));
    if (number >= 1401 && number <= 1410)
        return drawKey(kPositionButtonWidth, kPositionButtonHeight, Look::Lit, textGlyph(QString::number(number - 1400), 15));
    if (number >= 1091 && number <= 1100)
        return drawKey(kPositionButtonWidth, kPositionButtonHeight, Look::Greyed, textGlyph(QString::number(number - 1090), 15));
    if (number >= 1041 && number <= 1048)
        return drawKey(kPadButtonSize, kPadButtonSize, Look::Released, arrowGlyph(padAngle(number - 1041), 18, true));
    if (number >= 1051 && number <= 1058)
        return drawKey(kPadButtonSize, kPadButtonSize, Look::Pressed, arrowGlyph(padAngle(number - 1051), 18, true));
    // Single pictures, whose numbers follow no common offset between looks; a new look of a key
    // needs its own case.
    switch (number) {
    case 1063:
        return drawLed(false);
    case 1064:
        return drawLed(true);
    case 1062:
        return drawPadBase();
    case 1021:
        return smallKey(Look::Released, cameraGlyph());
    case 1031:
        return smallKey(Look::Pressed, cameraGlyph());
    case 1032:
        return smallKey(Look::Pressed, shapeGlyph(true, QColor(210, 30, 30)));
    case 1033:
        return smallKey(Look::Pressed, shapeGlyph(false, QColor(30, 30, 30)));
    case 1025:
        return smallKey(Look::Released, windowsGlyph(true));
    case 1035:
        return smallKey(Look::Pressed, windowsGlyph(true));
    case 1026:
        return smallKey(Look::Released, arrowGlyph(180, 10));
    case 1036:
        return smallKey(Look::Pressed, arrowGlyph(180, 10));
    case 1027:
        return smallKey(Look::Released, arrowGlyph(0, 10));
    case 1037:
        return smallKey(Look::Pressed, arrowGlyph(0, 10));
    case 1079:
        return smallKey(Look::Released, textGlyph(QStringLiteral("W"), 13));
    case 1080:
        return smallKey(Look::Pressed, textGlyph(QStringLiteral("W"), 13));
    case 1081:
        return smallKey(Look::Released, textGlyph(QStringLiteral("T"), 13));
    case 1087:
        return smallKey(Look::Greyed, textGlyph(QStringLiteral("W"), 13));
    case 1088:
        return smallKey(Look::Greyed, textGlyph(QStringLiteral("T"), 13));
    case 1229:
        return drawPadCentre(false);
    case 1230:
        return drawPadCentre(true);
    // The greyed knob has the lower number here, unlike the pad centre above, where it has the
    // higher one.
    case 1068:
        return drawZoomKnob(true);
    case 1069:
        return drawZoomKnob(false);
    case 1082:
        return smallKey(Look::Pressed, textGlyph(QStringLiteral("T"), 13));
    case 1138:
        return smallKey(Look::Released, arrowGlyph(0, 12));
    case 1139:
        return smallKey(Look::Pressed, arrowGlyph(0, 12));
    case 1140:
        return smallKey(Look::Greyed, arrowGlyph(0, 12));
    case 1191:
        return smallKey(Look::Released, windowsGlyph(false));
    case 1192:
        return smallKey(Look::Pressed, windowsGlyph(false));
    // A null image tells the caller that the number is not drawn here; check isNull before using
    // the size.
    default:
        return {};
    }
}

}  // namespace app::core
