/*
 * Converts lengths between twips and pixels by way of the logical DPI. logicalDpi picks the screen
 * or falls back to 96 DPI, and scaled does the rounding for the single lengths, on which the
 * rectangle and size overloads build. The DPI is read again on each call, so a changed value takes
 * effect at once.
 */
#include "app/core/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace app::core {

namespace {

struct Dpi {
    double x = 96.0;
    double y = 96.0;
};

Dpi logicalDpi(const QScreen* screen)
{
    // The cast gives null without a QGuiApplication, so no primary screen is asked for and the 96
    // DPI default applies.
    if (!screen && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        screen = QGuiApplication::primaryScreen();
    if (!screen || screen->logicalDotsPerInchX() <= 0 || screen->logicalDotsPerInchY() <= 0)
        return {};
    return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

int scaled(int value, double factor)
{
    // Rounding makes a round trip inexact: at 96 DPI, 100 twips give 7 pixels, which give 105
    // twips.
    return static_cast<int>(std::lround(value * factor));
}

}  // namespace

TwipsPerPixel twipsPerPixel(const QScreen* screen)
{
    const Dpi dpi = logicalDpi(screen);
    return {static_cast<std::int16_t>(std::lround(kTwipsPerInch / dpi.x)),
            static_cast<std::int16_t>(std::lround(kTwipsPerInch / dpi.y))};
}

int twipsToPixelsX(int twips)
{
    return scaled(twips, logicalDpi(nullptr).x / kTwipsPerInch);
}

int twipsToPixelsY(int twips)
{
    return scaled(twips, logicalDpi(nullptr).y / kTwipsPerInch);
}

int pixelsToTwipsX(int pixels)
{
    return scaled(pixels, kTwipsPerInch / logicalDpi(nullptr).x);
}

int pixelsToTwipsY(int pixels)
{
    return scaled(pixels, kTwipsPerInch / logicalDpi(nullptr).y);
}

QRect twipsToPixels(const QRect& twips)
{
    return {twipsToPixelsX(twips.x()), twipsToPixelsY(twips.y()), twipsToPixelsX(twips.width()),
            twipsToPixelsY(twips.height())};
}

QSize twipsToPixels(const QSize& twips)
{
    return {twipsToPixelsX(twips.width()), twipsToPixelsY(twips.height())};
}

}  // namespace app::core
