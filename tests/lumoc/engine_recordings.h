#pragma once
// Recordings made by the project's own recording engine, for the tests of
// the recorded-file readers: a closed recording with given first and last
// frame times and frame count, and helpers that cut or alter one.

#include "lumo/camera/system_time.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "lumo/recordplay/recording_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace recordings {

namespace fs = std::filesystem;

inline lumo::SystemTime at(int year, int month, int day, int hour, int minute, int second)
{
    lumo::SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    return t;
}

// Records `frames` frames (at least 1) into `file` through the recording
// engine, the first stamped `first` and the last `last`, and closes it.
// The engine reads its settings from `settings` (need not exist) and is
// told the disk has room, so that the recording never stops early.
inline void record(const fs::path& file, const lumo::SystemTime& first, const lumo::SystemTime& last, int frames,
                   const fs::path& settings)
{
    lumo::recordplay::RecordingEngine engine(settings);
    engine.setFreeSpaceProvider([](const fs::path&) { return 1e12; });
    auto* handle = engine.OpenRecordFile(file);
    ASSERT_NE(handle, nullptr) << file;
    ASSERT_EQ(engine.recordingPath(handle), file) << "the name was taken";
    for (int i = 0; i < frames; ++i) {
        std::vector<std::uint8_t> frame(200, static_cast<std::uint8_t>(0x40 + i % 32));
        frame[0] = 0xFF;
        frame[1] = 0xD8;
        const lumo::SystemTime stamp = i + 1 == frames ? last : first;
        ASSERT_EQ(engine.WriteRecordFrame(handle, frame, std::string_view(), stamp, 11), frame.size());
    }
    engine.CloseRecordFile(handle, 11);
}

// Overwrites bytes of a file at `offset`.
inline void patch(const fs::path& file, std::size_t offset, const std::vector<std::uint8_t>& bytes)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> u32le(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace recordings
