#pragma once
// The streaming control's per-user settings under
// HKEY_CURRENT_USER\Software\Brenvik\Quimbrel, and the three settings that
// have no registry value (default server address, server port, zoom).
//
// load(): a new key gets every written-back value at once with its default;
// in an existing key a missing value is written with its default.
// StartRtpWait above kMaxStartRtpWaitMs is used as kMaxStartRtpWaitMs.
// save(): writes the values the settings dialog changes (never
// LOGFILE_ENABLE, StartRtpWait, LoadPauseData, ForceReconnectTime).

#include <cstdint>
#include <string>

namespace stream::control {

inline constexpr const char* kSettingsKey = "Software\\Brenvik\\Quimbrel";

struct StreamSettings {
    static constexpr std::uint32_t kMaxStartRtpWaitMs = 3000;
    static constexpr std::size_t kMaxFolderBytes = 260;

    std::string captureFolder;  // default: <documents>/Pellucor
    std::uint32_t clientRtspPort = 554;
    std::uint32_t clientRtpPort = 5004;
    std::uint32_t castHttpPort = 8080;
    std::uint32_t maxCastClient = 3;
    std::uint32_t useSpecificRtspPort = 0;
    std::uint32_t useSpecificRtpPort = 0;
    std::uint32_t logFileEnable = 0;
    std::uint32_t startRtpWait = 1000;
    std::uint32_t loadPauseData = 3;
    std::uint32_t forceReconnectTime = 14400000;

    // Kept only in memory (the settings dialog edits them).
    std::string defaultServerAddress = "127.0.0.1";
    std::string defaultServerRtspPort = "8554";
    std::int32_t defaultZoom = 2;

    static std::string defaultCaptureFolder();
    void load();
    // False when a value could not be written.
    bool save() const;
};

}  // namespace stream::control
