#include "app/core/window_position.h"

#include "app/core/settings_file.h"

#include <cmath>

namespace app::core {

namespace {

int centred(int screen, int extent)
{
    return (screen - extent) / 2;
}

int placeAxis(double saved, int extent, int screen)
{
    const double end = saved + extent;
    if (end > screen || end < 0)
        return centred(screen, extent);
    return settings::roundToInt32(saved).value_or(centred(screen, extent));
}

}  // namespace

QPoint placeFromSaved(const QString& saved, QSize size, QSize screen)
{
    if (saved.isEmpty())
        return {centred(screen.width(), size.width()), centred(screen.height(), size.height())};
    const QString x = saved.section(QLatin1Char(','), 0, 0);
    const QString y = saved.section(QLatin1Char(','), 1, 1);
    return {placeAxis(settings::leadingNumber(x), size.width(), screen.width()),
            placeAxis(settings::leadingNumber(y), size.height(), screen.height())};
}

QString positionToSave(QPoint topLeft, QSize size, QSize screen)
{
    const int x = topLeft.x() < 0 ? centred(screen.width(), size.width()) : topLeft.x();
    const int y = topLeft.y() < 0 ? centred(screen.height(), size.height()) : topLeft.y();
    return QStringLiteral("%1,%2").arg(x).arg(y);
}

}  // namespace app::core
