#pragma once
// The module of the camera control: its classes, its type library and the
// self-registration entry points of liblumo.so.
//
// Loading the library adds both classes to the process's class-factory table.

#include "platform/automation/class_factory.h"
#include "platform/automation/registration.h"

#include <string>
#include <vector>

namespace lumo {

inline constexpr const char* kLumoCtrlProgId = "LUMO.LumoCtrl.1";
inline constexpr const char* kLumoCtrlClsid = "{4E0F7756-A1E9-11D5-941D-00001C503B36}";
inline constexpr const char* kLumoCtrlTypeName = "Lumo Control";
// Activate when visible, set client site first, inside-out, cannot link
// inside, recompose on resize.
inline constexpr std::uint32_t kLumoCtrlMiscStatus = 0x20191;

inline constexpr const char* kLumoPropPageProgId = "LUMO.PropPage.1";
inline constexpr const char* kLumoPropPageClsid = "{4E0F7757-A1E9-11D5-941D-00001C503B36}";
inline constexpr const char* kLumoPropPageTypeName = "Lumo Property Page";

inline constexpr const char* kLumoLibId = "{4E0F7753-A1E9-11D5-941D-00001C503B36}";
inline constexpr const char* kLumoDispatchIid = "{4E0F7754-A1E9-11D5-941D-00001C503B36}";
inline constexpr const char* kLumoEventsIid = "{4E0F7755-A1E9-11D5-941D-00001C503B36}";

// Results of the entry points.
inline constexpr long kRegistrationOk = 0;
inline constexpr long kTypeLibRegistrationFailed = 0x80040200L;
inline constexpr long kClassRegistrationFailed = 0x80040201L;

// The control class first, then the property page.
std::vector<platform::automation::ClassInfo> moduleClasses();
platform::automation::TypeLibInfo moduleTypeLib();
// The file the module's code was loaded from (the shared library, or the
// program when the module is linked in).
std::string modulePath();

}  // namespace lumo

// Self-registration: writes / removes the type library entry, then every
// class's entries. 0 on success; kTypeLibRegistrationFailed when the type
// library entries fail, kClassRegistrationFailed when a class's entries fail.
extern "C" long DllRegisterServer();
extern "C" long DllUnregisterServer();
