#pragma once
// Real pointer input on the X server the tests run on, through the XTest
// extension (libXtst and libX11 are loaded at run time): the pointer moves
// and the button goes down and up as the operator's would, and the program
// gets the events from the server.

#include <QPoint>

namespace apptest {

// False when the libraries or the extension are missing.
bool xInputAvailable();
// Moves the pointer to `global` (screen pixels) and clicks the left button.
bool xClick(QPoint global);
// The same with X pointer button `button` (1 left, 2 middle, 3 right).
bool xClickButton(QPoint global, unsigned button);
// A double click of the left button at `global`, with the left Shift key
// held when `withShift`.
bool xDoubleClick(QPoint global, bool withShift);
// Presses and releases the key of X keysym `keysym` (0xff54: Down).
bool xKey(unsigned long keysym);

}  // namespace apptest
