#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryHive { CurrentUser, LocalMachine };

// A small stand-in for the system registry: keys named by backslash paths
// ("Software\\Maker\\Product\\Settings"), each with named values that are
// strings or 32-bit numbers. Key paths and value names compare without
// regard to ASCII case and keep the spelling they were created with; a
// leading or trailing backslash is ignored. The value named "" is the key's
// default value.
//
// Each hive is one profile file (see storeFile): a section per key, a line per
// value. CurrentUser is read and written; LocalMachine is only read (every
// write returns false). A key exists when its section exists or when a key
// below it does. Writing a value creates its key.
namespace registry {

std::optional<std::string> readString(RegistryHive hive, std::string_view keyPath,
                                      std::string_view valueName);
std::optional<std::uint32_t> readNumber(RegistryHive hive, std::string_view keyPath,
                                        std::string_view valueName);

// False for LocalMachine, for a malformed key path (empty part, ']', line
// break, NUL) and when the store cannot be written.
bool writeString(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                 std::string_view value);
bool writeNumber(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                 std::uint32_t value);

// The empty path is the hive's root: it always exists and lists the top keys.
bool keyExists(RegistryHive hive, std::string_view keyPath);
bool createKey(RegistryHive hive, std::string_view keyPath);  // true also when it exists

// Names of the direct subkeys / of the values, in stored spelling, each once.
std::vector<std::string> subkeys(RegistryHive hive, std::string_view keyPath);
std::vector<std::string> valueNames(RegistryHive hive, std::string_view keyPath);

// True when the value / key was there and is now gone. deleteKeyTree removes
// the key with everything below it; its parent key stays.
bool deleteValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName);
bool deleteKeyTree(RegistryHive hive, std::string_view keyPath);

// CurrentUser: $KDM5U_REGISTRY_USER, else <configHome>/kd-m5u/registry.ini
// (folder created 0700, file 0600 on the first write).
// LocalMachine: $KDM5U_REGISTRY_MACHINE, else /etc/kd-m5u/registry.ini.
std::filesystem::path storeFile(RegistryHive hive);

}  // namespace registry
}  // namespace platform
