#pragma once
// The copy of the stream-server settings that the settings dialogs edit.
// The control fills it before the "Property" dialog opens and takes the
// changed values back after OK; the dialogs never touch the control's own
// settings.

#include "stream/control/stream_settings.h"
#include "stream/control/utf8_prefix.h"

#include <cstdint>
#include <string>

namespace stream::control {

struct StreamSettingsCopy {
    std::string defaultServerAddress;
    std::uint32_t defaultServerRtspPort = 8554;
    std::uint32_t clientRtpPort = 0;
    std::uint32_t clientRtspPort = 0;
    std::uint32_t castHttpPort = 0;
    std::uint32_t runningCastPort = 0;  // the cast that runs now; 0 when none
    std::uint32_t useSpecificRtpPort = 0;
    std::uint32_t useSpecificRtspPort = 0;
    std::uint32_t reserved = 0;
    std::uint32_t maxCastClients = 0;  // 1..10
    std::string captureFolder;         // at most StreamSettings::kMaxFolderBytes - 1 bytes
    std::uint32_t mute = 0;
    std::int32_t defaultZoom = 2;      // 2 real size, 4 fit to window

    friend bool operator==(const StreamSettingsCopy&, const StreamSettingsCopy&) = default;
};

// The copy of `settings`, with the running cast's port and the mute state.
StreamSettingsCopy copyOfSettings(const StreamSettings& settings, std::uint32_t runningCastPort, bool mute);
// Puts the values the dialogs edit back into `settings`.
void takeBackSettings(const StreamSettingsCopy& copy, StreamSettings& settings);

}  // namespace stream::control
