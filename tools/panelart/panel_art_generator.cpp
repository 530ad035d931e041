// Draws the viewer panel's bitmaps: the panel background, the view-state
// strip, the elapsed-time digits, the reception lamp and the four looks of
// every panel button, each written as "<resource number>.png", plus the
// resource list panel_artwork.qrc that the streaming control compiles in.
//
// Usage: kd_panelart OUTPUT_FOLDER
//
// Everything is drawn with plain shapes (no fonts), and each file is written
// as a palette PNG when it has at most 256 colours, so the set stays small
// and a second run writes the same bytes.

#include "stream/control/panel_artwork.h"
#include "stream/control/panel_layout.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string_view>

namespace {

using namespace stream::control;

// The panel's colours.
const QColor kPanelFace(0x3b, 0x3f, 0x45);
const QColor kPanelLight(0x5a, 0x5f, 0x66);
const QColor kPanelShadow(0x1f, 0x22, 0x25);
const QColor kWell(0x0e, 0x10, 0x12);
const QColor kLabel(0x85, 0x8b, 0x93);

// The buttons' colours.
const QColor kButtonOutline(0x1c, 0x1e, 0x21);
const QColor kButtonFace(0x4a, 0x4f, 0x56);
const QColor kButtonFacePressed(0x40, 0x44, 0x4a);
const QColor kButtonFaceDisabled(0x42, 0x46, 0x4b);
const QColor kButtonFaceOn(0x33, 0x37, 0x3c);
const QColor kButtonHighlight(0x6c, 0x72, 0x7a);
const QColor kButtonShadow(0x2a, 0x2d, 0x31);
const QColor kPictogram(0xd9, 0xdd, 0xe2);
const QColor kPictogramDisabled(0x63, 0x68, 0x6e);
const QColor kLedOff(0x2b, 0x2f, 0x33);

// Accents: what a button shows while on, the strip's rows, the lamp.
const QColor kGreen(0x54, 0xd6, 0x7a);
const QColor kRed(0xe8, 0x51, 0x4f);
const QColor kAmber(0xf3, 0xb3, 0x3d);
const QColor kBlue(0x53, 0xae, 0xf5);
const QColor kDimSegment(0x2a, 0x2e, 0x33);

// The time digits.
const QColor kDigitLit(0x6f, 0xe3, 0xa0);
const QColor kDigitUnlit(0x16, 0x24, 0x1b);

QImage blank(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A one-pixel frame around `inner`: dark above and left, light below and
// right, so `inner` looks set into the surface.
void sunkenFrame(QPainter& g, const QRect& inner, const QColor& dark, const QColor& light)
{
    const QRect f = inner.adjusted(-1, -1, 1, 1);
    g.fillRect(QRect(f.left(), f.top(), f.width(), 1), dark);
    g.fillRect(QRect(f.left(), f.top(), 1, f.height()), dark);
    g.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), light);
    g.fillRect(QRect(f.right(), f.top() + 1, 1, f.height() - 1), light);
}

// ---- pictograms, drawn around a centre point --------------------------------

enum class Pictogram { View, Capture, Trigger, Cast, Pause, Mute, MuteCrossed, Settings };

