#pragma once
// Recorded files built byte by byte for the playback tests.

#include "lumo/picture/jfif.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "platform/jpeg/jpeg.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace recordingtest {

inline lumo::SystemTime frameTime(int i)
{
    lumo::SystemTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 17;
    t.hour = 10;
    t.minute = static_cast<std::uint16_t>(i / 600 % 60);
    t.second = static_cast<std::uint16_t>(i / 10 % 60);
    t.milliseconds = static_cast<std::uint16_t>(i % 10 * 100 + 7);
    return t;
}

inline std::string comment(std::size_t size, const lumo::SystemTime& t, const std::string& extra = {})
{
    char text[160];
    std::snprintf(text, sizeof text, "size = %10zu; reverse = 0; timestamp = %04u%02u%02u%02u%02u%02u%03u; camera = cam%s;",
                  size, t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds, extra.c_str());
    return text;
}

// A decodable JPEG frame whose comment carries its length plus sizeExtra
// (0 as this control writes it; 6 as cameras of types 11 and 20 write their
// own comments, and as older recordings hold every frame) and time t.
inline std::vector<std::uint8_t> encodedFrame(int i, const lumo::SystemTime& t, std::size_t sizeExtra = 0)
{
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(QColor::fromHsv(i * 37 % 360, 200, 200));
    const std::size_t length = platform::jpeg::encode(image, 80, comment(0, t)).size();
    return platform::jpeg::encode(image, 80, comment(length + sizeExtra, t));
}

// A small frame: built header, `dataLength` bytes of scan data, FF D9.
inline std::vector<std::uint8_t> builtFrame(const lumo::SystemTime& t, std::uint32_t dataLength)
{
    std::vector<std::uint8_t> frame(2048 + dataLength);
    const std::size_t header = lumo::BuildJfifHeader(frame, 64, 48, 1, 50, 0, dataLength, t);
    frame.resize(header);
    for (std::uint32_t k = 0; k < dataLength; ++k)
        frame.push_back(static_cast<std::uint8_t>(0x11 + k % 0x60));
    frame.push_back(0xFF);
    frame.push_back(0xD9);
    return frame;
}

// Header of a finished recording of `count` frames from `first` to `last`.
inline std::vector<std::uint8_t> finishedHeader(std::uint32_t count, const lumo::SystemTime& first,
                                                const lumo::SystemTime& last)
{
    lumo::recfile::Header h;
    h.firstFrame = first;
    h.lastFrame = last;
    h.names = {""};
    h.frameCount = count;
    const auto bytes = lumo::recfile::headerBytes(h);
    return {bytes.begin(), bytes.end()};
}

inline std::vector<std::uint8_t> unfinishedHeader()
{
    const auto bytes = lumo::recfile::newHeaderBytes();
    return {bytes.begin(), bytes.end()};
}

}  // namespace recordingtest
