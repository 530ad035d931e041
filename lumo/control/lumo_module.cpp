/*
 * Describes the module's two creatable classes and its type library, and passes these descriptions
 * to the automation platform by two routes. A namespace-scope object hands over the class list
 * while the library loads; the two extern "C" entry points write or remove the registration
 * entries on request. Both routes draw on moduleClasses(), so a class added there reaches both.
 */
#include "lumo/control/lumo_module.h"

#include "lumo/control/lumo_ctrl.h"
#include "lumo/control/lumo_prop_page.h"

#include <dlfcn.h>

#include <memory>

namespace lumo {

std::vector<platform::automation::ClassInfo> moduleClasses()
{
    return {
        {kLumoCtrlClsid, kLumoCtrlProgId, kLumoCtrlTypeName, kLumoCtrlMiscStatus,
         [] { return std::make_unique<CLumoCtrl>(); }},
        {kLumoPropPageClsid, kLumoPropPageProgId, kLumoPropPageTypeName, 0,
         [] { return std::make_unique<CLumoPropPage>(); }},
    };
}

platform::automation::TypeLibInfo moduleTypeLib()
{
    return {kLumoLibId, "LUMOLib", 1, 0};
}

std::string modulePath()
{
    Dl_info info{};
    // dladdr finds the loaded object that contains an address, so a function of this module serves
    // as the probe. A failed lookup or a missing name gives an empty path.
    if (::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

namespace {
const platform::automation::ClassRegistration registration{moduleClasses()};
}  // namespace

}  // namespace lumo

extern "C" long DllRegisterServer()
{
    const std::string path = lumo::modulePath();
    const auto typeLib = lumo::moduleTypeLib();
    // The empty class list limits this call to the type library, which gives its failure a result
    // of its own.
    if (!platform::automation::registerServer({}, path, typeLib))
        return lumo::kTypeLibRegistrationFailed;
    if (!platform::automation::registerServer(lumo::moduleClasses(), path, typeLib))
        return lumo::kClassRegistrationFailed;
    return lumo::kRegistrationOk;
}

extern "C" long DllUnregisterServer()
{
    // A failure here returns before the class entries are touched.
    if (!platform::automation::unregisterServer({}, lumo::moduleTypeLib()))
        return lumo::kTypeLibRegistrationFailed;
    if (!platform::automation::unregisterServer(lumo::moduleClasses(), {}))
        return lumo::kClassRegistrationFailed;
    return lumo::kRegistrationOk;
}
