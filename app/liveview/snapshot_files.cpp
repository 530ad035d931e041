/*
 * Creates, tracks and deletes temporary files through one process-wide set of full paths. A path
 * enters the set only once its file exists, a single removal takes it out, and the final sweep
 * unlinks what is left.
 */
#include "app/liveview/snapshot_files.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app::liveview {

namespace fs = std::filesystem;

namespace {

// The temporary files this run made, by full path.
std::set<fs::path>& madeTempFiles()
{
    static std::set<fs::path> files;
    return files;
}

fs::path fullPath(const fs::path& file)
{
    // An absolute, normalised path gives one file one key and still names it after the working
    // directory changes.
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    return error ? file.lexically_normal() : absolute.lexically_normal();
}

}  // namespace

bool createPrivateSnapshotFile(const fs::path& tempFile)
{
    const fs::path file = fullPath(tempFile);
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return false;
    // O_EXCL makes the open fail if something has appeared at the path since the unlink.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    madeTempFiles().insert(file);
    return true;
}

void removeSnapshotTempFile(const fs::path& tempFile)
{
    const fs::path file = fullPath(tempFile);
    ::unlink(file.c_str());
    madeTempFiles().erase(file);
}

void deleteSnapshotTempFiles()
{
    for (const fs::path& file : madeTempFiles())
        ::unlink(file.c_str());
    madeTempFiles().clear();
}

}  // namespace app::liveview
