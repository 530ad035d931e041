#pragma once
// Moving a recorded file together with its companion data file: ".mjp"
// files have a ".jdat" companion, ".mpg" files an ".mdat" one; other files
// move alone. The main file moves first; when its companion cannot follow,
// the main file is moved back, so the pair never ends up split. A move
// between two file systems copies and then removes the original. An
// existing destination is never overwritten.

#include <filesystem>
#include <optional>

namespace app::core {

// The companion of a recorded file, or nullopt for a file without one.
std::optional<std::filesystem::path> companionOf(const std::filesystem::path& recordedFile);

// True when `from` and the folder of `to` lie on different file systems
// (the move then copies).
bool onDifferentFileSystems(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves one file: a rename, or across file systems a copy (exclusive,
// keeping the permissions) followed by removing the original. False, with
// nothing changed, when it cannot.
bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

enum class PairMove {
    Moved,          // the file, and its companion when it has one, are at the destination
    Failed,         // nothing moved (or the main file was moved back)
};

// Moves `from` to `to` and the companion of `from` (when it exists) to the
// companion name of `to`.
PairMove moveRecordedPair(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace app::core
