#pragma once
// Twips, the forms' unit of length: 1440 twips per inch, converted through
// the screen's logical DPI (15 twips per pixel at 96 DPI). Stored window
// positions stay in twips.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

class QScreen;

namespace app::core {

inline constexpr int kTwipsPerInch = 1440;

struct TwipsPerPixel {
    std::int16_t x = 15;
    std::int16_t y = 15;
};

// Twips per pixel of `screen` (the primary screen when null), rounded to
// whole numbers as the program keeps them; 15 each without a screen.
TwipsPerPixel twipsPerPixel(const QScreen* screen = nullptr);

// Lengths between twips and pixels of the primary screen (rounded).
int twipsToPixelsX(int twips);
int twipsToPixelsY(int twips);
int pixelsToTwipsX(int pixels);
int pixelsToTwipsY(int pixels);
QRect twipsToPixels(const QRect& twips);
QSize twipsToPixels(const QSize& twips);

}  // namespace app::core
