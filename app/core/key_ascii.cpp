/*
 * Maps Qt key presses to KeyAscii codes and lets a procedure veto them before a widget sees them.
 * filterKeyAscii installs a KeyAsciiFilter on the box; its eventFilter asks keyAsciiOf for the
 * code and swallows the press when the procedure answers 0.
 */
#include "app/core/key_ascii.h"

#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace app::core {

namespace {

class KeyAsciiFilter : public QObject {
public:
    // The box becomes the filter's parent and deletes it, so the plain new in filterKeyAscii needs
    // no other owner.
    KeyAsciiFilter(QWidget* box, std::function<int(int)> procedure)
        : QObject(box), procedure_(std::move(procedure))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int ascii = keyAsciiOf(*static_cast<QKeyEvent*>(event));
        if (ascii < 0)
            return false;
        return procedure_(ascii) == 0;
    }

private:
    std::function<int(int)> procedure_;
};

}  // namespace

int keyAsciiOf(const QKeyEvent& event)
{
    // Tab moves the focus and Esc belongs to the window's Cancel: focus and
    // window keys reach no key-press procedure.
    if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab || event.key() == Qt::Key_Escape)
        return -1;
    if (event.key() == Qt::Key_Backspace)
        return 8;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return 13;
    // Only the first UTF-16 unit is taken, so a character outside the basic plane arrives as its
    // lead surrogate.
    if (!event.text().isEmpty())
        return event.text().at(0).unicode();
    return -1;
}

void filterKeyAscii(QWidget* box, std::function<int(int KeyAscii)> procedure)
{
    box->installEventFilter(new KeyAsciiFilter(box, std::move(procedure)));
}

}  // namespace app::core
