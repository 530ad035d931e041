#include "app/core/safe_file_move.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app::core {

namespace fs = std::filesystem;

namespace {

bool exists(const fs::path& file, struct stat& info)
{
    return ::lstat(file.c_str(), &info) == 0;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies `from` into a new private file beside `to`; its path, or empty on
// any failure (nothing is left behind then).
fs::path copyBeside(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return {};
    std::string pattern = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int out = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (out < 0) {
        ::close(in);
        return {};
    }
    const fs::path copy(name.data());
    bool ok = true;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        ::unlink(copy.c_str());
        return {};
    }
    return copy;
}

enum class Rename { Done, TargetExists, OtherFileSystem, Failed };

// Renames `from` to `to`; without `replace` an existing target is never
// touched, also one that appeared since it was last looked at.
Rename renameFile(const fs::path& from, const fs::path& to, bool replace)
{
    const int result = replace ? ::rename(from.c_str(), to.c_str())
                               : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result == 0)
        return Rename::Done;
    if (errno == EEXIST)
        return Rename::TargetExists;
    if (errno == EXDEV)
        return Rename::OtherFileSystem;
    if (!replace && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the exclusive rename: a hard link never
        // replaces, then the old name goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return Rename::Done;
        }
        if (errno == EEXIST)
            return Rename::TargetExists;
        if (errno == EXDEV)
            return Rename::OtherFileSystem;
        if (errno != EPERM && errno != ENOTSUP)
            return Rename::Failed;
        // Nor hard links (a FAT stick): a plain rename right after making
        // sure that nothing stands at the target.
        struct stat target {};
        if (exists(to, target))
            return Rename::TargetExists;
        return ::rename(from.c_str(), to.c_str()) == 0 ? Rename::Done : Rename::Failed;
    }
    return Rename::Failed;
}

}  // namespace

SaveResult saveSnapshotFile(const fs::path& from, const fs::path& to, const ConfirmReplace& confirmReplace)
{
    struct stat source {}, target {};
    if (::stat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode) || to.filename().empty())
        return SaveResult::Failed;
    bool replace = false;
    for (;;) {
        if (exists(to, target)) {
            if (S_ISDIR(target.st_mode))
                return SaveResult::Failed;
            if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
                return SaveResult::Failed;  // the still itself: moving it would lose it
            if (!replace) {
                if (!confirmReplace || !confirmReplace())
                    return SaveResult::Declined;
                replace = true;
            }
        }
        const Rename renamed = renameFile(from, to, replace);
        if (renamed == Rename::Done)
            return SaveResult::Saved;
        if (renamed == Rename::TargetExists)
            continue;  // appeared since it was looked at: ask
        if (renamed == Rename::Failed)
            return SaveResult::Failed;
        break;
    }
    // Another file system: the whole copy stands beside the target first.
    const fs::path copy = copyBeside(from, to);
    if (copy.empty())
        return SaveResult::Failed;
    for (;;) {
        const Rename renamed = renameFile(copy, to, replace);
        if (renamed == Rename::Done)
            break;
        if (renamed == Rename::TargetExists && confirmReplace && confirmReplace()) {
            replace = true;
            continue;
        }
        ::unlink(copy.c_str());
        return renamed == Rename::TargetExists ? SaveResult::Declined : SaveResult::Failed;
    }
    ::unlink(from.c_str());
    return SaveResult::Saved;
}

}  // namespace app::core
