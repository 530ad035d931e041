#pragma once
// The effective addresses, ports and capture folder of the viewer panel's
// stream-server road, from the control's properties and its settings, and
// the names of capture files and folders.

#include "stream/control/stream_settings.h"
#include "stream/control/viewer_road.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace stream::control {

// The control's properties that choose the road's endpoints, as stored.
struct ViewerProperties {
    std::string serverIpAddress;
    std::string serverRtspPort;
    std::string clientRtspPort;
    std::string clientRtpPort;
    std::string clientHttpPort;
    std::string folderPath;
    std::int32_t maxConnectCount = 0;
};

// - server address: the property, or the default server address when empty;
// - server port: the property, or the default server port when empty;
// - client RTP port: "0" gives 0; a non-zero property is taken; else the
//   setting when its use-specific flag is set, else 0 (client RTSP port
//   likewise);
// - cast HTTP port: the property unless "default" (any case), else the
//   setting; maximum cast clients: the property unless 0, else the setting;
// - capture folder: the property unless "default" (any case), else the
//   settings' capture folder joined with the server address made safe.
// A port text is read as a decimal number from its start; a value outside
// 0..65535 counts as 0 rather than being cut to another port.
ViewerEndpoints effectiveEndpoints(const ViewerProperties& properties, const StreamSettings& settings);

// `address` as one folder name: letters, digits, '-' and '.' pass, every
// other byte becomes '_'; an empty name or one of dots alone becomes "_",
// so the name never leaves the folder it is joined to.
std::string safeFolderComponent(const std::string& address);

// The capture file for a capture started at `localTime`:
// folder/YYMMDD-hhmmss.asf (two digits of the year). When such a file (of
// any kind) exists already, "-1", "-2" ... goes before ".asf" until the
// name is free, so a capture restarted within one second never replaces
// the one just finished.
std::string captureFileName(const std::string& folder, const std::tm& localTime);

// Creates `folder` and any missing parents, each new one with mode 0700.
// True when the folder exists afterwards.
bool makeCaptureFolder(const std::string& folder);

}  // namespace stream::control
