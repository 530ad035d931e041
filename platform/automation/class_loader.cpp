/*
 * Creates controls by name, loading their library on first need. Loading returns no class itself:
 * the library's static registrations fill the class table as a side effect, which is why
 * createControl searches the table again afterwards.
 */
#include "platform/automation/class_loader.h"

#include "platform/automation/class_factory.h"
#include "platform/automation/registration.h"

#include <QLibrary>

namespace platform::automation {

bool loadControlLibrary(const std::string& path, std::string* error)
{
    // Never unloaded: objects and std::functions in the class table point
    // into the library's code.
    QLibrary library(QString::fromStdString(path));
    // Destroying the QLibrary object does not unload the library, so a local one is enough.
    if (!library.load()) {
        if (error)
            *error = library.errorString().toStdString();
        return false;
    }
    return true;
}

std::unique_ptr<AutomationObject> createControl(std::string_view progIdOrClsid, std::string* error)
{
    ClassFactoryTable& table = ClassFactoryTable::instance();
    if (!table.find(progIdOrClsid)) {
        const std::optional<std::string> module = lookupModule(progIdOrClsid);
        if (!module) {
            if (error)
                *error = "class not registered: " + std::string(progIdOrClsid);
            return nullptr;
        }
        std::string why;
        if (!loadControlLibrary(*module, &why)) {
            if (error)
                *error = "cannot load " + *module + ": " + why;
            return nullptr;
        }
        // A library can load well and still not register this class, for instance when the
        // registry names the wrong module.
        if (!table.find(progIdOrClsid)) {
            if (error)
                *error = *module + " does not provide " + std::string(progIdOrClsid);
            return nullptr;
        }
    }
    // Null here means the class's own create function returned null or the class was removed since
    // the lookup.
    std::unique_ptr<AutomationObject> object = table.create(progIdOrClsid);
    if (!object && error)
        *error = "creating " + std::string(progIdOrClsid) + " failed";
    return object;
}

}  // namespace platform::automation
