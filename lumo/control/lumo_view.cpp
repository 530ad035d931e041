/*
 * Turns Qt's paint and mouse callbacks into calls on the control, with button and modifier states
 * recoded as small bit sets. A press is remembered in buttonsDown_, and a release is reported only
 * if its press was remembered. A left double click therefore raises MouseDown, MouseUp, Click,
 * DblClick, MouseUp in that order, the second release giving no Click.
 */
#include "lumo/control/lumo_view.h"

#include "lumo/control/lumo_ctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace lumo {

namespace {

// Separate bits, so that held buttons can be combined: left and middle together give 5.
constexpr std::int16_t kLeft = 1;
constexpr std::int16_t kRight = 2;
constexpr std::int16_t kMiddle = 4;

// The stock bits of Qt buttons; other buttons have none.
std::int16_t stockButtons(Qt::MouseButtons buttons)
{
    std::int16_t bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= kLeft;
    if (buttons & Qt::RightButton)
        bits |= kRight;
    if (buttons & Qt::MiddleButton)
        bits |= kMiddle;
    return bits;
}

// Shift is 1, Ctrl 2 and Alt 4, added up: Ctrl with Alt gives 6.
std::int16_t stockShift(Qt::KeyboardModifiers modifiers)
{
    std::int16_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= 1;
    if (modifiers & Qt::ControlModifier)
        bits |= 2;
    if (modifiers & Qt::AltModifier)
        bits |= 4;
    return bits;
}

}  // namespace

LumoView::LumoView(CLumoCtrl& control) : control_(control)
{
    setObjectName(QStringLiteral("Lumo"));
    // MouseMove is raised for every move over the control, button held or not.
    setMouseTracking(true);
}

QSize LumoView::sizeHint() const
{
    return {CLumoCtrl::kLocalDisplayWidth, CLumoCtrl::kLocalDisplayHeight};
}

void LumoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    control_.OnDraw(painter, rect());
}

void LumoView::mousePressEvent(QMouseEvent* event)
{
    const std::int16_t button = stockButtons(event->button());
    if (!button)
        return;
    buttonsDown_ |= button;
    // Clears a mark left by a double click whose release never arrived, which would otherwise
    // swallow this press's Click.
    if (button == kLeft)
        leftEndsDoubleClick_ = false;
    const QPoint at = event->position().toPoint();
    control_.raiseEvent(&CLumoCtrl::MouseDown, button, stockShift(event->modifiers()), at.x(), at.y());
}

void LumoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const std::int16_t button = stockButtons(event->button());
    if (button != kLeft) {
        // Only the left button double-clicks; any other one just presses.
        mousePressEvent(event);
        return;
    }
    // Qt sends the double click in place of the second press, so the button has to be recorded
    // here or its release would be ignored.
    buttonsDown_ |= kLeft;
    leftEndsDoubleClick_ = true;
    control_.raiseEvent(&CLumoCtrl::DblClick);
}

void LumoView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // buttons() is the whole set held during the move, unlike button() in the press and release
    // handlers: left and right held report 3.
    control_.raiseEvent(&CLumoCtrl::MouseMove, stockButtons(event->buttons()), stockShift(event->modifiers()),
                        at.x(), at.y());
}

void LumoView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::int16_t button = stockButtons(event->button());
    // Drops a release whose press went elsewhere.
    if (!button || !(buttonsDown_ & button))
        return;
    buttonsDown_ &= static_cast<std::int16_t>(~button);
    const QPoint at = event->position().toPoint();
    // Decided before MouseUp is raised, because the flag is reset next and the handler may destroy
    // the widget. A left release outside the widget gives MouseUp but no Click.
    const bool click = button == kLeft && !leftEndsDoubleClick_ && rect().contains(at);
    if (button == kLeft)
        leftEndsDoubleClick_ = false;
    // A host's handler may close the form, and this widget with it.
    const QPointer<LumoView> alive(this);
    control_.raiseEvent(&CLumoCtrl::MouseUp, button, stockShift(event->modifiers()), at.x(), at.y());
    if (alive && click)
        control_.raiseEvent(&CLumoCtrl::Click);
}

}  // namespace lumo
