#pragma once
// What the time-stamp dialog's sample shows: the seven stamp layouts, each
// formatted by one explicit pattern from a clock that tests can replace, and
// the parts of the camera control's 60-byte font record that the sample
// takes (weight, italic flag, face name).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace app::settings {

inline constexpr int kTimeStampStyles = 7;

// The layouts as the style list shows them, in style order.
QStringList timeStampPatterns();

// The present time as `style` lays it out: "/" and ":" as separators, hours
// 00 to 23, and in style 0 the hundredths of a second after the point (as
// the stamp itself shows them). Empty for a style outside 0 to 6.
QString formatTimeStamp(int style, const QDateTime& time);

// The clock the sample reads; an empty one puts back the system clock.
using SampleClock = std::function<QDateTime()>;
void setSampleClock(SampleClock clock);
QDateTime sampleNow();

// The font record's fields the sample uses. The face name is single-byte
// text read up to its first NUL within the record's 32 face bytes.
struct SampleFont {
    std::int32_t weight = 0;
    bool italic = false;
    QString faceName;
};
inline constexpr std::size_t kFontRecordSize = 60;
// False (and `font` untouched) when the record is shorter than 60 bytes.
bool readSampleFont(const std::vector<std::uint8_t>& record, SampleFont& font);

}  // namespace app::settings
