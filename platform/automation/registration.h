#pragma once

// Self-registration of a control library in the registry layer, and the
// look-up hosts use to find the library of a class they do not have loaded.
//
// Everything goes to the per-user view of the classes root (hive CurrentUser,
// under "Software\Classes"):
//
//   CLSID\{clsid}                   (default) = type name
//   CLSID\{clsid}\ProgID            (default) = ProgID
//   CLSID\{clsid}\InprocServer32    (default) = module path, ThreadingModel = "Apartment"
//   CLSID\{clsid}\MiscStatus        (default) = misc status in decimal
//   CLSID\{clsid}\TypeLib           (default) = {libid}            (when a type library is given)
//   <ProgID>                        (default) = type name
//   <ProgID>\CLSID                  (default) = {clsid}
//   TypeLib\{libid}\<major>.<minor> (default) = library name
//
// Look-ups read the per-user view first, then the machine-wide one.

#include "platform/automation/class_factory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::automation {

struct TypeLibInfo {
    std::string libid;  // braced GUID; empty: no type library to register
    std::string name;   // e.g. "CalcLib"
    std::uint16_t major = 1;
    std::uint16_t minor = 0;
};

// The key of the classes root in hive CurrentUser: "Software\Classes".
extern const char* const kClassesRoot;

// Writes the entries of every class and of the type library. False as soon as
// a write fails or a CLSID / ProgID / libid is malformed (entries written up
// to then stay; unregisterServer removes them).
bool registerServer(const std::vector<ClassInfo>& classes, const std::string& modulePath, const TypeLibInfo& typeLib);

// Removes what registerServer wrote. A ProgID key is removed only while it
// still names this class's CLSID; the libid key goes once no version is left.
// Entries that are already gone are not an error; a failed delete is (false).
bool unregisterServer(const std::vector<ClassInfo>& classes, const TypeLibInfo& typeLib);

// The registered module (InprocServer32) of a class given by ProgID or CLSID.
std::optional<std::string> lookupModule(std::string_view progIdOrClsid);

}  // namespace platform::automation
