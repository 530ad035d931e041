#include "lumo/camera/camera_settings.h"

#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_text.h"

#include <cstdio>

namespace lumo {

std::filesystem::path cameraSettingsPath()
{
    return platform::paths::programFile(kCameraSettingsFileName);
}

std::array<std::uint8_t, 8> parseTableRow(const std::string& row)
{
    std::array<std::uint8_t, 8> values{};
    if (row.empty()) {
        values.fill(10);
        return values;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        int value = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t pos = i * 4 + k;
            // Characters past the end read as '0'; the digits are not checked,
            // as the camera tables always were written by hand.
            const int digit = pos < row.size() ? row[pos] - '0' : 0;
            value = value * 10 + digit;
        }
        values[i] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return values;
}

CameraSettings readOpeningSettings(const std::filesystem::path& file, JpegScale& scale)
{
    CameraSettings s;
    // One read of the file for all keys; a missing file reads as empty.
    const platform::ProfileText text =
        platform::ProfileText::parse(platform::profile::readFileBytes(file).value_or(std::string()));
    // As the profile functions read numbers: the default when the key is
    // missing or empty.
    auto readInt = [&](const char* section, const char* key, int def) {
        const auto value = text.value(section, key);
        return value && !value->empty() ? platform::profile::parseInt(*value) : def;
    };
    s.resendWindowMs = static_cast<std::uint32_t>(readInt("udp", "retry", 0));
    for (int table = 0; table < 2; ++table) {
        for (int row = 0; row < 8; ++row) {
            char key[16];
            std::snprintf(key, sizeof key, "%s%d", table == 0 ? "qtaby" : "qtabc", row + 1);
            const auto values = parseTableRow(text.value("jpeg", key).value_or(std::string()));
            for (int i = 0; i < 8; ++i)
                s.quantTables[table * 64 + row * 8 + i] = values[i];
        }
    }
    s.logFile = text.value("Log", "LogFile").value_or(std::string()).substr(0, 259);
    s.jpegFile = text.value("Log", "JpegFile").value_or(std::string()).substr(0, 259);
    if (!s.jpegFile.empty())
        s.logCreate = readInt("Log", "LogCreate", 0);
    switch (readInt("jpeg", "scalef", 2)) {
    case 1: scale = {0x00, 50.0}; break;
    case 2: scale = {0x10, 25.0}; break;
    case 4: scale = {0x20, 12.5}; break;
    case 8: scale = {0x30, 6.25}; break;
    default: break;
    }
    return s;
}

int readSpeedCheck(const std::filesystem::path& file)
{
    return platform::profile::readInt(file, "check", "speed", 0);
}

}  // namespace lumo
