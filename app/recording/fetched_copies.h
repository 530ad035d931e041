#pragma once
// The local copies of camera-side recordings that the program fetched.
//
// Each fetch goes into a new empty folder of the program's own (inside its
// private temporary folder), so that a copy never meets a file of the
// operator's, whatever the recording is called on the card. Only the file a
// fetch left in such a folder is registered as a copy (FetchedRecFiles);
// only registered copies are ever deleted, and a copy is forgotten as soon
// as it is deleted or moved away.

#include <QString>

#include <optional>

namespace app::recording {

// A new empty folder for one fetch; nullopt when it cannot be made.
std::optional<QString> newFetchFolder();
// The folder fetch folders are made in, for a message naming it.
QString fetchFoldersParent();
// The copy a fetch left in `folder`: its one file, registered as fetched.
// nullopt (the folder and anything in it removed) when there is no such
// single file.
std::optional<QString> takeFetchedCopy(const QString& folder);
// Removes a fetch folder and what a failed fetch left in it.
void removeFetchFolder(const QString& folder);

bool isFetchedCopy(const QString& file);
// Deletes a registered copy and its folder and forgets it; any other file
// is left alone.
void discardFetchedCopy(const QString& file);
// Forgets a registered copy that now lives on under the operator's name
// (moved away); its empty folder goes.
void releaseFetchedCopy(const QString& file);
// Deletes the registered copies (the first FetchedRecFileCount) and
// forgets them all.
void discardFetchedCopies();

}  // namespace app::recording
