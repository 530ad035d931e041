#pragma once
// Input of the control windows' image buttons. The panel's buttons are
// pictures, so their press, release and click come from the mouse events
// seen on them: a press (or the second press of a double click) gives the
// button's press procedure the stock button bits, a release gives its
// release procedure the same, and a release over the control then clicks
// it. A disabled control takes no mouse input at all. The angle entry
// boxes filter their keys by the typed character.

#include <QEvent>
#include <Qt>

#include <functional>

class QObject;
class QWidget;

namespace app::core {

// The stock button bits of a Qt button: 1 left, 2 right, 4 middle, 0 other.
int stockButton(Qt::MouseButton button);


// What an angle entry box does with a typed character: digits and
// Backspace pass; Enter passes unchanged while no camera is connected, and
// otherwise takes the entry and is dropped; everything else is dropped.
enum class AngleKey { Pass, Enter, Drop };
AngleKey angleEntryKey(int keyAscii, bool connected);

// The procedures of one image button.
struct ImageButtonProcedures {
    std::function<void(int button)> down;
    std::function<void(int button)> up;
    std::function<void()> click;
};

// True when a mouse event on a disabled control is to be swallowed: a
// dimmed record button must not start a second recording.
bool swallowedWhileDisabled(QObject* watched, const QEvent* event);

// Routes a press, double click or release on `control` to its procedures;
// true when the event was one of those (and is taken), false otherwise.
bool routeImageButton(QWidget* control, QEvent* event, const ImageButtonProcedures& procedures);

// True for the mouse events the image buttons take.
bool isMouseButtonEvent(QEvent::Type type);

}  // namespace app::core
