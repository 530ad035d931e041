/*
 * Loads and saves the per-user settings in the registry. A table ties each numeric value name to
 * its struct member, so load() and save() loop over the same rows; the capture folder and the log
 * flag are handled separately. load() also repairs the key by writing defaults for values that are
 * absent.
 */
#include "stream/control/stream_settings.h"

#include "platform/registry/registry.h"

#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace stream::control {

namespace reg = platform::registry;
using platform::RegistryHive;

namespace {

constexpr RegistryHive kHive = RegistryHive::CurrentUser;

// Adding a number to the settings takes a member and one row in kNumbers; save() skips rows where
// writtenBack is false.
struct NumberValue {
    const char* name;
    std::uint32_t StreamSettings::*field;
    bool writtenBack;  // by save() and at the creation of the key
};

constexpr NumberValue kNumbers[] = {
    {"CLIENT_RTSP_PORT", &StreamSettings::clientRtspPort, true},
    {"CLIENT_RTP_PORT", &StreamSettings::clientRtpPort, true},
    {"CAST_HTTP_PORT", &StreamSettings::castHttpPort, true},
    {"MAX_CAST_CLIENT", &StreamSettings::maxCastClient, true},
    {"USE_SPECIFIC_RTSP_PORT", &StreamSettings::useSpecificRtspPort, true},
    {"USE_SPECIFIC_RTP_PORT", &StreamSettings::useSpecificRtpPort, true},
    {"StartRtpWait", &StreamSettings::startRtpWait, false},
    {"LoadPauseData", &StreamSettings::loadPauseData, false},
    {"ForceReconnectTime", &StreamSettings::forceReconnectTime, false},
};

}  // namespace

std::string StreamSettings::defaultCaptureFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return (std::filesystem::path(documents.toStdString()) / "Pellucor").string();
}

void StreamSettings::load()
{
    const StreamSettings defaults;
    captureFolder = defaultCaptureFolder();
    // Must be asked before createKey(), after which the key would exist in any case.
    const bool existed = reg::keyExists(kHive, kSettingsKey);
    reg::createKey(kHive, kSettingsKey);

    // An empty folder text in an existing key is left as stored, and the default is used in
    // memory. An absent one is written.
    if (auto folder = reg::readString(kHive, kSettingsKey, "CAPTURE_FOLDER"); folder && !folder->empty())
        captureFolder = folder->substr(0, std::min(folder->size(), kMaxFolderBytes - 1));
    else if (!folder || !existed)
        reg::writeString(kHive, kSettingsKey, "CAPTURE_FOLDER", captureFolder);

    for (const NumberValue& v : kNumbers) {
        if (auto stored = reg::readNumber(kHive, kSettingsKey, v.name))
            this->*v.field = *stored;
        else {
            // The default comes from a fresh object, so loading again into a changed object resets
            // absent values. The write happens whatever writtenBack says.
            this->*v.field = defaults.*v.field;
            reg::writeNumber(kHive, kSettingsKey, v.name, this->*v.field);
        }
    }
    logFileEnable = reg::readNumber(kHive, kSettingsKey, "LOGFILE_ENABLE").value_or(0);
    // Limits the value in memory only: a stored 5000 is used as 3000 and stays 5000 in the
    // registry.
    startRtpWait = std::min(startRtpWait, kMaxStartRtpWaitMs);
}

bool StreamSettings::save() const
{
    reg::createKey(kHive, kSettingsKey);
    bool written = reg::writeString(kHive, kSettingsKey, "CAPTURE_FOLDER", captureFolder);
    for (const NumberValue& v : kNumbers)
        if (v.writtenBack)
            written = reg::writeNumber(kHive, kSettingsKey, v.name, this->*v.field) && written;
    return written;
}

}  // namespace stream::control
