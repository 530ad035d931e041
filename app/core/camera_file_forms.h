#pragma once
// The camera file dialogs: the new-camera wizard in both variants, the two
// deletion pages and the file information dialog.

namespace app::core {

// Registers how each of them is loaded (forms::setLoader).
void registerCameraFileForms();

}  // namespace app::core
