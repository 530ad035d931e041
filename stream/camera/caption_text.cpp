/*
 * Formats the caption with one snprintf per style into a fixed buffer, appends the recording mark,
 * and fills CaptionTime from the local clock.
 */
#include "stream/camera/caption_text.h"

#include <QDateTime>

#include <cstdio>

namespace stream::camera {

std::string captionText(int style, const CaptionTime& t, bool recording)
{
    // The longest caption is style 1: 7 + 1 + 10 + 1 + 11 = 30 characters, well inside the buffer.
    char text[96];
    switch (style) {
    case 0:
        std::snprintf(text, sizeof text, "TALMYRE");
        break;
    case 1:
        // The division truncates milliseconds to hundredths, so 987 gives 98 and the field stays
        // two digits wide.
        std::snprintf(text, sizeof text, "TALMYRE %4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d.%2.2d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second, t.millisecond / 10);
        break;
    case 3:
        // Day first: 5 March starts 05/03 here and 03/05 in style 4.
        std::snprintf(text, sizeof text, "TALMYRE %2.2d/%2.2d/%4.4d %2.2d:%2.2d:%2.2d", t.day, t.month, t.year,
                      t.hour, t.minute, t.second);
        break;
    case 4:
        std::snprintf(text, sizeof text, "TALMYRE %2.2d/%2.2d/%4.4d %2.2d:%2.2d:%2.2d", t.month, t.day, t.year,
                      t.hour, t.minute, t.second);
        break;
    case 5:
        std::snprintf(text, sizeof text, "TALMYRE %2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.month, t.day, t.hour, t.minute,
                      t.second);
        break;
    case 6:
        std::snprintf(text, sizeof text, "TALMYRE %2.2d:%2.2d:%2.2d", t.hour, t.minute, t.second);
        break;
    case 7:
        std::snprintf(text, sizeof text, "TALMYRE %2.2d:%2.2d", t.hour, t.minute);
        break;
    default:
        std::snprintf(text, sizeof text, "TALMYRE %4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        break;
    }
    std::string caption = text;
    if (recording)
        caption += " <REC>";
    return caption;
}

CaptionTime localCaptionTime()
{
    // Date and time come from one reading; two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

}  // namespace stream::camera
