#pragma once
// Reaching a form's controls by their documented names: every control of a
// form is a child object whose objectName is its name, so procedures of the
// application core can set what they need on a window they cannot see.

#include <QObject>
#include <QString>

namespace app::core {

// The control `name` of `form` when it is a T; nullptr when the form is
// null or has no such control (reported once per call as a warning, since
// it means the form and the procedure disagree).
template <typename T>
T* formControl(QObject* form, const char* name)
{
    if (!form)
        return nullptr;
    T* control = form->findChild<T*>(QLatin1String(name));
    if (!control)
        qWarning("kd-m5u: %s has no control %s", qUtf8Printable(form->objectName()), name);
    return control;
}

}  // namespace app::core
