/*
 * Moves a recorded file and its companion as one unit. moveRecordedPair moves the main file with
 * moveFile, derives the companion names and moves the companion the same way, undoing the first
 * move if the second fails. Filesystem errors are collected in error codes and reach the caller as
 * return values.
 */
#include "app/core/recorded_file_move.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <sys/stat.h>

namespace app::core {

namespace fs = std::filesystem;

std::optional<fs::path> companionOf(const fs::path& recordedFile)
{
    // The ending is compared exactly, so case matters: "clip.mjp" gives "clip.jdat", while
    // "clip.MJP" has no companion.
    const fs::path ending = recordedFile.extension();
    fs::path companion = recordedFile;
    if (ending == ".mjp")
        return companion.replace_extension(".jdat");
    if (ending == ".mpg")
        return companion.replace_extension(".mdat");
    return std::nullopt;
}

bool onDifferentFileSystems(const fs::path& from, const fs::path& to)
{
    struct stat source {}, target {};
    // The target usually does not exist yet, so its folder is examined instead; a bare file name
    // means the current folder.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    if (::stat(from.c_str(), &source) != 0 || ::stat(folder.c_str(), &target) != 0)
        return false;
    return source.st_dev != target.st_dev;
}

bool moveFile(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    // A POSIX rename replaces an existing file, so the target is checked first. symlink_status
    // does not follow links: even a dangling link counts as an existing target, and a link as
    // source is refused.
    if (fs::exists(fs::symlink_status(to, error)) || !fs::is_regular_file(fs::symlink_status(from, error)))
        return false;
    fs::rename(from, to, error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link)
        return false;
    // Another file system: copy without overwriting, keep the permissions,
    // then remove the original; a failed copy leaves no partial file.
    if (!fs::copy_file(from, to, fs::copy_options::none, error)) {
        // On file_exists the file at the target is not our copy and must stay.
        if (error != std::errc::file_exists)
            fs::remove(to, error);
        return false;
    }
    fs::permissions(to, fs::status(from, error).permissions(), error);
    // If the original cannot be removed, the copy goes again, so the recording does not end up in
    // both places.
    if (!fs::remove(from, error)) {
        fs::remove(to, error);
        return false;
    }
    return true;
}

PairMove moveRecordedPair(const fs::path& from, const fs::path& to)
{
    if (!moveFile(from, to))
        return PairMove::Failed;
    const std::optional<fs::path> sourceCompanion = companionOf(from);
    std::error_code error;
    if (!sourceCompanion || !fs::exists(*sourceCompanion, error))
        return PairMove::Moved;
    fs::path targetCompanion = to;
    // The companion takes the new name with its own ending: "a.mpg" moved to "b.mpg" takes
    // "a.mdat" to "b.mdat".
    targetCompanion.replace_extension(sourceCompanion->extension());
    if (moveFile(*sourceCompanion, targetCompanion))
        return PairMove::Moved;
    // The companion could not follow: the main file goes back.
    moveFile(to, from);
    return PairMove::Failed;
}

}  // namespace app::core