QPen roundPen(const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Waves to both sides (or the right side only) of a point, radius by radius.
void waves(QPainter& g, QPointF at, std::initializer_list<qreal> radii, bool bothSides, const QColor& colour)
{
    g.setPen(roundPen(colour, 1.5));
    g.setBrush(Qt::NoBrush);
    for (const qreal r : radii) {
        const QRectF circle(at.x() - r, at.y() - r, 2 * r, 2 * r);
        g.drawArc(circle, -45 * 16, 90 * 16);
        if (bothSides)
            g.drawArc(circle, 135 * 16, 90 * 16);
    }
}

void drawPictogram(QPainter& g, Pictogram kind, QPointF c, const QColor& colour, const QColor& accent)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    const qreal x = c.x();
    const qreal y = c.y();
    switch (kind) {
    case Pictogram::View: {
        QPainterPath eye;
        eye.moveTo(x - 10, y);
        eye.quadTo(x, y - 9, x + 10, y);
        eye.quadTo(x, y + 9, x - 10, y);
        g.setPen(roundPen(colour, 1.6));
        g.setBrush(Qt::NoBrush);
        g.drawPath(eye);
        g.setPen(Qt::NoPen);
        g.setBrush(colour);
        g.drawEllipse(c, 2.8, 2.8);
        break;
    }
    case Pictogram::Capture:
        g.drawEllipse(c, 5.5, 5.5);
        break;
    case Pictogram::Trigger:
        g.drawPolygon(QPolygonF({QPointF(x + 2.5, y - 8), QPointF(x - 4.5, y + 1), QPointF(x - 0.5, y + 1),
                                 QPointF(x - 2.5, y + 8), QPointF(x + 4.5, y - 1), QPointF(x + 0.5, y - 1)}));
        break;
    case Pictogram::Cast:
        g.setPen(roundPen(colour, 1.5));
        g.drawLine(QPointF(x, y + 1), QPointF(x, y + 8));
        g.setPen(Qt::NoPen);
        g.drawEllipse(QPointF(x, y), 1.9, 1.9);
        waves(g, QPointF(x, y), {4.5, 8.0}, true, colour);
        break;
    case Pictogram::Pause:
        g.setRenderHint(QPainter::Antialiasing, false);
        g.fillRect(QRectF(x - 5, y - 6, 4, 13), colour);
        g.fillRect(QRectF(x + 2, y - 6, 4, 13), colour);
        break;
    case Pictogram::Mute:
    case Pictogram::MuteCrossed: {
        const QPointF s(x - 3, y);
        g.drawRect(QRectF(s.x() - 5, s.y() - 3, 4, 6));
        g.drawPolygon(QPolygonF({QPointF(s.x() - 1.5, s.y() - 3), QPointF(s.x() + 3, s.y() - 7.5),
                                 QPointF(s.x() + 3, s.y() + 7.5), QPointF(s.x() - 1.5, s.y() + 3)}));
        if (kind == Pictogram::Mute) {
            waves(g, QPointF(s.x() + 3, s.y()), {3.5, 6.5}, false, colour);
        } else {
            g.setPen(roundPen(accent, 1.8));
            g.drawLine(QPointF(x + 3, y - 4), QPointF(x + 10, y + 4));
            g.drawLine(QPointF(x + 3, y + 4), QPointF(x + 10, y - 4));
        }
        break;
    }
    case Pictogram::Settings:
        g.setPen(roundPen(colour, 1.3));
        for (const qreal row : {-5.0, 0.0, 5.0})
            g.drawLine(QPointF(x - 8, y + row), QPointF(x + 8, y + row));
        g.setPen(Qt::NoPen);
        g.setRenderHint(QPainter::Antialiasing, false);
        g.fillRect(QRectF(x - 4, y - 7, 3, 5), colour);
        g.fillRect(QRectF(x + 3, y - 2, 3, 5), colour);
        g.fillRect(QRectF(x - 1, y + 3, 3, 5), colour);
        break;
    }
    g.restore();
}

// ---- buttons -------------------------------------------------------------------

enum class Look { Normal, Pressed, Disabled, On };

QImage drawButton(QSize size, Pictogram kind, Look look, const QColor& accent)
{
    const QColor face = look == Look::Pressed    ? kButtonFacePressed
                        : look == Look::Disabled ? kButtonFaceDisabled
                        : look == Look::On       ? kButtonFaceOn
                                                 : kButtonFace;
    QImage image = blank(size, kButtonOutline);
    QPainter g(&image);
    const QRect body = image.rect().adjusted(1, 1, -1, -1);
    g.fillRect(body, face);

    // Raised when up, set in while pressed or on, flat when disabled.
    const QRect top(body.left(), body.top(), body.width(), 1);
    const QRect left(body.left(), body.top(), 1, body.height());
    const QRect bottom(body.left(), body.bottom(), body.width(), 1);
    const QRect right(body.right(), body.top(), 1, body.height());
    switch (look) {
    case Look::Normal:
        g.fillRect(top, kButtonHighlight);
        g.fillRect(left, kButtonHighlight);
        g.fillRect(bottom, kButtonShadow);
        g.fillRect(right, kButtonShadow);
        break;
    case Look::Pressed:
    case Look::On:
        g.fillRect(top, kButtonShadow);
        g.fillRect(left, kButtonShadow);
        g.fillRect(top.translated(0, 1).adjusted(1, 0, 0, 0), kButtonShadow.darker(115));
        break;
    case Look::Disabled:
        break;
    }

    // The pictogram above a small indicator bar that lights while on.
    const bool sunk = look == Look::Pressed || look == Look::On;
    const QPointF centre(size.width() / 2 + (sunk ? 1 : 0), 11 + (sunk ? 1 : 0));
    const QColor ink = look == Look::Disabled ? kPictogramDisabled : look == Look::On ? accent : kPictogram;
    Pictogram shown = kind;
    if (kind == Pictogram::Mute && look == Look::On)
        shown = Pictogram::MuteCrossed;
    drawPictogram(g, shown, centre, shown == Pictogram::MuteCrossed ? kPictogram : ink, accent);

    const int ledWidth = size.width() / 2 - 4;
    const QRect led((size.width() - ledWidth) / 2 + (sunk ? 1 : 0), size.height() - 6, ledWidth, 2);
    g.fillRect(led, look == Look::On ? accent : look == Look::Disabled ? face.darker(110) : kLedOff);
    return image;
}

