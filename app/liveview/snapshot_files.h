#pragma once
// The files of the snapshots: the private temporary file of each open
// snapshot window (in the program folder, mode 0600), their removal at the
// program's end by their full paths, and saving a still under the name the
// operator chose without ever losing the still or a file it replaces.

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

enum class SaveResult {
    Saved,      // the still is at the target; its temporary file is gone
    Declined,   // the target exists and the replacement was not confirmed
    Failed,     // nothing changed: the still and any existing target are intact
};

// Asked when the target exists; true replaces it.
using ConfirmReplace = std::function<bool()>;

// Moves the still `from` to `to` unchanged. An existing target is replaced
// only after `confirmReplace` agrees, and only by an atomic rename once the
// complete still stands beside it: on one file system the still itself is
// renamed; across file systems it is first copied into a private temporary
// file in the target's folder, which is renamed over the target after the
// whole copy was written and flushed, and the original is removed last. A
// target that is a folder, or the still itself, is refused.
SaveResult saveSnapshotFile(const std::filesystem::path& from, const std::filesystem::path& to,
                            const ConfirmReplace& confirmReplace);

}  // namespace app::liveview
