#pragma once
// The camera control's settings file (LUMO.INI in the program folder, found
// ignoring case): what the command channel reads each time it opens.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace lumo {

constexpr const char* kCameraSettingsFileName = "LUMO.INI";

struct JpegScale {
    std::uint8_t code = 0x10;
    double factor = 25.0;
};

struct CameraSettings {
    std::uint32_t resendWindowMs = 0;                 // [udp] retry
    std::array<std::uint8_t, 128> quantTables{};      // [jpeg] qtaby1..8 then qtabc1..8
    std::string logFile, jpegFile;                    // [Log], kept with no effect
    int logCreate = 0;
    int speedCheck = 0;                               // [check] speed
};

// The file the channel reads: LUMO.INI in the program folder, whatever the
// spelling of the existing file.
std::filesystem::path cameraSettingsPath();

// Reads [udp], [jpeg] tables and [Log]. The scale pair changes only for a
// scalef of 1, 2, 4 or 8.
CameraSettings readOpeningSettings(const std::filesystem::path& file, JpegScale& scale);
int readSpeedCheck(const std::filesystem::path& file);

// One table row: eight three-digit values at character positions 0, 4, 8, ...
// each kept as its low 8 bits; an empty row is eight bytes of 10.
std::array<std::uint8_t, 8> parseTableRow(const std::string& row);

}  // namespace lumo