// ---- the panel background --------------------------------------------------------

QImage drawPanelBackground()
{
    QImage image = blank(panel::kPanelSize, kPanelFace);
    QPainter g(&image);
    const QRect all = image.rect();
    // A raised edge around the whole panel.
    g.fillRect(QRect(0, 0, all.width(), 1), kPanelLight);
    g.fillRect(QRect(0, 0, 1, all.height()), kPanelLight);
    g.fillRect(QRect(0, all.bottom(), all.width(), 1), kPanelShadow);
    g.fillRect(QRect(all.right(), 0, 1, all.height()), kPanelShadow);

    // The recessed video area: black, inside a two-pixel sunken frame.
    g.fillRect(panel::kVideoArea, Qt::black);
    sunkenFrame(g, panel::kVideoArea, kPanelShadow, kPanelLight);
    sunkenFrame(g, panel::kVideoArea.adjusted(-1, -1, 1, 1), kPanelShadow.lighter(130), kPanelFace.lighter(115));

    // The wells of the strip, the lamp and the time.
    for (const QRect& well : {panel::kViewStateStrip, panel::kLamp, panel::kTimeCells}) {
        g.fillRect(well, kWell);
        sunkenFrame(g, well, kPanelShadow, kPanelLight);
    }

    // Pictograms naming the wells: signal bars left of the lamp, a clock
    // right of the time.
    for (int bar = 0; bar < 3; ++bar) {
        const int height = 3 + 2 * bar;
        g.fillRect(QRect(129 + 3 * bar, 339 - height, 2, height), kLabel);
    }
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(roundPen(kLabel, 1.2));
    g.setBrush(Qt::NoBrush);
    const QPointF clock(236.5, 332.5);
    g.drawEllipse(clock, 4.5, 4.5);
    g.drawLine(clock, clock + QPointF(0, -3));
    g.drawLine(clock, clock + QPointF(2, 0));
    g.setRenderHint(QPainter::Antialiasing, false);

    // A groove between the display row and the button row.
    g.fillRect(QRect(24, 352, 352, 1), kPanelShadow);
    g.fillRect(QRect(24, 353, 352, 1), kPanelLight);

    // Seats under the buttons.
    for (const panel::ButtonPlace& place : panel::kButtonPlaces)
        sunkenFrame(g, place.rect, kPanelShadow, kPanelLight);

    // Group marks above the button row: a record dot over the two capture
    // buttons and waves over the three cast buttons, so that the two
    // trigger buttons (which share their look) are told apart.
    const auto groupMark = [&](int left, int right, Pictogram kind) {
        const int y = 366;
        const int centre = (left + right) / 2;
        g.fillRect(QRect(left, y, centre - 12 - left, 1), kLabel);
        g.fillRect(QRect(centre + 13, y, right - centre - 12, 1), kLabel);
        g.fillRect(QRect(left, y, 1, 6), kLabel);
        g.fillRect(QRect(right, y, 1, 6), kLabel);
        drawPictogram(g, kind, QPointF(centre + 0.5, y), kLabel, kLabel);
    };
    const auto placeOf = [](int id) {
        for (const panel::ButtonPlace& place : panel::kButtonPlaces)
            if (place.id == id)
                return place.rect;
        return QRect();
    };
    groupMark(placeOf(kButtonCapture).left(), placeOf(kButtonTriggerCapture).right(), Pictogram::Capture);
    groupMark(placeOf(kButtonCast).left(), placeOf(kButtonTriggerCast).right(), Pictogram::Cast);
    return image;
}

