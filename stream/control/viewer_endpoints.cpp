/*
 * Works out which addresses, ports and folder a viewer uses by laying its properties over the
 * stored settings, and prepares the names and folders for captures. effectiveEndpoints() does the
 * merging and makes a folder name from the server address by safeFolderComponent().
 * captureFileName() and makeCaptureFolder() work on the disk and are independent of each other:
 * the first does not create the folder or the file.
 */
#include "stream/control/viewer_endpoints.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace stream::control {

namespace {

constexpr long kHighestPortNumber = 65535;

bool isDefault(const std::string& text) { return ::strcasecmp(text.c_str(), "default") == 0; }

// The decimal number at the start of `text` as the property setters read
// it; outside 0..65535 it is 0.
int portNumber(const std::string& text)
{
    // strtol() stops at the first character that is not a digit: "8554abc" gives 8554, "abc" gives
    // 0, and "70000" is out of range and gives 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value >= 0 && value <= kHighestPortNumber ? static_cast<int>(value) : 0;
}

int clientPort(const std::string& property, std::uint32_t useSpecific, std::uint32_t settingPort)
{
    // An exact "0" is an explicit choice and beats the setting. An empty or unreadable text falls
    // through: with the flag set and a setting of 554 the result is 554.
    if (property == "0")
        return 0;
    if (const int port = portNumber(property); port != 0)
        return port;
    if (useSpecific != 0 && settingPort <= kHighestPortNumber)
        return static_cast<int>(settingPort);
    return 0;
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool pathExists(const std::string& path)
{
    // lstat() does not follow links, so a dangling symbolic link also counts as a taken name.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

ViewerEndpoints effectiveEndpoints(const ViewerProperties& properties, const StreamSettings& settings)
{
    ViewerEndpoints endpoints;
    endpoints.serverAddress =
        properties.serverIpAddress.empty() ? settings.defaultServerAddress : properties.serverIpAddress;
    // The source is chosen before the text is parsed, so a property that is not empty but
    // unreadable gives 0, not the default port.
    endpoints.serverPort =
        portNumber(properties.serverRtspPort.empty() ? settings.defaultServerRtspPort : properties.serverRtspPort);
    endpoints.clientRtspPort =
        clientPort(properties.clientRtspPort, settings.useSpecificRtspPort, settings.clientRtspPort);
    endpoints.clientRtpPort = clientPort(properties.clientRtpPort, settings.useSpecificRtpPort, settings.clientRtpPort);
    if (isDefault(properties.clientHttpPort))
        endpoints.castHttpPort = settings.castHttpPort <= kHighestPortNumber ? static_cast<int>(settings.castHttpPort) : 0;
    else
        endpoints.castHttpPort = portNumber(properties.clientHttpPort);
    endpoints.maxCastClients =
        properties.maxConnectCount != 0 ? properties.maxConnectCount : static_cast<int>(settings.maxCastClient);
    // Uses endpoints.serverAddress, so the address must have been settled above.
    endpoints.captureFolder = isDefault(properties.folderPath)
                                  ? settings.captureFolder + "/" + safeFolderComponent(endpoints.serverAddress)
                                  : properties.folderPath;
    return endpoints;
}

std::string safeFolderComponent(const std::string& address)
{
    std::string name = address;
    bool dotsOnly = true;
    for (char& c : name) {
        if (!isAsciiAlnum(c) && c != '-' && c != '.')
            c = '_';
        if (c != '.')
            dotsOnly = false;
    }
    return dotsOnly ? std::string("_") : name;
}

std::string captureFileName(const std::string& folder, const std::tm& localTime)
{
    // The second modulo keeps the result in 0..99 even for a negative year; a tm_year of 124 gives
    // 2024 and then 24.
    const int year = ((localTime.tm_year + 1900) % 100 + 100) % 100;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d-%02d%02d%02d", year, localTime.tm_mon + 1, localTime.tm_mday,
                  localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    const std::string base = folder + "/" + stamp;
    std::string path = base + ".asf";
    for (unsigned long suffix = 1; pathExists(path); ++suffix)
        path = base + "-" + std::to_string(suffix) + ".asf";
    return path;
}

bool makeCaptureFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (folder.empty())
        return false;
    // A folder that exists already keeps its mode.
    if (fs::is_directory(folder, error))
        return true;
    // The folders that are missing now, deepest first.
    std::vector<fs::path> missing;
    // Collected before anything is created, since afterwards new folders could not be told from
    // old ones. If /a exists and /a/b/c is wanted, the list is /a/b/c, /a/b.
    for (fs::path p = fs::path(folder).lexically_normal(); !p.empty() && !fs::exists(fs::symlink_status(p, error));
         p = p.parent_path()) {
        missing.push_back(p);
        // A root is its own parent, so without this the loop would not end.
        if (p == p.parent_path())
            break;
    }
    fs::create_directories(folder, error);
    if (error)
        return false;
    // Creation applies the process umask, so the mode is set explicitly, and just on the folders
    // found missing above.
    for (const fs::path& made : missing)
        fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, error);
    return fs::is_directory(folder, error);
}

}  // namespace stream::control
