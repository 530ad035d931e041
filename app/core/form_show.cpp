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

// Notes that the watched form was hidden (or deleted) and ends a wait then.
class HideWatch : public QObject {
public:
    explicit HideWatch(QWidget& form, QEventLoop* loop = nullptr) : form_(&form), loop_(loop) { form.installEventFilter(this); }
    ~HideWatch() override
    {
        if (form_)
            form_->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            hidden_ = true;
            if (loop_)
                loop_->quit();
        }
        return QObject::eventFilter(watched, event);
    }

    bool hidden() const { return hidden_ || !form_; }

private:
    QPointer<QWidget> form_;
    QEventLoop* loop_;
    bool hidden_ = false;
};

// A form shown modal to the program until it hides; true when it hid (or
// went), false when the wait ended otherwise (the program quitting).
bool runModal(QWidget& form)
{
    QEventLoop loop;
    HideWatch watch(form, &loop);
    QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    form.raise();
    if (form.isVisible())
        loop.exec(QEventLoop::DialogExec);
    return watch.hidden();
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
    bool hidden = false;
    if (auto* dialog = qobject_cast<QDialog*>(form.data())) {
        const HideWatch watch(*dialog);
        platform::presenter::showDialog(*dialog);
        hidden = watch.hidden();
    } else {
        hidden = runModal(*form);
    }
    // A page that hid itself behind the next page of its work (a wizard's
    // confirm page) and was shown again when that page was cancelled goes
    // on until it closes.
    while (hidden && form && forms::loaded(name) == form && form->isVisible())
        hidden = runModal(*form);
    // A modal form has done its work once it closes.
    forms::unload(name);
    return true;
}

}  // namespace app::core
