/*
 * Keeps one running instance per program folder by holding a non-blocking exclusive flock on a
 * file named after that folder. The one-argument acquire finds a private lock folder and hands
 * over to the two-argument form, which drops any lock already held, opens the file and tries the
 * lock. The open descriptor is the lock: fd_ is 0 or more exactly while it is held, and release,
 * also run by the destructor, closes it.
 */
#include "app/core/instance_lock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app::core {

namespace fs = std::filesystem;

namespace {

// A folder of this user, no link, that no one else may enter.
bool privateFolderOfThisUser(const fs::path& folder)
{
    struct stat st {};
    // lstat looks at a link itself, so a symbolic link fails the directory test even when it
    // points to a folder.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The mask covers the group and other permission bits: mode 0700 passes, while 0750 leaves
    // 0050 and fails.
    return st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

std::optional<fs::path> instanceLockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const fs::path folder(runtime);
        if (folder.is_absolute() && privateFolderOfThisUser(folder))
            return folder;
    }
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    const fs::path folder = temp / ("kd-m5u-" + std::to_string(::geteuid()));
    // An existing folder is no failure here; the check below decides whether its owner and mode
    // will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!privateFolderOfThisUser(folder))
        return std::nullopt;
    return folder;
}

std::string instanceLockName(const fs::path& programFolder)
{
    std::error_code error;
    fs::path full = fs::weakly_canonical(fs::absolute(programFolder, error), error);
    if (error)
        full = programFolder.lexically_normal();
    // FNV-1a, 64 bits: a stable name of fixed length for any path.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : full.string()) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "kd-m5u-%016llx.lock", static_cast<unsigned long long>(hash));
    return name;
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Outcome InstanceLock::acquire(const fs::path& programFolder)
{
    const std::optional<fs::path> folder = instanceLockFolder();
    if (!folder) {
        release();
        return Outcome::Unavailable;
    }
    return acquire(programFolder, *folder);
}

InstanceLock::Outcome InstanceLock::acquire(const fs::path& programFolder, const fs::path& lockFolder)
{
    release();
    const fs::path file = lockFolder / instanceLockName(programFolder);
    // O_NOFOLLOW refuses a link in place of the file, and O_CLOEXEC keeps a program started by
    // this one from inheriting the descriptor and with it the lock.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Outcome::Unavailable;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is read before close, which may overwrite it.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    fd_ = fd;
    return Outcome::Acquired;
}

void InstanceLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace app::core
