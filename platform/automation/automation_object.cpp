/*
 * Holds a control's widget and checks events before they reach listeners. fireEvent tests the
 * thread, the event table and the argument count, then converts the arguments, and emits only when
 * all of that succeeded, so listeners never see a partly converted event.
 */
#include "platform/automation/automation_object.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

namespace platform::automation {

AutomationObject::AutomationObject(QObject* parent) : QObject(parent) {}

AutomationObject::~AutomationObject()
{
    // The QPointer turns null when the form deletes the widget first, and deleting null does
    // nothing.
    delete widget_.data();
}

const EventTable& AutomationObject::eventTable() const
{
    static const EventTable none;
    return none;
}

QWidget* AutomationObject::widget() const
{
    return widget_.data();
}

void AutomationObject::setWidget(QWidget* widget)
{
    // Setting the same widget again must not delete it; a different one replaces and destroys the
    // old.
    if (widget_ && widget_ != widget)
        delete widget_.data();
    widget_ = widget;
}

bool AutomationObject::fireEvent(std::int32_t dispid, std::vector<Variant> args)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        qCritical("automation: event %d fired off the GUI thread; dropped", static_cast<int>(dispid));
        return false;
    }
    const EventInfo* info = eventTable().find(dispid);
    if (!info) {
        qCritical("automation: event %d is not in the event table; dropped", static_cast<int>(dispid));
        return false;
    }
    if (args.size() != info->params.size()) {
        qCritical("automation: event %s fired with %zu arguments, declared %zu; dropped", info->name.c_str(),
                  args.size(), info->params.size());
        return false;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const VarType declared = info->params[i].type;
        // A parameter declared Empty accepts an argument of any type unchanged.
        if (declared == VarType::Empty || args[i].type() == declared)
            continue;
        Variant converted;
        if (args[i].convertTo(declared, converted) != ConvertError::None) {
            qCritical("automation: event %s argument %zu does not convert to %s; dropped", info->name.c_str(), i,
                      varTypeName(declared));
            return false;
        }
        // args is this call's own copy, so converting in place leaves the caller's values alone.
        args[i] = std::move(converted);
    }
    emit eventFired(dispid, QString::fromStdString(info->name), args);
    return true;
}

}  // namespace platform::automation
