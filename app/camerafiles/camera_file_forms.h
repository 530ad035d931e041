#pragma once
// The camera file dialogs: the new-camera wizard in both variants, the two
// deletion pages and the file information dialog, and how the main
// window's File and Settings menu items open them.

namespace app::core {

// Registers how each of them is loaded (forms::setLoader).
void registerCameraFileForms();

// The New item: the wizard's input page, the controller variant while any
// external controller program is registered.
void openNewCameraWizard();
// The Delete item: the choice page of the cameras to delete.
void openCameraFileDeletion();
// The File-information item: the information dialog.
void openCameraFileInfo();

// Each page is shown modal to the program and carries on through its own
// buttons (OK hands over to the next page or closes it): the caller shows
// it and leaves it alone, it does not wait for it or unload it.

}  // namespace app::core
