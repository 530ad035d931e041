/*
 * Turns a frame time, a frame number and a picture's pixel size into what a player window displays
 * and where it places it. Everything is computed from the arguments alone, so no call depends on
 * an earlier one.
 */
#include "app/recording/player_layout.h"

#include <cmath>

namespace app::recording {

QString playTimeText(const QString& frameTime)
{
    const auto part = [&frameTime](int from, int length) { return frameTime.mid(from, length); };
    // The last field takes two of the three millisecond digits: 20240131094507123 gives 2024/01/31
    // - 09:45:07:12.
    return part(0, 4) + QLatin1Char('/') + part(4, 2) + QLatin1Char('/') + part(6, 2) + QLatin1String(" - ")
        + part(8, 2) + QLatin1Char(':') + part(10, 2) + QLatin1Char(':') + part(12, 2) + QLatin1Char(':')
        + part(14, 2);
}

QString frameNumberText(std::int32_t value, std::int32_t count)
{
    return QString::number(value) + QLatin1Char('/') + QString::number(count);
}

FitResult fitPlayerToPicture(const FitInput& in)
{
    FitResult out;
    out.pictureWidth = in.picturePixelWidth * in.twipsPerPixelX;
    out.pictureHeight = in.picturePixelHeight * in.twipsPerPixelY;
    if (out.pictureWidth >= in.controlWidth) {
        out.boxHeight = out.pictureHeight;
        out.boxWidth = out.pictureWidth;
        out.pictureTop = 0;
    } else {
        const double d = in.controlWidth - out.pictureWidth;
        // Half the width difference is spread equally above and below the picture: 4800 twips in a
        // 5300 control area give d = 500, 250 of extra height and a top of 125.
        out.boxHeight = d / 2 + out.pictureHeight;
        out.boxWidth = in.controlWidth + in.controlLeft;
        out.pictureTop = d / 4;
    }
    out.pictureLeft = (out.boxWidth - out.pictureWidth) / 2;
    out.windowHeight = in.boxTop + out.boxHeight + in.controlHeight
        + double(in.twipsPerPixelY) * (in.captionHeight + 2.0 * in.frameWidth) + in.marginHeight;
    out.windowWidth = out.boxWidth + double(in.twipsPerPixelX) * 2.0 * in.frameWidth + in.marginWidth;
    out.controlTop = in.boxTop + out.boxHeight;
    return out;
}

}  // namespace app::recording
