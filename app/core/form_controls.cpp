/*
 * Finds a control inside a form by object name and reports a miss through one process-wide handler
 * or, when none is set, through Qt's log, which ends the program in builds without QT_NO_DEBUG.
 */
#include "app/core/form_controls.h"

#include "app/core/forms.h"

#include <QWidget>

namespace app::core {

namespace {

MissingControlHandler& missingControlHandler()
{
    static MissingControlHandler handler;
    return handler;
}

}  // namespace

void setMissingControlHandler(MissingControlHandler handler)
{
    missingControlHandler() = std::move(handler);
}

namespace detail {

QObject* findControl(const QObject* form, const QString& name)
{
    if (!form)
        return nullptr;
    if (QObject* control = form->findChild<QObject*>(name))
        return control;
    // A set handler takes the place of both the log message and the abort; once it returns, the
    // caller gets nullptr as for any miss.
    if (const MissingControlHandler& handler = missingControlHandler()) {
        handler(form->objectName(), name);
        return nullptr;
    }
#ifdef QT_NO_DEBUG
    qWarning("kd-m5u: %s has no control %s", qUtf8Printable(form->objectName()), qUtf8Printable(name));
#else
    qFatal("kd-m5u: %s has no control %s", qUtf8Printable(form->objectName()), qUtf8Printable(name));
#endif
    return nullptr;
}

QWidget* loadedForm(const char* formName)
{
    return forms::loaded(QLatin1String(formName));
}

}  // namespace detail

}  // namespace app::core
