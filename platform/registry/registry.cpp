/*
 * Serves registry calls from one profile text file per hive and keeps no state between calls. Key
 * paths first go through codec::normalizeKeyPath, so a malformed one fails before the file is
 * touched. Reading one value loads the file's bytes, looks up a single line and decodes it, while
 * the listings parse the whole text. Edits go through editStore, which checks the hive and the
 * path, creates the folder and then runs the caller's change on the store inside profile::update.
 */
#include "platform/registry/registry.h"

#include "platform/paths/paths.h"
#include "platform/profile/name_compare.h"
#include "platform/profile/profile_file.h"
#include "platform/registry/registry_codec.h"

#include <cstdlib>

namespace platform::registry {

namespace {

namespace fs = std::filesystem;

fs::path fromEnvironment(const char* name)
{
    // A variable set to empty text counts as unset. The environment is read on each call, so a
    // changed variable takes effect at the next one.
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

ProfileText loadStore(RegistryHive hive)
{
    return profile::load(storeFile(hive));
}

// Exists when its section does or when a key below it does.
bool keyExistsIn(const ProfileText& store, std::string_view key)
{
    if (key.empty() || store.hasSection(key))
        return true;
    // The added backslash limits matches to whole path parts: "Soft" does not exist merely because
    // "Software\Maker" does.
    const std::string prefix = std::string(key) + '\\';
    for (const std::string& section : store.sections())
        if (startsWithIgnoringAsciiCase(section, prefix))
            return true;
    return false;
}

// One edit of the CurrentUser store under the profile write lock; false for
// LocalMachine, a malformed key path, or when change returns false.
template <typename Change>
bool editStore(RegistryHive hive, std::string_view keyPath, bool allowRoot, Change change)
{
    if (hive != RegistryHive::CurrentUser)
        return false;
    const std::optional<std::string> key = codec::normalizeKeyPath(keyPath);
    // Only createKey lets the root through; the other edits work on a named section, which the
    // root does not have.
    if (!key || (key->empty() && !allowRoot))
        return false;
    const fs::path file = storeFile(hive);
    // A bare file name such as "registry.ini" has an empty parent path, so the current folder
    // stands in for it.
    if (!paths::createPrivateFolders(file.parent_path().empty() ? fs::path(".") : file.parent_path()))
        return false;
    return profile::update(file, [&](ProfileText& store) { return change(store, *key); });
}

std::optional<std::string> readStored(RegistryHive hive, std::string_view keyPath,
                                      std::string_view valueName)
{
    const std::optional<std::string> key = codec::normalizeKeyPath(keyPath);
    if (!key || key->empty())
        return std::nullopt;
    const std::optional<std::string> bytes = profile::readFileBytes(storeFile(hive));
    if (!bytes)
        return std::nullopt;
    // The name is looked up in the encoded form that writeStored uses, so the default value "" is
    // found under "@".
    return ProfileText::lookup(*bytes, *key, codec::encodeValueName(valueName));
}

bool writeStored(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                 const std::string& stored)
{
    return editStore(hive, keyPath, false, [&](ProfileText& store, const std::string& key) {
        // set() runs with its default Exact form, which quotes a string ending in blanks so that
        // they survive the next read.
        return store.set(key, codec::encodeValueName(valueName), stored);
    });
}

}  // namespace

fs::path storeFile(RegistryHive hive)
{
    if (hive == RegistryHive::LocalMachine) {
        fs::path file = fromEnvironment("KDM5U_REGISTRY_MACHINE");
        return file.empty() ? fs::path("/etc/kd-m5u/registry.ini") : file;
    }
    fs::path file = fromEnvironment("KDM5U_REGISTRY_USER");
    return file.empty() ? paths::configHome() / "kd-m5u" / "registry.ini" : file;
}

std::optional<std::string> readString(RegistryHive hive, std::string_view keyPath,
                                      std::string_view valueName)
{
    const std::optional<std::string> stored = readStored(hive, keyPath, valueName);
    // A stored number also gives nullopt, so callers cannot tell a value of the other type from an
    // absent one.
    return stored ? codec::decodeString(*stored) : std::nullopt;
}

std::optional<std::uint32_t> readNumber(RegistryHive hive, std::string_view keyPath,
                                        std::string_view valueName)
{
    const std::optional<std::string> stored = readStored(hive, keyPath, valueName);
    return stored ? codec::decodeNumber(*stored) : std::nullopt;
}

bool writeString(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                 std::string_view value)
{
    return writeStored(hive, keyPath, valueName, codec::encodeString(value));
}

bool writeNumber(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                 std::uint32_t value)
{
    return writeStored(hive, keyPath, valueName, codec::encodeNumber(value));
}

bool keyExists(RegistryHive hive, std::string_view keyPath)
{
    const std::optional<std::string> key = codec::normalizeKeyPath(keyPath);
    return key && keyExistsIn(loadStore(hive), *key);
}

bool createKey(RegistryHive hive, std::string_view keyPath)
{
    return editStore(hive, keyPath, true, [](ProfileText& store, const std::string& key) {
        // The root has no section to add, so it counts as created without an edit.
        return key.empty() || store.addSection(key);
    });
}

std::vector<std::string> subkeys(RegistryHive hive, std::string_view keyPath)
{
    std::vector<std::string> names;
    const std::optional<std::string> key = codec::normalizeKeyPath(keyPath);
    if (!key)
        return names;
    const std::string prefix = key->empty() ? std::string() : *key + '\\';
    // sections() returns its own strings, so the loop can use them after the temporary store is
    // gone.
    for (const std::string& section : loadStore(hive).sections()) {
        if (!startsWithIgnoringAsciiCase(section, prefix))
            continue;
        // Below "Software", the section "Software\Maker\Product" leaves "Maker\Product", which the
        // next step cuts to "Maker".
        std::string_view rest = std::string_view(section).substr(prefix.size());
        rest = rest.substr(0, rest.find('\\'));
        if (rest.empty())
            continue;
        // "Maker\A" and "Maker\B" both lead to "Maker"; the first spelling met is kept, and later
        // ones differing only in case are dropped.
        bool known = false;
        for (const std::string& name : names)
            known = known || equalsIgnoringAsciiCase(name, rest);
        if (!known)
            names.emplace_back(rest);
    }
    return names;
}

std::vector<std::string> valueNames(RegistryHive hive, std::string_view keyPath)
{
    std::vector<std::string> names;
    const std::optional<std::string> key = codec::normalizeKeyPath(keyPath);
    if (!key || key->empty())
        return names;
    for (const std::string& stored : loadStore(hive).keys(*key))
        names.push_back(codec::decodeValueName(stored));
    return names;
}

bool deleteValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName)
{
    return editStore(hive, keyPath, false, [&](ProfileText& store, const std::string& key) {
        return store.removeKey(key, codec::encodeValueName(valueName));
    });
}

bool deleteKeyTree(RegistryHive hive, std::string_view keyPath)
{
    return editStore(hive, keyPath, false, [](ProfileText& store, const std::string& key) {
        if (!keyExistsIn(store, key))
            return false;
        const std::string prefix = key + '\\';
        std::string parent;  // the parent's path as stored, when there is one
        // The loop runs over a separate list of names, so removing sections from the store does
        // not disturb it.
        for (const std::string& section : store.sections()) {
            if (equalsIgnoringAsciiCase(section, key) || startsWithIgnoringAsciiCase(section, prefix)) {
                if (parent.empty()) {
                    // The search starts at the key's last character, so backslashes below the key
                    // are ignored: for key "A\B" and section "A\B\C" it starts at index 2, finds
                    // index 1 and gives "A". The key is not empty here, so the subtraction cannot
                    // wrap. A top-level key finds no backslash and leaves parent empty.
                    const auto cut = section.rfind('\\', key.size() - 1);
                    if (cut != std::string::npos)
                        parent = section.substr(0, cut);
                }
                store.removeSection(section);
            }
        }
        // A parent that existed only through this key stays as an empty key.
        if (!parent.empty() && !keyExistsIn(store, parent))
            store.addSection(parent);
        return true;
    });
}

}  // namespace platform::registry
