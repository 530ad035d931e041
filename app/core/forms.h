#pragma once
// The program's forms by name, loaded on first use: referring to a form that
// is not loaded loads it, hidden, which runs its load procedure (the form's
// constructor). A form is a
// top-level QWidget whose objectName is the form's name.
//
// The application core cannot see the windows of the other areas, so each
// area registers a loader for its forms; the program's entry wires them up.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace app::core {

// A form with unload procedures of its own implements this: unload() runs
// them before the form goes.
class UnloadedByCode {
public:
    virtual void unloadByCode() = 0;

protected:
    ~UnloadedByCode() = default;
};

namespace forms {

using Loader = std::function<QWidget*()>;

// Sets (or, with an empty loader, removes) how the form `name` is loaded.
void setLoader(const QString& name, Loader loader);

// The names of every form that has a loader, sorted.
QStringList registeredNames();

// The loaded form, or nullptr; never loads it.
QWidget* loaded(const QString& name);

// The form, loaded (hidden) when it is not loaded yet; nullptr when no loader
// is registered for it or the loader fails.
QWidget* get(const QString& name);

template <typename Form>
Form* get(const QString& name)
{
    return qobject_cast<Form*>(get(name));
}

template <typename Form>
Form* loaded(const QString& name)
{
    return qobject_cast<Form*>(loaded(name));
}

// The name of the form a form class builds: its class name without the
// namespace (a class that builds several forms is reached by name).
template <typename Form>
QString nameOf()
{
    const QString name = QLatin1String(Form::staticMetaObject.className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// The form of class Form, typed: its controls are its members
// (forms::get<frm_Main_ControlBig>()->lblCamStatus).
template <typename Form>
Form* get()
{
    return get<Form>(nameOf<Form>());
}

template <typename Form>
Form* loaded()
{
    return loaded<Form>(nameOf<Form>());
}

// Called by a form's constructor before its load procedure runs: the form
// counts as loaded from then on, so procedures that its load calls (a
// connect started by the load) reach it by name.
void registerLoading(const QString& name, QWidget* form);

// Unloads the form: runs its unload procedures when it has them
// (UnloadedByCode), hides it and deletes it once control returns
// to the event loop. A later get() loads a fresh one. Nothing happens when the form
// is not loaded.
void unload(const QString& name);

// Unloads every loaded form at once (deleting it) and forgets every loader:
// the program's end, and tests.
void unloadAll();

}  // namespace forms
}  // namespace app::core
