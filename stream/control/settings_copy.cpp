/*
 * Converts between the control's settings and the flat copy that dialogs edit. The two directions
 * are not symmetric: copyOfSettings() also carries values for display, while takeBackSettings()
 * leaves the default server address and port as they were and ignores the running cast port and
 * the mute state.
 */
#include "stream/control/settings_copy.h"

#include <cstdlib>

namespace stream::control {

StreamSettingsCopy copyOfSettings(const StreamSettings& settings, std::uint32_t runningCastPort, bool mute)
{
    StreamSettingsCopy copy;
    copy.defaultServerAddress = settings.defaultServerAddress;
    // The port is text in the settings and a number in the copy; text that does not start with a
    // number gives 0.
    copy.defaultServerRtspPort =
        static_cast<std::uint32_t>(std::strtoul(settings.defaultServerRtspPort.c_str(), nullptr, 10));
    copy.clientRtpPort = settings.clientRtpPort;
    copy.clientRtspPort = settings.clientRtspPort;
    copy.castHttpPort = settings.castHttpPort;
    copy.runningCastPort = runningCastPort;
    copy.useSpecificRtpPort = settings.useSpecificRtpPort;
    copy.useSpecificRtspPort = settings.useSpecificRtspPort;
    copy.maxCastClients = settings.maxCastClient;
    copy.captureFolder = settings.captureFolder;
    copy.mute = mute ? 1 : 0;
    copy.defaultZoom = settings.defaultZoom;
    return copy;
}

void takeBackSettings(const StreamSettingsCopy& copy, StreamSettings& settings)
{
    settings.clientRtpPort = copy.clientRtpPort;
    settings.clientRtspPort = copy.clientRtspPort;
    settings.castHttpPort = copy.castHttpPort;
    settings.useSpecificRtpPort = copy.useSpecificRtpPort;
    settings.useSpecificRtspPort = copy.useSpecificRtspPort;
    settings.maxCastClient = copy.maxCastClients;
    // Cuts to 259 bytes at most, without splitting a UTF-8 character.
    settings.captureFolder = utf8Prefix(copy.captureFolder, StreamSettings::kMaxFolderBytes - 1);
    settings.defaultZoom = copy.defaultZoom;
}

}  // namespace stream::control
