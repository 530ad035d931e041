#pragma once
// The files of the snapshots: the private temporary file of each open
// snapshot window (in the program folder, mode 0600), their removal at the
// program's end by their full paths, and saving a still under the name the
// operator chose without ever losing the still or a file it replaces.

#include "app/core/safe_file_move.h"

#include <filesystem>
#include <functional>

namespace app::liveview {

// Makes `tempFile` a new, empty file of mode 0600 that only this run
// writes: whatever stands at that path (a stale file of an earlier run, a
// link planted there) is removed first, never followed. The path is
// remembered for deleteSnapshotTempFiles(). False when it cannot be made.
bool createPrivateSnapshotFile(const std::filesystem::path& tempFile);

// Removes a temporary file (a missing one is no error) and forgets it.
void removeSnapshotTempFile(const std::filesystem::path& tempFile);

// The program's end: removes, by their full paths, the temporary files that
// this run made and that are still there. Nothing else in the folder is
// touched.
void deleteSnapshotTempFiles();

// Saving a still under the operator's name: the application core's safe
// move.
using core::ConfirmReplace;
using core::SaveResult;
using core::saveSnapshotFile;

}  // namespace app::liveview