// ---- the view-state strip ----------------------------------------------------------

// A 7 by 7 pixel pattern ('#' set).
void drawPattern(QPainter& g, QPoint at, std::initializer_list<std::string_view> rows, const QColor& colour)
{
    int y = 0;
    for (const std::string_view row : rows) {
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[static_cast<std::size_t>(x)] == '#')
                g.fillRect(QRect(at.x() + x, at.y() + y, 1, 1), colour);
        ++y;
    }
}

QImage drawViewStateStrip()
{
    const QSize rowSize = panel::kViewStateStrip.size();
    QImage image = blank(QSize(rowSize.width(), rowSize.height() * artwork::kViewStateRows), kWell);
    QPainter g(&image);
    // Each row: a pictogram, then a bar of eleven segments.
    const auto segments = [&](int row, const QColor& on, bool dashed) {
        for (int k = 0; k < 11; ++k) {
            const bool lit = !dashed || k % 2 == 0;
            g.fillRect(QRect(11 + 5 * k, row * artwork::kViewStateRowHeight + 3, 4, 3), lit ? on : kDimSegment);
        }
    };
    // 0 off: a grey stop square and dark segments.
    drawPattern(g, QPoint(1, 1), {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
                kPictogramDisabled);
    segments(0, kDimSegment, false);
    // 1 viewing: a green play sign.
    drawPattern(g, QPoint(1, 10), {"#......", "###....", "#####..", "#######", "#####..", "###....", "#......"},
                kGreen);
    segments(1, kGreen, false);
    // 2 capturing: a red dot.
    drawPattern(g, QPoint(1, 19), {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."},
                kRed);
    segments(2, kRed, false);
    // 3 waiting for a trigger: an amber bolt and a broken bar.
    drawPattern(g, QPoint(1, 28), {"....##.", "...##..", "..##...", ".######", "...##..", "..##...", ".##...."},
                kAmber);
    segments(3, kAmber, true);
    return image;
}

// ---- the time digits -----------------------------------------------------------------

QImage drawTimeDigits()
{
    QImage image = blank(QSize(artwork::kGlyphWidth * artwork::kGlyphCount, artwork::kGlyphHeight), kWell);
    QPainter g(&image);
    // Seven segments in columns 1 to 5 of each glyph: a top, b upper right,
    // c lower right, d bottom, e lower left, f upper left, g middle.
    const QRect segment[7] = {QRect(2, 0, 3, 1), QRect(5, 1, 1, 3), QRect(5, 5, 1, 3), QRect(2, 8, 3, 1),
                              QRect(1, 5, 1, 3), QRect(1, 1, 1, 3), QRect(2, 4, 3, 1)};
    const char* const lit[10] = {"abcdef", "bc", "abged", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    for (int digit = 0; digit < 10; ++digit) {
        const QPoint origin(digit * artwork::kGlyphWidth, 0);
        for (int s = 0; s < 7; ++s) {
            const bool on = std::string_view(lit[digit]).find(static_cast<char>('a' + s)) != std::string_view::npos;
            g.fillRect(segment[s].translated(origin), on ? kDigitLit : kDigitUnlit);
        }
    }
    const int colonX = artwork::kColonGlyph * artwork::kGlyphWidth + 3;
    g.fillRect(QRect(colonX, 2, 1, 2), kDigitLit);
    g.fillRect(QRect(colonX, 5, 1, 2), kDigitLit);
    return image;
}

// ---- the reception lamp --------------------------------------------------------------

QImage drawReceptionLamp()
{
    const QSize rowSize = panel::kLamp.size();
    QImage image = blank(QSize(rowSize.width(), rowSize.height() * artwork::kLampRows), kWell);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing, true);
    const QColor levels[artwork::kLampRows] = {kRed, kAmber, kGreen};
    for (int row = 0; row < artwork::kLampRows; ++row) {
        const QPointF centre(rowSize.width() / 2.0, row * artwork::kLampRowHeight + rowSize.height() / 2.0);
        g.setPen(QPen(levels[row].darker(170), 1.2));
        g.setBrush(levels[row]);
        g.drawEllipse(centre, 5.4, 5.4);
        g.setPen(Qt::NoPen);
        g.setBrush(levels[row].lighter(150));
        g.drawEllipse(centre + QPointF(-1.8, -1.8), 1.5, 1.5);
    }
    return image;
}

// ---- writing -------------------------------------------------------------------------

// A palette image when the picture has few enough colours (exactly the same
// pixels, a fraction of the bytes), else the picture itself.
QImage compact(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> index;
    QList<QRgb> table;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (!index.contains(line[x])) {
                if (table.size() == 256)
                    return rgb;
                index.insert(line[x], static_cast<int>(table.size()));
                table.append(line[x]);
            }
        }
    }
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = static_cast<uchar>(index.value(line[x]));
    }
    return indexed;
}

