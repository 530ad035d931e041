#pragma once
// A number box selects its text when it gets the focus (its got-focus
// procedure chooses the part). A mouse click into the box gives it the
// focus too; the press that does so must not then put the caret where it
// landed and undo that selection.

class QLineEdit;

namespace app::core {

// The mouse press that gives `box` the focus leaves the selection that
// getting the focus made; later presses place the caret as usual.
void keepSelectionOnClickFocus(QLineEdit* box);

}  // namespace app::core
