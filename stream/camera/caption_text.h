#pragma once
// The time-stamp caption the streaming control writes into its owner
// window for every GOV: "TALMYRE" followed by the local time in one of eight
// styles (0..7; any other style reads as 2), then " <REC>" while a
// recording is open.

#include <string>

namespace stream::camera {

struct CaptionTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

std::string captionText(int style, const CaptionTime& time, bool recording);

// The local time now.
CaptionTime localCaptionTime();

}  // namespace stream::camera
