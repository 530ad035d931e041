#include "app/core/form_show.h"

#include "app/core/forms.h"
#include "platform/presenter/presenter.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace app::core {

namespace {

// Ends a wait once the watched form is hidden (or deleted).
class HideWatch : public QObject {
public:
    HideWatch(QWidget& form, QEventLoop& loop) : loop_(loop) { form.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            loop_.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

// A form that is not a dialog, shown modal to the program until it hides.
void runModal(QWidget& form)
{
    QPointer<QWidget> guard(&form);
    QEventLoop loop;
    HideWatch watch(form, loop);
    QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    form.raise();
    if (form.isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watch);
}

}  // namespace

bool formAvailable(const QString& name)
{
    return forms::loaded(name) || forms::registeredNames().contains(name);
}

bool showForm(const QString& name, Showing how, const std::function<void(QWidget&)>& prepare)
{
    QPointer<QWidget> form = forms::get(name);
    if (!form)
        return false;
    if (prepare)
        prepare(*form);
    // A form whose load gave up (a settings dialog whose camera refused the
    // password) has unloaded itself already: nothing is left to show.
    if (!form || forms::loaded(name) != form)
        return true;
    if (how == Showing::Modeless) {
        form->show();
        form->raise();
        return true;
    }
    if (auto* dialog = qobject_cast<QDialog*>(form.data()))
        platform::presenter::showDialog(*dialog);
    else
        runModal(*form);
    // A modal form has done its work once it closes.
    forms::unload(name);
    return true;
}

}  // namespace app::core
