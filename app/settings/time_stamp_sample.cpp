/*
 * Produces the text and font of a time stamp sample. A style number picks a row of one layout
 * table, which gives both the pattern listed and the format applied to a time. The time comes from
 * a replaceable clock, the font from a byte record with fixed offsets.
 */
#include "app/settings/time_stamp_sample.h"

#include <QLocale>

#include <array>

namespace app::settings {

namespace {

// The shown layouts and the date-time format that renders each ("M" is the
// month in the date and the minute after the hours).
struct Layout {
    const char* shown;
    const char* format;
};
// The row index is the style number: timeStampPatterns() lists in this order and formatTimeStamp()
// indexes by it. Style 0 ends in a dot because the hundredths are appended afterwards.
constexpr std::array<Layout, kTimeStampStyles> kLayouts = {{
    {"YYYY/MM/DD HH:MM:SS.mm", "yyyy/MM/dd HH:mm:ss."},
    {"YYYY/MM/DD HH:MM:SS", "yyyy/MM/dd HH:mm:ss"},
    {"DD/MM/YYYY HH:MM:SS", "dd/MM/yyyy HH:mm:ss"},
    {"MM/DD/YYYY HH:MM:SS", "MM/dd/yyyy HH:mm:ss"},
    {"MM/DD HH:MM:SS", "MM/dd HH:mm:ss"},
    {"HH:MM:SS", "HH:mm:ss"},
    {"HH:MM", "HH:mm"},
}};

SampleClock& clock()
{
    static SampleClock c;
    return c;
}

// Offsets in the font record.
constexpr std::size_t kWeightOffset = 16;
constexpr std::size_t kItalicOffset = 20;
constexpr std::size_t kFaceOffset = 28;
constexpr std::size_t kFaceBytes = 32;

}  // namespace

QStringList timeStampPatterns()
{
    QStringList patterns;
    for (const Layout& layout : kLayouts)
        patterns << QLatin1String(layout.shown);
    return patterns;
}

QString formatTimeStamp(int style, const QDateTime& time)
{
    if (style < 0 || style >= kTimeStampStyles)
        return {};
    QString text = QLocale::c().toString(time, QLatin1String(kLayouts[static_cast<std::size_t>(style)].format));
    // The division cuts off, so 47 ms gives "04" and 999 ms gives "99", never a carry into the
    // seconds.
    if (style == 0)
        text += QStringLiteral("%1").arg(time.time().msec() / 10, 2, 10, QLatin1Char('0'));
    return text;
}

void setSampleClock(SampleClock c)
{
    clock() = std::move(c);
}

QDateTime sampleNow()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

bool readSampleFont(const std::vector<std::uint8_t>& record, SampleFont& font)
{
    if (record.size() < kFontRecordSize)
        return false;
    // Low byte first: bytes 90 01 00 00 (hex) give 0x190 = 400. The top byte is made unsigned
    // before its shift, since it can reach the sign bit of an int.
    font.weight = static_cast<std::int32_t>(record[kWeightOffset] | record[kWeightOffset + 1] << 8 |
                                            record[kWeightOffset + 2] << 16 |
                                            static_cast<std::uint32_t>(record[kWeightOffset + 3]) << 24);
    font.italic = record[kItalicOffset] != 0;
    QByteArray face;
    // A face that fills all 32 bytes needs no closing zero.
    for (std::size_t i = kFaceOffset; i < kFaceOffset + kFaceBytes && record[i] != 0; ++i)
        face.append(static_cast<char>(record[i]));
    font.faceName = QString::fromLatin1(face);
    return true;
}

}  // namespace app::settings
