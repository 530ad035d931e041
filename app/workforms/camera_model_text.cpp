/*
 * Turns a camera's type and firmware number into display text by case lookup and integer
 * arithmetic, without touching session or window state.
 */
#include "app/workforms/camera_model_text.h"

#include <cstdlib>

namespace app::workforms {

std::optional<int> modelTextKey(std::int16_t type)
{
    switch (type) {
    case 1:
        return 6;
    case 0:
    case 2:
        return 7;
    case 3:
        return 8;
    case 13:
        return 10;
    case 20:
        return 11;
    case 11:
        return 12;
    default:
        return std::nullopt;
    }
}

QString firmwareVersionText(std::int16_t type, std::int16_t version)
{
    if (version == 0)
        return QLatin1String(kUnavailableText);
    const int tenths = std::abs(static_cast<int>(version));
    // The sign is taken apart first because -5 / 10 is 0 and would lose it: -5 becomes "Ver.-0.5",
    // 25 becomes "Ver.2.5".
    const QString sign = version < 0 ? QStringLiteral("-") : QString();
    const QString whole = sign + QString::number(tenths / 10);
    if (tenths % 10 == 0)
        return QStringLiteral("Ver.") + whole + QStringLiteral(".0");
    if (version == 15 && type < 13)
        return QStringLiteral("Ver.1.31");
    return QStringLiteral("Ver.") + whole + QLatin1Char('.') + QString::number(tenths % 10);
}

}  // namespace app::workforms
