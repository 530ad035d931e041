#pragma once

// AutomationObject: the base of every control. A control is a QObject (not a
// QWidget) that owns the child widget a host places on its form, so the
// control's own members (Visible, Timeout, ...) never clash with QWidget's.
//
// Hosts drive a control late-bound through dispatchTable() (see invoke() in
// dispatch.h) and hear its events through eventFired(). A control fires an
// event with fireEvent() next to its own typed Qt signal; events are fired
// only on the GUI thread, where every method and property access also runs.

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace platform::automation {

class AutomationObject : public QObject {
    Q_OBJECT

public:
    explicit AutomationObject(QObject* parent = nullptr);
    // Deletes the widget given to setWidget() unless something else (the form
    // it was placed on) deleted it first.
    ~AutomationObject() override;

    AutomationObject(const AutomationObject&) = delete;
    AutomationObject& operator=(const AutomationObject&) = delete;

    // The class's tables; the same object for every instance of a class.
    virtual const DispatchTable& dispatchTable() const = 0;
    virtual const EventTable& eventTable() const;  // default: no events

    // The child widget a host places on its form; null for a control without
    // a visible part.
    virtual QWidget* widget() const;

signals:
    // Every fired event: its DISPID, its name from the event table and its
    // arguments in the declared parameter types.
    void eventFired(std::int32_t dispid, const QString& name, const std::vector<platform::automation::Variant>& args);

protected:
    // Hands the control's widget to the base (kept through a QPointer).
    void setWidget(QWidget* widget);

    // Emits eventFired for the event `dispid` of eventTable(), with the
    // arguments converted to the declared parameter types. Refused (false,
    // nothing emitted, a critical message logged) off the GUI thread, for a
    // DISPID not in the table, or for arguments that do not match the table.
    bool fireEvent(std::int32_t dispid, std::vector<Variant> args = {});

private:
    QPointer<QWidget> widget_;
};

}  // namespace platform::automation

Q_DECLARE_METATYPE(platform::automation::Variant)
