/*
 * Paints the player button images with QPainter when they are asked for. playerPicture maps a
 * number to a ground, an edge and a glyph, and button() lays these over each other in that order.
 * The glyph makers return small painting functions that button() calls with its own painter.
 * Numbers that playerPicture does not handle go on to speakerPicture, which returns a null image
 * when it does not know them either.
 */
#include "app/core/player_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace app::core {

namespace {

const QColor kSlate(44, 62, 84);
const QColor kLightEdge(212, 222, 252);
const QColor kDarkEdge(44, 30, 84);
const QColor kLightGrey(196, 194, 196);
constexpr int kSide = 21;

// Raised puts the light colour on the top and left and the dark one on the bottom and right;
// Sunken swaps the two.
enum class Edge { None, Raised, Sunken };
enum class Ground { Slate, Checkered };

// The button's face: slate or checkered, then the glyph, then the edge.
template <typename Glyph>
QImage button(int width, int height, Ground ground, Edge edge, const Glyph& glyph)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage of a given size has undefined pixels, so the fill has to come before anything
    // else is drawn.
    image.fill(kSlate);
    // Pixels whose coordinates add up to an even number turn white: (0,0) and (1,1) do, (1,0)
    // stays slate.
    if (ground == Ground::Checkered)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x + y) % 2 == 0)
                    image.setPixelColor(x, y, Qt::white);
    {
        // The painter has its own block so that painting has ended before the edge code writes
        // pixels into the same image.
        QPainter painter(&image);
        glyph(painter);
    }
    // The edge comes last and overwrites the outermost pixels, so a glyph that fills the whole
    // face still shows a frame.
    if (edge != Edge::None) {
        const QColor topLeft = edge == Edge::Raised ? kLightEdge : kDarkEdge;
        const QColor bottomRight = edge == Edge::Raised ? kDarkEdge : kLightEdge;
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, 0, topLeft);
            image.setPixelColor(x, height - 1, bottomRight);
        }
        // The columns run after the rows and decide two corners: the bottom left one takes the
        // topLeft colour, the top right one the bottomRight colour.
        for (int y = 0; y < height; ++y) {
            image.setPixelColor(0, y, topLeft);
            image.setPixelColor(width - 1, y, bottomRight);
        }
    }
    return image;
}

auto square(const QColor& colour)
{
    // The colour is captured by value because the returned function outlives this call. The square
    // covers pixels 6 to 14, which leaves 6 free on each side of a 21 pixel face.
    return [colour](QPainter& p) { p.fillRect(6, 6, 9, 9, colour); };
}

auto bars(const QColor& colour)
{
    return [colour](QPainter& p) {
        // The bars cover columns 6 to 8 and 12 to 14, with a gap of 3 and margins of 6, and rows 5
        // to 15.
        p.fillRect(6, 5, 3, 11, colour);
        p.fillRect(12, 5, 3, 11, colour);
    };
}

auto triangle(const QColor& colour)
{
    return [colour](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The tip lies at half the height of the left side: (4 + 17) / 2 = 10.5.
        p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(16, 10.5), QPointF(7, 17)}));
    };
}

// A speaker: a box and a cone, in `colour`.
void speaker(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(4, 8, 4, 5);
    // The cone starts on the right side of the box, from y 8 to 13, and widens to y 4 to 17 at x
    // 13.
    p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(13, 4), QPointF(13, 17), QPointF(8, 13)}));
}

QImage speakerPicture(int number)
{
    const QColor yellow(240, 220, 40);
    switch (number) {
    case 1131:
        return button(kSide, kSide, Ground::Slate, Edge::None, [&](QPainter& p) { speaker(p, yellow); });
    case 1132:
        return button(kSide, kSide, Ground::Slate, Edge::Raised, [&](QPainter& p) { speaker(p, yellow); });
    case 1133:
        return button(kSide, kSide, Ground::Slate, Edge::Sunken, [&](QPainter& p) { speaker(p, yellow); });
    case 1134:
        return button(kSide, kSide, Ground::Checkered, Edge::Sunken, [&](QPainter& p) {
            speaker(p, yellow);
            // Switched on only after the speaker is drawn, so just the ring and the bar are
            // smoothed. The bar's ends lie about 6.4 from the centre at 10.5, inside the ring's
            // radius of 7.5.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(220, 20, 20), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 3, 15, 15));
            p.drawLine(QPointF(6, 6), QPointF(15, 15));
        });
    case 1135:
        return button(kSide, kSide, Ground::Slate, Edge::None, [&](QPainter& p) {
            speaker(p, kLightGrey);
            p.setPen(QPen(QColor(220, 20, 20), 1));
            // The cross starts at x 15, clear of the cone, which ends at x 13.
            p.drawLine(15, 12, 19, 16);
            p.drawLine(19, 12, 15, 16);
        });
    case 1136: {
        QImage scale(49, kSide, QImage::Format_RGB32);
        scale.fill(kSlate);
        QPainter p(&scale);
        p.setPen(QPen(kLightGrey, 1));
        // Both lines start at (2, 18) and are 15 pixels apart at x 46, which gives a wedge that
        // opens to the right.
        p.drawLine(2, 18, 46, 3);
        p.drawLine(2, 18, 46, 18);
        return scale;
    }
    case 1137:
        // The bar leaves 2 pixels free on each side: the outer one takes the edge, the inner one
        // stays slate.
        return button(10, kSide, Ground::Slate, Edge::Raised, [](QPainter& p) { p.fillRect(2, 2, 6, 17, kLightGrey); });
    default:
        return {};
    }
}

}  // namespace

QImage playerPicture(int number)
{
    switch (number) {
    case 1101:
        return button(kSide, 20, Ground::Slate, Edge::None, [](QPainter& p) { p.fillRect(0, 0, kSide, 20, kLightGrey); });
    case 1102:
        return button(kSide, kSide, Ground::Slate, Edge::Raised, [](QPainter& p) { p.fillRect(0, 0, kSide, kSide, kLightGrey); });
    case 1103:
        return button(kSide, kSide, Ground::Slate, Edge::Sunken, [](QPainter& p) { p.fillRect(0, 0, kSide, kSide, kLightGrey); });
    case 1104:
        return button(kSide, kSide, Ground::Checkered, Edge::Sunken, square(Qt::black));
    case 1105:
    case 1109:
        return button(kSide, kSide, Ground::Slate, Edge::None, bars(kLightGrey));
    case 1106:
        return button(kSide, kSide, Ground::Slate, Edge::Raised, bars(kLightGrey));
    case 1107:
        return button(kSide, kSide, Ground::Slate, Edge::Sunken, bars(kLightGrey));
    case 1108:
        return button(kSide, kSide, Ground::Checkered, Edge::Sunken, bars(Qt::black));
    case 1110:
        return button(kSide, kSide, Ground::Slate, Edge::None, triangle(kLightGrey));
    case 1111:
        return button(kSide, kSide, Ground::Slate, Edge::Raised, triangle(kLightGrey));
    case 1112:
        return button(kSide, kSide, Ground::Slate, Edge::Sunken, triangle(kLightGrey));
    case 1113:
        return button(kSide, kSide, Ground::Checkered, Edge::Sunken, triangle(Qt::black));
    default:
        return speakerPicture(number);
    }
}

}  // namespace app::core
