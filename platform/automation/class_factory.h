#pragma once

// The process-wide class-factory table: every control class that is linked in
// or loaded registers here under its CLSID and ProgID, and hosts create
// controls by either name.
//
// A CLSID is the braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// (hex digits of either case; stored upper-case); a ProgID is a name like
// "Vendor.Class.1". Both are looked up without case.
//
// A control library registers its classes when it is loaded with a static
// ClassRegistration object in one of its source files:
//
//     static const platform::automation::ClassRegistration registration{{
//         "{...}", "My.Control.1", "My Control", 0, [] { return std::make_unique<MyCtrl>(); }}};
//
// In a shared library the object runs when the library is loaded (QLibrary /
// dlopen) and removes its classes again when the library is unloaded. A static
// library drops an object file that nothing references, so a control linked
// statically must also be referenced from the program (any function of it).
//
// The table is one per process only if the library and the host share one
// copy of this code: a control library loaded at run time leaves the
// platform_automation symbols to the host, and the host exports them
// (ENABLE_EXPORTS / -rdynamic, linked whole-archive).

#include "platform/automation/automation_object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::automation {

struct ClassInfo {
    std::string clsid;     // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::string progId;    // "Vendor.Class.1"
    std::string typeName;  // user type name, e.g. "Calc Control"
    std::uint32_t miscStatus = 0;
    std::function<std::unique_ptr<AutomationObject>()> create;
};

// True for the braced CLSID text form (either case).
bool isClsid(std::string_view text);
// The upper-case form of a CLSID; empty if `text` is not one.
std::string normalizeClsid(std::string_view text);

class ClassFactoryTable {
public:
    // The table of this process (never destroyed, so static objects may use
    // it at any time).
    static ClassFactoryTable& instance();

    // Adds a class. False (nothing added) for a malformed CLSID, an empty
    // ProgID, no create function, or a CLSID or ProgID already present.
    bool add(ClassInfo info);
    // Removes the class with this CLSID; false if there is none.
    bool remove(std::string_view clsid);

    // Looks a class up by ProgID or CLSID (without case).
    std::optional<ClassInfo> find(std::string_view progIdOrClsid) const;
    // Creates an instance; null for an unknown class or a failed creation.
    std::unique_ptr<AutomationObject> create(std::string_view progIdOrClsid) const;
    std::vector<ClassInfo> classes() const;

private:
    ClassFactoryTable() = default;
    const ClassInfo* findLocked(std::string_view progIdOrClsid) const;

    mutable std::mutex mutex_;
    std::vector<ClassInfo> classes_;
};

// Registers classes in ClassFactoryTable::instance() for as long as it lives
// (see the file comment). Classes that could not be added (duplicates) are
// reported with a warning and not removed later.
class ClassRegistration {
public:
    explicit ClassRegistration(std::vector<ClassInfo> classes);
    explicit ClassRegistration(ClassInfo info);
    ~ClassRegistration();

    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

    // CLSIDs that this object added.
    const std::vector<std::string>& added() const { return added_; }

private:
    std::vector<std::string> added_;
};

}  // namespace platform::automation
