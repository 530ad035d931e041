#include "app/core/camera_bound_forms.h"

#include "app/core/forms.h"
#include "app/core/session_state.h"

#include <functional>

namespace app::core {

namespace {

void unloadBoundFormsWhere(const std::function<bool(const CameraBoundForm&)>& condition)
{
    // Every such form is loaded by name. Unloading may run procedures that
    // unload further forms: each form is looked up when its turn comes.
    for (const QString& name : forms::registeredNames()) {
        const auto* bound = dynamic_cast<const CameraBoundForm*>(forms::loaded(name));
        if (bound && condition(*bound))
            forms::unload(name);
    }
}

}  // namespace

CameraBoundForm::CameraBoundForm() : boundFile_(session().ConnectedCameraFile) {}

void unloadCameraBoundForms()
{
    unloadBoundFormsWhere([](const CameraBoundForm&) { return true; });
}

void unloadFormsOfOtherCameras()
{
    const SessionState& s = session();
    unloadBoundFormsWhere([&s](const CameraBoundForm& form) {
        return !s.Connected || form.boundCameraFile() != s.ConnectedCameraFile;
    });
}

}  // namespace app::core
