#pragma once
// The program's open and save file dialogs and folder chooser, shown through
// the presenter.

#include <QString>

class QWidget;

namespace app::core {

enum FileDialogMode { kOpenFile = 1, kSaveFile = 2 };

// Shows the open (mode 1) or save (mode 2) dialog and gives the chosen path
// trimmed of blanks, or an empty text when cancelled or for any other mode.
// The first dialog of a run opens in the current folder; each later one in
// the folder of the file chosen last (a cancelled dialog keeps it).
// `filter` holds pairs of a description and a pattern list ("*.a;*.b"), each
// text ended by a NUL character.
QString ShowFileDialog(int mode, QWidget* owner, const QString& title, const QString& filter);

// The folder the next file dialog opens in; empty before the first one.
QString fileDialogFolder();
void resetFileDialogFolderForTests();

// `filter` in the dialog's pair form as Qt name filters ("Sounds (*.wav)",
// ";;" between them). A description that already ends in its parenthesised
// patterns is kept as it is.
QString nameFiltersFrom(const QString& filter);

// Lets the user pick a folder. It starts at `startFolder` when that names an
// existing file or folder, else at the user's home folder (there is no
// network neighbourhood to start at on this platform). Only folders
// of the file system can be chosen. Gives the folder's path, or an empty
// text when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder);

}  // namespace app::core
