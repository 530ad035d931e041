/*
 * Reads and writes single texts of the settings file and converts them to numbers and flags.
 * readValue and writeValue go to the profile functions on each call and keep no state here.
 * Parsing comes in two kinds: leadingNumber takes what it can from the front and falls back to 0,
 * leaving a rounding step to fit 16 or 32 bits, while integerText16 and booleanText accept the
 * whole text or return nullopt.
 */
#include "app/core/settings_file.h"

#include "platform/profile/profile_file.h"

#include <cmath>
#include <limits>

namespace app::core::settings {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

}  // namespace

QString readValue(const std::filesystem::path& ini, const char* section, const char* key, const QString& def,
                  int buffer)
{
    // One less than the buffer, so 256 gives 255. The buffer must be at least 1, since 0 would
    // wrap to a huge unsigned length.
    const auto maxLength = static_cast<std::size_t>(buffer - 1);
    return QString::fromStdString(platform::profile::readString(ini, section, key, def.toStdString(), maxLength));
}

bool writeValue(const std::filesystem::path& ini, const char* section, const char* key, const QString& value)
{
    return platform::profile::writeString(ini, section, key, value.toStdString());
}

double leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && isAsciiDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        qsizetype fraction = 0;
        for (qsizetype j = i + 1; j < text.size() && isAsciiDigit(text[j]); ++j)
            ++fraction;
        // A point counts only next to a digit: ".5" gives 0.5, a lone "." gives 0. An exponent is
        // not scanned, so "1e5" gives 1.
        if (fraction > 0 || digits > 0) {
            i += 1 + fraction;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0.0;
    bool ok = false;
    // QString::toDouble reads the C locale's form whatever the user's locale.
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

namespace {

template <typename Int>
std::optional<Int> roundTo(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);  // the default mode: halves to even
    // Tested after rounding and before the cast, since casting an out-of-range double is
    // undefined. For 16 bits, 32767.4 rounds to 32767 and fits; 32767.5 goes to the even 32768 and
    // yields nullopt.
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min())
        || rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(rounded);
}

}  // namespace

std::optional<std::int16_t> roundToInt16(double value)
{
    return roundTo<std::int16_t>(value);
}

std::optional<std::int32_t> roundToInt32(double value)
{
    return roundTo<std::int32_t>(value);
}

std::optional<std::int16_t> integerText16(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('+') || trimmed[i] == QLatin1Char('-')))
        ++i;
    if (i == trimmed.size())
        return std::nullopt;
    for (qsizetype j = i; j < trimmed.size(); ++j)
        if (!isAsciiDigit(trimmed[j]))
            return std::nullopt;
    bool ok = false;
    const long long value = trimmed.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

std::optional<bool> booleanText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // The 16-bit limit applies here too: "2" is true, "70000" is nullopt.
    if (const auto number = integerText16(trimmed))
        return *number != 0;
    return std::nullopt;
}

QString numberText(double value)
{
    // Negative zero also compares equal to 0.0, so it becomes "0" and not "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

}  // namespace app::core::settings
