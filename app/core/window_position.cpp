/*
 * Turns saved "x,y" text into a window position and back. Each axis is judged alone, so a
 * coordinate off the screen is centred while the other stays as saved.
 */
#include "app/core/window_position.h"

#include "app/core/settings_file.h"

#include <cmath>

namespace app::core {

namespace {

int centred(int screen, int extent)
{
    // A window larger than the screen gets a negative start: (1000 - 1300) / 2 is -150.
    return (screen - extent) / 2;
}

int placeAxis(double saved, int extent, int screen, OffScreen rule)
{
    const double end = saved + extent;
    // For a saved -200 and an extent of 1000, Wholly tests 800 and keeps the place, while Partly
    // tests -200 and centres it.
    const double low = rule == OffScreen::Wholly ? end : saved;
    if (end > screen || low < 0)
        return centred(screen, extent);
    return settings::roundToInt32(saved).value_or(centred(screen, extent));
}

}  // namespace

QPoint placeFromSaved(const QString& saved, QSize size, QSize screen, OffScreen rule)
{
    if (!saved.contains(QLatin1Char(',')))
        return {centred(screen.width(), size.width()), centred(screen.height(), size.height())};
    const QString x = saved.section(QLatin1Char(','), 0, 0);
    const QString y = saved.section(QLatin1Char(','), 1, 1);
    return {placeAxis(settings::leadingNumber(x), size.width(), screen.width(), rule),
            placeAxis(settings::leadingNumber(y), size.height(), screen.height(), rule)};
}

QString positionToSave(QPoint topLeft, QSize size, QSize screen)
{
    // Only values below 0 are replaced here; a place beyond the right or bottom edge is saved as
    // it is and caught by placeAxis on reading.
    const int x = topLeft.x() < 0 ? centred(screen.width(), size.width()) : topLeft.x();
    const int y = topLeft.y() < 0 ? centred(screen.height(), size.height()) : topLeft.y();
    return QStringLiteral("%1,%2").arg(x).arg(y);
}

}  // namespace app::core
