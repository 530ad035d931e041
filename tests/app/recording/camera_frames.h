#pragma once
// A picture as the camera sends it, for recordings that the players play:
// a JFIF segment, then the camera's comment with the file's size (plus the
// camera's 6) and its time.

#include "lumo/camera/system_time.h"
#include "tools/camsim/jpeg_encoder.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace apptest {

inline std::optional<camsim::Bytes> cameraFrame(const camsim::RgbImage& image, const lumo::SystemTime& t)
{
    camsim::JpegSettings settings;
    settings.jfifApp0 = true;
    std::optional<camsim::Bytes> jpeg;
    std::size_t size = 0;
    for (int pass = 0; pass < 2; ++pass) {
        char text[128];
        std::snprintf(text, sizeof text, "size = %10zu; reverse = 0; timestamp = %04d%02d%02d%02d%02d%02d%03d; camera = ;",
                      size, t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
        settings.comment.assign(text, text + std::strlen(text));
        jpeg = camsim::encodeJpeg(image, settings);
        if (!jpeg)
            return jpeg;
        size = jpeg->size() + 6;  // the comment's length does not change
    }
    return jpeg;
}

}  // namespace apptest
