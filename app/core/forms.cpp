#include "app/core/forms.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

namespace app::core::forms {

namespace {

struct Registry {
    QHash<QString, Loader> loaders;
    QHash<QString, QPointer<QWidget>> loaded;
    QSet<QWidget*> unloading;  // forms whose unload procedures run
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

void setLoader(const QString& name, Loader loader)
{
    if (loader)
        registry().loaders.insert(name, std::move(loader));
    else
        registry().loaders.remove(name);
}

QStringList registeredNames()
{
    QStringList names = registry().loaders.keys();
    names.sort();
    return names;
}

QWidget* loaded(const QString& name)
{
    auto it = registry().loaded.find(name);
    if (it == registry().loaded.end())
        return nullptr;
    if (it->isNull()) {
        registry().loaded.erase(it);
        return nullptr;
    }
    return it->data();
}

QWidget* get(const QString& name)
{
    if (QWidget* form = loaded(name))
        return form;
    auto loader = registry().loaders.find(name);
    if (loader == registry().loaders.end() || !*loader)
        return nullptr;
    // The loader is copied: a load procedure may register loaders itself.
    const Loader load = *loader;
    QWidget* form = load();
    if (!form)
        return nullptr;
    if (form->objectName().isEmpty())
        form->setObjectName(name);
    registry().loaded.insert(name, form);
    return form;
}

void registerLoading(const QString& name, QWidget* form)
{
    if (form)
        registry().loaded.insert(name, form);
}

void unload(const QString& name)
{
    QWidget* form = loaded(name);
    if (!form || registry().unloading.contains(form))
        return;
    // A form with unload procedures runs them first (code unloads it). The
    // form is still loaded while they run: what they reach through it (its
    // controls, a recording its control makes) is this form's, not a fresh
    // one loaded by the reference.
    if (auto* procedures = dynamic_cast<UnloadedByCode*>(form)) {
        registry().unloading.insert(form);
        procedures->unloadByCode();
        registry().unloading.remove(form);
    }
    if (registry().loaded.value(name) == form)
        registry().loaded.remove(name);
    form->hide();
    form->deleteLater();
}

void unloadAll()
{
    const QStringList names = registry().loaded.keys();
    for (const QString& name : names) {
        if (QWidget* form = loaded(name)) {
            registry().loaded.remove(name);
            delete form;
        }
    }
    registry().loaded.clear();
    registry().loaders.clear();
}

}  // namespace app::core::forms
