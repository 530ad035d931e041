/*
 * Writes, removes and looks up the registry entries that lead from a ProgID or CLSID to the module
 * implementing the class. Ids pass through normalizeClsid before they become part of a key, and an
 * empty result counts as malformed. registerServer stops at the first failure, while
 * unregisterServer goes on to the next class and remembers the failure. lookupModule follows the
 * same keys in reverse, from ProgID to CLSID to module path.
 */
#include "platform/automation/registration.h"

#include "platform/automation/ascii.h"
#include "platform/registry/registry.h"

namespace platform::automation {

const char* const kClassesRoot = "Software\\Classes";

namespace {

constexpr RegistryHive kHive = RegistryHive::CurrentUser;

std::string classKey(const std::string& clsid) { return std::string(kClassesRoot) + "\\CLSID\\" + clsid; }
std::string progIdKey(const std::string& progId) { return std::string(kClassesRoot) + "\\" + progId; }
std::string typeLibKey(const std::string& libid) { return std::string(kClassesRoot) + "\\TypeLib\\" + libid; }

// Gives "1.0" for the default version. Registering and unregistering must both build the key name
// here, or the version key would not be found again.
std::string versionText(const TypeLibInfo& t)
{
    return std::to_string(t.major) + "." + std::to_string(t.minor);
}

// A ProgID becomes one key name: no separators, no control characters.
bool isValidProgId(std::string_view progId)
{
    // A ProgID shaped like a CLSID is refused because lookupModule tries its argument as a CLSID
    // first and would never treat it as a ProgID.
    if (progId.empty() || progId.size() > 255 || isClsid(progId))
        return false;
    for (char c : progId) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fail as control characters.
        if (c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

bool deleteTreeIfPresent(RegistryHive hive, const std::string& key)
{
    if (!registry::keyExists(hive, key))
        return true;
    return registry::deleteKeyTree(hive, key);
}

std::optional<std::string> readAnyHive(const std::string& key, std::string_view value)
{
    for (RegistryHive hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine}) {
        if (auto v = registry::readString(hive, key, value))
            return v;
    }
    return std::nullopt;
}

}  // namespace

bool registerServer(const std::vector<ClassInfo>& classes, const std::string& modulePath, const TypeLibInfo& typeLib)
{
    const bool withTypeLib = !typeLib.libid.empty();
    // withTypeLib comes from the raw text, so an empty libid here can only mean a malformed one,
    // caught before anything is written.
    const std::string libid = normalizeClsid(typeLib.libid);
    if (withTypeLib && libid.empty())
        return false;

    if (withTypeLib) {
        if (!registry::writeString(kHive, typeLibKey(libid) + "\\" + versionText(typeLib), "", typeLib.name))
            return false;
    }

    for (const ClassInfo& c : classes) {
        const std::string clsid = normalizeClsid(c.clsid);
        if (clsid.empty() || !isValidProgId(c.progId))
            return false;
        const std::string key = classKey(clsid);
        // The chain stops at the first failed write. The ProgID's CLSID link comes last, after the
        // module path it leads to is in place.
        const bool ok = registry::writeString(kHive, key, "", c.typeName)
                        && registry::writeString(kHive, key + "\\ProgID", "", c.progId)
                        && registry::writeString(kHive, key + "\\InprocServer32", "", modulePath)
                        && registry::writeString(kHive, key + "\\InprocServer32", "ThreadingModel", "Apartment")
                        && registry::writeString(kHive, key + "\\MiscStatus", "", std::to_string(c.miscStatus))
                        && (!withTypeLib || registry::writeString(kHive, key + "\\TypeLib", "", libid))
                        && registry::writeString(kHive, progIdKey(c.progId), "", c.typeName)
                        && registry::writeString(kHive, progIdKey(c.progId) + "\\CLSID", "", clsid);
        if (!ok)
            return false;
    }
    return true;
}

bool unregisterServer(const std::vector<ClassInfo>& classes, const TypeLibInfo& typeLib)
{
    // Each delete stands left of "&& ok", so it still runs after an earlier failure.
    bool ok = true;
    for (const ClassInfo& c : classes) {
        const std::string clsid = normalizeClsid(c.clsid);
        if (clsid.empty()) {
            ok = false;
            continue;
        }
        if (isValidProgId(c.progId)) {
            const std::string pkey = progIdKey(c.progId);
            // A ProgID key without a CLSID value has no other owner and is removed too.
            const std::optional<std::string> owner = registry::readString(kHive, pkey + "\\CLSID", "");
            // Leave a ProgID that another class has taken over since.
            if (!owner || ascii::equalsNoCase(*owner, clsid))
                ok = deleteTreeIfPresent(kHive, pkey) && ok;
        }
        ok = deleteTreeIfPresent(kHive, classKey(clsid)) && ok;
    }

    if (!typeLib.libid.empty()) {
        const std::string libid = normalizeClsid(typeLib.libid);
        if (libid.empty())
            return false;
        const std::string lkey = typeLibKey(libid);
        ok = deleteTreeIfPresent(kHive, lkey + "\\" + versionText(typeLib)) && ok;
        // Removing 1.0 while 1.1 is registered keeps the libid key; so does a value stored
        // directly on it.
        if (registry::keyExists(kHive, lkey) && registry::subkeys(kHive, lkey).empty()
            && registry::valueNames(kHive, lkey).empty())
            ok = registry::deleteKeyTree(kHive, lkey) && ok;
    }
    return ok;
}

std::optional<std::string> lookupModule(std::string_view progIdOrClsid)
{
    std::string clsid = normalizeClsid(progIdOrClsid);
    if (clsid.empty()) {
        if (!isValidProgId(progIdOrClsid))
            return std::nullopt;
        const std::optional<std::string> viaProgId = readAnyHive(progIdKey(std::string(progIdOrClsid)) + "\\CLSID", "");
        if (!viaProgId)
            return std::nullopt;
        // The stored text is normalized as well, since classKey needs the same spelling that
        // registerServer used.
        clsid = normalizeClsid(*viaProgId);
        if (clsid.empty())
            return std::nullopt;
    }
    std::optional<std::string> module = readAnyHive(classKey(clsid) + "\\InprocServer32", "");
    // An empty path counts as not registered, so callers never receive an empty module name.
    if (module && module->empty())
        return std::nullopt;
    return module;
}

}  // namespace platform::automation
