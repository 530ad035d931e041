/*
 * Lists the subkeys of a registry key and, for one controller name, reads the program path stored
 * below the fixed controller key; both functions work from their arguments and keep nothing
 * between calls.
 */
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

namespace app::core {

QString GetExternalControlExe(const QString& name)
{
    // A name with a key separator would reach another key.
    if (name.isEmpty() || name.contains(QLatin1Char('\\')))
        return {};
    const std::string key = std::string(kExternalControlKey) + "\\" + name.toStdString();
    const std::optional<std::string> exe = platform::registry::readString(platform::RegistryHive::LocalMachine, key, "exe");
    if (!exe)
        return {};
    const QString text = QString::fromStdString(*exe);
    // A value of "a.exe", NUL, "x" gives index 5, and left(5) keeps "a.exe"; without a NUL indexOf
    // gives -1 and the whole text is returned.
    const qsizetype nul = text.indexOf(QChar::Null);
    return nul < 0 ? text : text.left(nul);
}

}  // namespace app::core
