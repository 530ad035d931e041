// The owner window's caption for every time-stamp style.

#include "stream/camera/caption_text.h"

#include <gtest/gtest.h>

namespace streamtest {
namespace {

using stream::camera::CaptionTime;
using stream::camera::captionText;

// Formats one fixed time in each listed style and compares the whole caption, plain and with the
// recording mark. Styles 8 and -1, outside 0 to 7, must give the same text as style 2.
TEST(CaptionText, EachStyleFormatsTheTime)
{
    // Month, day, hour, minute and second have one digit to show the zero padding; 876 must appear
    // as .87, cut and not rounded to .88.
    const CaptionTime t{2026, 3, 7, 9, 5, 4, 876};
    struct Case {
        int style;
        const char* expected;
    };
    const Case cases[] = {
        {0, "TALMYRE"},
        {1, "TALMYRE 2026/03/07 09:05:04.87"},
        {2, "TALMYRE 2026/03/07 09:05:04"},
        {3, "TALMYRE 07/03/2026 09:05:04"},
        {4, "TALMYRE 03/07/2026 09:05:04"},
        {5, "TALMYRE 03/07 09:05:04"},
        {6, "TALMYRE 09:05:04"},
        {7, "TALMYRE 09:05"},
        {8, "TALMYRE 2026/03/07 09:05:04"},
        {-1, "TALMYRE 2026/03/07 09:05:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(captionText(c.style, t, false), c.expected);
        EXPECT_EQ(captionText(c.style, t, true), std::string(c.expected) + " <REC>");
    }
}

}  // namespace
}  // namespace streamtest
