#pragma once
// Moving a file the program made (a snapshot's still, a player's frame) to
// the name the operator chose, without ever losing it or a file it
// replaces, on one file system or across two.

#include <filesystem>
#include <functional>

namespace app::core {

enum class SaveResult {
    Saved,      // the file is at the target; its old name is gone
    Declined,   // the target exists and the replacement was not confirmed
    Failed,     // nothing changed: the file and any existing target are intact
};

// Asked when the target exists; true replaces it.
using ConfirmReplace = std::function<bool()>;

// Moves `from` to `to` unchanged. An existing target is replaced only after
// `confirmReplace` agrees, and only by an atomic rename once the complete
// file stands beside it: on one file system the file itself is renamed;
// across file systems it is first copied into a private temporary file in
// the target's folder, which is renamed over the target after the whole
// copy was written and flushed, and the original is removed last. A target
// that is a folder, or the file itself, is refused.
SaveResult saveSnapshotFile(const std::filesystem::path& from, const std::filesystem::path& to,
                            const ConfirmReplace& confirmReplace);

}  // namespace app::core