bool writeBitmap(const QDir& folder, int resource, const QImage& picture)
{
    const QString file = folder.filePath(QStringLiteral("%1.png").arg(resource));
    if (!compact(picture).save(file, "PNG", 9)) {
        std::fprintf(stderr, "kd_panelart: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

bool writeResourceList(const QDir& folder, const std::map<int, QImage>& bitmaps)
{
    QFile file(folder.filePath(QStringLiteral("panel_artwork.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "kd_panelart: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    QTextStream out(&file);
    out << "<!-- The viewer panel's bitmaps by resource number; drawn by tools/panelart. -->\n";
    out << "<RCC>\n  <qresource prefix=\"/quimbrel\">\n";
    for (const auto& entry : bitmaps)
        out << "    <file>" << entry.first << ".png</file>\n";
    out << "  </qresource>\n</RCC>\n";
    return out.status() == QTextStream::Ok;
}

struct ButtonLook {
    int buttonId;
    Pictogram pictogram;
    QColor accent;
};

ButtonBitmaps bitmapsOf(int buttonId)
{
    for (const ButtonArtwork& button : kButtonArtwork)
        if (button.buttonId == buttonId)
            return button.bitmaps;
    return {artwork::kNoBitmap, artwork::kNoBitmap, artwork::kNoBitmap, artwork::kNoBitmap};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kd_panelart OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "kd_panelart: cannot create %s\n", argv[1]);
        return 1;
    }

    std::map<int, QImage> bitmaps;
    bitmaps[artwork::kPanelBackground] = drawPanelBackground();
    bitmaps[artwork::kViewStateStrip] = drawViewStateStrip();
    bitmaps[artwork::kTimeDigits] = drawTimeDigits();
    bitmaps[artwork::kReceptionLamp] = drawReceptionLamp();

    const ButtonLook looks[] = {
        {kButtonView, Pictogram::View, kGreen},       {kButtonCapture, Pictogram::Capture, kRed},
        {kButtonTriggerCapture, Pictogram::Trigger, kAmber}, {kButtonCast, Pictogram::Cast, kBlue},
        {kButtonPauseCast, Pictogram::Pause, kAmber}, {kButtonTriggerCast, Pictogram::Trigger, kAmber},
        {kButtonMute, Pictogram::Mute, kRed},         {kButtonSettings, Pictogram::Settings, kPictogram},
    };
    for (const ButtonLook& look : looks) {
        const ButtonBitmaps numbers = bitmapsOf(look.buttonId);
        const QSize size = look.buttonId >= kButtonMute ? artwork::kNarrowButtonSize : artwork::kWideButtonSize;
        bitmaps[numbers.normal] = drawButton(size, look.pictogram, Look::Normal, look.accent);
        bitmaps[numbers.pressed] = drawButton(size, look.pictogram, Look::Pressed, look.accent);
        bitmaps[numbers.disabled] = drawButton(size, look.pictogram, Look::Disabled, look.accent);
        if (numbers.on != artwork::kNoBitmap)
            bitmaps[numbers.on] = drawButton(size, look.pictogram, Look::On, look.accent);
    }

    for (const auto& [resource, picture] : bitmaps)
        if (!writeBitmap(folder, resource, picture))
            return 1;
    if (!writeResourceList(folder, bitmaps))
        return 1;
    std::printf("kd_panelart: %zu bitmaps in %s\n", bitmaps.size(), argv[1]);
    return 0;
}
