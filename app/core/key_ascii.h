#pragma once
// Key presses as the forms' key-press procedures take them: a KeyAscii code
// (Backspace 8, Enter 13, else the character typed), which the procedure
// passes on, changes or drops by returning 0.

#include <functional>

class QKeyEvent;
class QWidget;

namespace app::core {

// The KeyAscii of a key press; -1 for a key that types nothing (arrows,
// Delete, Home: editing keys work as usual and reach no procedure) and for
// the focus and window keys Tab, Shift+Tab and Esc.
int keyAsciiOf(const QKeyEvent& event);

// Sends every key press of `box` that types a character through
// `procedure`, which returns the KeyAscii to keep; a press it answers with
// 0 never reaches the box. A returned code other than the one pressed is
// treated as kept.
void filterKeyAscii(QWidget* box, std::function<int(int KeyAscii)> procedure);

}  // namespace app::core
