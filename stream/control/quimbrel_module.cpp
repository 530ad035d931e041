/*
 * Builds the list of creatable classes for two uses: a constant set up at library load hands it to
 * the class-factory table, and the registration functions pass it on with the file path and type
 * library details. Registering and unregistering both run in two steps, type library first and
 * classes second. Each stops at the first step that fails, so the result code tells which one it
 * was.
 */
#include "stream/control/quimbrel_module.h"

#include "stream/control/property_pages.h"
#include "stream/control/quimbrel_ctrl.h"

#include <dlfcn.h>

#include <memory>

namespace stream::control {

std::vector<platform::automation::ClassInfo> moduleClasses()
{
    std::vector<platform::automation::ClassInfo> classes = {
        {kQuimbrelClsid, kQuimbrelProgId, kQuimbrelTypeName, kQuimbrelMiscStatus,
         [] { return std::make_unique<CQuimbrelCtrl>(); }},
    };
    // The property pages, each registered under its caption string.
    for (const PropertyPageClass& page : propertyPageClasses())
        classes.push_back({page.clsid, page.progId, page.registeredName, 0,
                           [create = page.create] { return std::make_unique<PropertyPageObject>(create()); }});
    return classes;
}

platform::automation::TypeLibInfo moduleTypeLib()
{
    return {kQuimbrelLibId, "QUIMBRELLib", 1, 0};
}

// Asks dladdr which loaded binary holds the address of a function defined here, so a host that
// loads the library gets the library's path, not its own. Empty if the lookup fails.
std::string modulePath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&moduleTypeLib), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

namespace {
const platform::automation::ClassRegistration registration{moduleClasses()};
}  // namespace

long registerModule()
{
    const std::string path = modulePath();
    const auto typeLib = moduleTypeLib();
    // The empty class list limits this call to the type library.
    if (!platform::automation::registerServer({}, path, typeLib))
        return kTypeLibRegistrationFailed;
    if (!platform::automation::registerServer(moduleClasses(), path, typeLib))
        return kClassRegistrationFailed;
    return kRegistrationOk;
}

long unregisterModule()
{
    if (!platform::automation::unregisterServer({}, moduleTypeLib()))
        return kTypeLibRegistrationFailed;
    if (!platform::automation::unregisterServer(moduleClasses(), {}))
        return kClassRegistrationFailed;
    return kRegistrationOk;
}

}  // namespace stream::control
