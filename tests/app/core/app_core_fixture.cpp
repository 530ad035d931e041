/*
 * Reads a profile file's bytes and looks one key up in them; when the read gives no bytes, the
 * result is nullopt.
 */
#include "app_core_fixture.h"

#include "platform/profile/profile_file.h"

namespace apptest {

std::optional<std::string> iniValue(const fs::path& file, const char* section, const char* key)
{
    const auto bytes = platform::profile::readFileBytes(file);
    if (!bytes)
        return std::nullopt;
    return platform::ProfileText::lookup(*bytes, section, key);
}

}  // namespace apptest
