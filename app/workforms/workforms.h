#pragma once
// The program's small work forms: the opening splash, the wait notice, the
// connecting notice, the password dialogs, the moving notice, the About
// box, the MAC-address box and the hidden mailbox window; with them the
// camera file dialogs (app/camerafiles).

namespace app::workforms {

// Registers how each of them is loaded (forms::setLoader).
void registerWorkForms();

}  // namespace app::workforms
