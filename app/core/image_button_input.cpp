/*
 * Turns Qt mouse events into calls of a button's procedures and sorts typed characters for the
 * angle boxes, without keeping any state. isMouseButtonEvent is the shared test: the router takes
 * just those events, while the check for disabled controls adds mouse moves to them.
 */
#include "app/core/image_button_input.h"

#include <QMouseEvent>
#include <QWidget>

namespace app::core {

int stockButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

AngleKey angleEntryKey(int keyAscii, bool connected)
{
    if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8)
        return AngleKey::Pass;
    if (keyAscii == 13)
        return connected ? AngleKey::Enter : AngleKey::Pass;
    return AngleKey::Drop;
}

bool isMouseButtonEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick;
}

bool swallowedWhileDisabled(QObject* watched, const QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!isMouseButtonEvent(type) && type != QEvent::MouseMove)
        return false;
    // A watched object that is no widget gives null here and is never swallowed.
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && !widget->isEnabled();
}

bool routeImageButton(QWidget* control, QEvent* event, const ImageButtonProcedures& procedures)
{
    const QEvent::Type type = event->type();
    if (!isMouseButtonEvent(type))
        return false;
    // The cast is valid because the type test above let only mouse button events through.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int button = stockButton(mouse->button());
    if (type == QEvent::MouseButtonRelease) {
        // A click follows the release of a press over the same control.
        const bool inside = control->rect().contains(mouse->position().toPoint());
        // The inside test is taken before either procedure runs, so an up procedure that moves or
        // resizes the control cannot change whether the click follows.
        if (procedures.up)
            procedures.up(button);
        if (procedures.click && inside)
            procedures.click();
    } else if (procedures.down) {
        procedures.down(button);
    }
    return true;
}

}  // namespace app::core
