/*
 * An event filter swallows the mouse press that brought a line edit the focus. One flag carries
 * that fact from the focus event to the press after it.
 */
#include "app/core/click_focus_selection.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>

namespace app::core {

namespace {

class ClickFocusSelection : public QObject {
public:
    // The box is also the parent, so the filter is deleted with it.
    explicit ClickFocusSelection(QLineEdit* box) : QObject(box) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The focus comes before the press that brought it.
            pressGaveFocus_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
            return false;
        case QEvent::FocusOut: pressGaveFocus_ = false; return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!pressGaveFocus_)
                return false;
            pressGaveFocus_ = false;
            // True keeps the press from the box; the flag is already cleared, so the next press
            // gets through.
            return true;
        default: return false;
        }
    }

private:
    bool pressGaveFocus_ = false;
};

}  // namespace

void keepSelectionOnClickFocus(QLineEdit* box)
{
    box->installEventFilter(new ClickFocusSelection(box));
}

}  // namespace app::core
