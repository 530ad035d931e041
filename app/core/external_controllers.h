#pragma once
// The registered external controller programs: one subkey per controller
// under a fixed machine-wide registry key, each with its program path.

#include "platform/registry/registry.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace app::core {

inline constexpr const char* kExternalControlKey = "Software\\Brenvik Haldor\\TALMYRE\\KD-P8\\ExternalControl";

// The number of subkeys of `keyPath`; their names go to entries 0 to count-1
// of `names` in the order the registry lists them (the list takes exactly
// that many entries). 0, with `names` untouched, when the key cannot be
// opened or has no subkeys.
std::int32_t RegEnumSubKeys(platform::RegistryHive root, const char* keyPath, QStringList& names);

}  // namespace app::core

namespace app::core {

// The program path registered for the external controller `name` (value
// "exe" of its subkey), cut before its first NUL; empty when the name is
// empty or nothing is registered for it.
QString GetExternalControlExe(const QString& name);

}  // namespace app::core
