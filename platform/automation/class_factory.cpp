/*
 * Keeps the list of creatable classes behind one mutex and ties registrations to the lifetime of
 * ClassRegistration objects. Names are matched by a linear search in findLocked, which add, find
 * and create share. CLSIDs are normalized on the way in, so stored ones are well formed and
 * upper-case.
 */
#include "platform/automation/class_factory.h"

#include "platform/automation/ascii.h"

#include <QtGlobal>

namespace platform::automation {

bool isClsid(std::string_view text)
{
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    // Groups of 8, 4, 4, 4 and 12 digits after the brace put the dashes at 9, 14, 19 and 24, and
    // the last digit at 36.
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string normalizeClsid(std::string_view text)
{
    return isClsid(text) ? ascii::toUpper(text) : std::string();
}

ClassFactoryTable& ClassFactoryTable::instance()
{
    // Deliberately never destroyed: static registrations in libraries may
    // outlive any destruction order we could pick.
    static ClassFactoryTable* table = new ClassFactoryTable;
    return *table;
}

bool ClassFactoryTable::add(ClassInfo info)
{
    info.clsid = normalizeClsid(info.clsid);
    if (info.clsid.empty() || info.progId.empty() || !info.create)
        return false;
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the push_back, so two threads cannot both add one class.
    if (findLocked(info.clsid) || findLocked(info.progId))
        return false;
    classes_.push_back(std::move(info));
    return true;
}

bool ClassFactoryTable::remove(std::string_view clsid)
{
    std::lock_guard lock(mutex_);
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
        if (ascii::equalsNoCase(it->clsid, clsid)) {
            classes_.erase(it);
            return true;
        }
    }
    return false;
}

// The caller must hold mutex_ and stop using the pointer once it is released, because adding or
// removing a class can move the vector's elements. Text shaped like a CLSID is compared with
// CLSIDs only, anything else with ProgIDs.
const ClassInfo* ClassFactoryTable::findLocked(std::string_view progIdOrClsid) const
{
    const bool byClsid = isClsid(progIdOrClsid);
    for (const ClassInfo& c : classes_) {
        if (ascii::equalsNoCase(byClsid ? c.clsid : c.progId, progIdOrClsid))
            return &c;
    }
    return nullptr;
}

std::optional<ClassInfo> ClassFactoryTable::find(std::string_view progIdOrClsid) const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, which stays valid after the lock is gone.
    if (const ClassInfo* c = findLocked(progIdOrClsid))
        return *c;
    return std::nullopt;
}

std::unique_ptr<AutomationObject> ClassFactoryTable::create(std::string_view progIdOrClsid) const
{
    std::function<std::unique_ptr<AutomationObject>()> create;
    {
        std::lock_guard lock(mutex_);
        const ClassInfo* c = findLocked(progIdOrClsid);
        if (!c)
            return nullptr;
        create = c->create;
    }
    // Outside the lock: a control's constructor may itself use the table.
    return create();
}

std::vector<ClassInfo> ClassFactoryTable::classes() const
{
    std::lock_guard lock(mutex_);
    return classes_;
}

ClassRegistration::ClassRegistration(std::vector<ClassInfo> classes)
{
    for (ClassInfo& info : classes) {
        // Both names are taken before info is moved from, for the warning and for added_.
        const std::string clsid = normalizeClsid(info.clsid);
        const std::string progId = info.progId;
        if (ClassFactoryTable::instance().add(std::move(info)))
            added_.push_back(clsid);
        else
            qWarning("automation: class %s (%s) not registered: malformed or already present", progId.c_str(),
                     clsid.c_str());
    }
}

ClassRegistration::ClassRegistration(ClassInfo info) : ClassRegistration(std::vector<ClassInfo>{std::move(info)}) {}

ClassRegistration::~ClassRegistration()
{
    // Only CLSIDs this object added are removed, so a rejected duplicate leaves the earlier
    // registration in place.
    for (const std::string& clsid : added_)
        ClassFactoryTable::instance().remove(clsid);
}

}  // namespace platform::automation
