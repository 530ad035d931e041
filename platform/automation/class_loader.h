#pragma once

// Loading control libraries and creating controls on demand, for hosts.
//
// loadControlLibrary() loads a shared library, which runs its static
// ClassRegistration objects (see class_factory.h); the library stays loaded
// for the life of the process. createControl() first asks the class-factory
// table; for a class that is not there it looks the module up in the registry
// (lookupModule), loads it and asks again.

#include "platform/automation/automation_object.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::automation {

// False with a reason in *error when the library cannot be loaded.
bool loadControlLibrary(const std::string& path, std::string* error = nullptr);

// A new control of the class named by ProgID or CLSID; null with a reason in
// *error when the class is unknown, its library cannot be loaded, or the
// library does not provide it.
std::unique_ptr<AutomationObject> createControl(std::string_view progIdOrClsid, std::string* error = nullptr);

}  // namespace platform::automation
