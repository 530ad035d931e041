#pragma once
// The players' arithmetic, free of widgets: the texts of the time and frame
// labels, and the fitting of the window to a picture, all in twips.

#include <QString>

#include <cstdint>

namespace app::recording {

// "YYYY/MM/DD - hh:mm:ss:cc" from a frame time "YYYYMMDDhhmmssmmm";
// characters past the end of `frameTime` are empty, so a short or empty
// time leaves the separators alone.
QString playTimeText(const QString& frameTime);
// "value/count" in plain decimal.
QString frameNumberText(std::int32_t value, std::int32_t count);

// What the fitting reads.
struct FitInput {
    int picturePixelWidth = 0;   // the picture's size in pixels
    int picturePixelHeight = 0;
    int twipsPerPixelX = 15;
    int twipsPerPixelY = 15;
    int captionHeight = 0;       // pixels
    int frameWidth = 0;          // pixels
    int boxTop = 0;              // fraPictBox's top
    int controlLeft = 0;         // fraControl's left, width and height
    int controlWidth = 0;
    int controlHeight = 0;
    int marginHeight = 0;        // 400 and 150, or 0 and 0, as the caller says
    int marginWidth = 0;
};

// Where everything goes, in twips (the window's size includes its caption
// and frame).
struct FitResult {
    int pictureWidth = 0;
    int pictureHeight = 0;
    int pictureLeft = 0;
    double pictureTop = 0;
    int boxWidth = 0;
    double boxHeight = 0;
    double controlTop = 0;
    double windowWidth = 0;
    double windowHeight = 0;
};

// A picture as wide as the control area or wider fills the picture area; a
// narrower one sits centred, a quarter of the width difference from the
// top, in an area as wide as the control area.
FitResult fitPlayerToPicture(const FitInput& in);

}  // namespace app::recording
