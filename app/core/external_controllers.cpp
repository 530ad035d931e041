#include "app/core/external_controllers.h"

namespace app::core {

std::int32_t RegEnumSubKeys(platform::RegistryHive root, const char* keyPath, QStringList& names)
{
    if (!platform::registry::keyExists(root, keyPath))
        return 0;
    const std::vector<std::string> subkeys = platform::registry::subkeys(root, keyPath);
    if (subkeys.empty())
        return 0;
    names.clear();
    for (const std::string& name : subkeys)
        names.append(QString::fromStdString(name));
    return static_cast<std::int32_t>(names.size());
}

}  // namespace app::core
