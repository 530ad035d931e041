#pragma once
// The module of the streaming control: its classes (the control and its four
// property pages), its type library and the
// self-registration entry points of libLumoStream.so.
//
// Loading the library adds the class to the process's class-factory table.

#include "platform/automation/class_factory.h"
#include "platform/automation/registration.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stream::control {

inline constexpr const char* kQuimbrelProgId = "QUIMBREL.QuimbrelCtrl.1";
inline constexpr const char* kQuimbrelClsid = "{E67452A5-F67A-4648-9867-C3C75BAEFB7F}";
inline constexpr const char* kQuimbrelTypeName = "LumoStream Control";
// Activate when visible, set client site first, inside-out, cannot link
// inside, recompose on resize.
inline constexpr std::uint32_t kQuimbrelMiscStatus = 0x20191;

inline constexpr const char* kQuimbrelLibId = "{10068D3C-A408-4C03-80CD-1C0661213BCE}";
inline constexpr const char* kQuimbrelDispatchIid = "{97BFEBFF-28E2-40B9-ACDE-5413CCAB215E}";
inline constexpr const char* kQuimbrelEventsIid = "{0D8F53C8-14C8-45B5-8E52-0469AB3668F3}";

inline constexpr long kRegistrationOk = 0;
inline constexpr long kTypeLibRegistrationFailed = 0x80040200L;
inline constexpr long kClassRegistrationFailed = 0x80040201L;

std::vector<platform::automation::ClassInfo> moduleClasses();
platform::automation::TypeLibInfo moduleTypeLib();
std::string modulePath();

// Self-registration: the type library entry, then every class's entries.
// 0, kTypeLibRegistrationFailed or kClassRegistrationFailed.
long registerModule();
long unregisterModule();

}  // namespace stream::control
