/*
 * Connects INI files on disk to the text handling of ProfileText. Reading one value loads the
 * whole file and passes the bytes to ProfileText::lookup, while the list functions parse them
 * first. Writes and deletions go through update(), which holds the mutex while it reads, parses,
 * lets a callback edit, serializes and compares. From there only a changed text reaches
 * replaceFileAtomically(), which renames a complete temporary file over the old one, so readers
 * need no lock.
 */
#include "platform/profile/profile_file.h"

#include "platform/profile/utf8_cut.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::profile {

namespace {

namespace fs = std::filesystem;

// One mutex for all files. It is not recursive: a callback given to update() must not call
// update() or a function built on it, such as writeString().
std::mutex& writeMutex()
{
    static std::mutex mutex;
    return mutex;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Reads the whole file; on failure returns nullopt with error set to errno
// (ENOENT for a missing file).
std::optional<std::string> readAll(const fs::path& file, int& error)
{
    error = 0;
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved before the return, since the close in the destructor of fd may overwrite errno.
        error = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    // Anything but a regular file is refused with a code other than ENOENT, so update() fails
    // instead of taking it for a missing file.
    if (!S_ISREG(st.st_mode)) {
        error = EISDIR;
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Value as read through a caller's buffer: cut at the first NUL, then to at
// most maxLength bytes on a character boundary.
std::string cutValue(std::string_view value, std::size_t maxLength)
{
    value = value.substr(0, value.find('\0'));
    return std::string(utf8Cut(value, maxLength));
}

}  // namespace

std::optional<std::string> readFileBytes(const fs::path& file)
{
    int error = 0;
    return readAll(file, error);
}

bool replaceFileAtomically(const fs::path& file, std::string_view bytes)
{
    // Replace what a symbolic link points to, not the link itself.
    fs::path target = file;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        // canonical() fails when the link's target does not exist, so a dangling link gives false
        // and nothing is created.
        fs::path resolved = fs::canonical(target, ec);
        if (ec)
            return false;
        target = resolved;
    }

    mode_t mode = 0600;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // Short prefix: a long file name plus the suffix must still fit NAME_MAX.
    const std::string name = target.filename().string().substr(0, 100);
    // mkostemp() writes the chosen name into pattern, which the rename and unlink below then use.
    // The file lies in the target's own folder because rename() cannot cross file systems.
    std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;

    // The bytes must be on disk before the rename gives them the final name, or a crash could
    // leave a short file under it. fchmod() sets the mode regardless of the umask.
    bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // close() stands first so that it runs even after a failure; release() keeps the destructor
    // from closing the number again.
    ok = (::close(fd.release()) == 0) && ok;
    ok = ok && ::rename(pattern.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(pattern.c_str());
        return false;
    }
    // Make the rename itself durable; the data is already safe without it.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

bool update(const fs::path& file, const std::function<bool(ProfileText&)>& change)
{
    std::lock_guard lock(writeMutex());
    int error = 0;
    std::optional<std::string> bytes = readAll(file, error);
    if (!bytes) {
        if (error != ENOENT)
            return false;  // never replace a file we could not read
        bytes.emplace();
    }
    ProfileText text = ProfileText::parse(*bytes);
    if (!change(text))
        return false;
    const std::string changed = text.serialize();
    // Without edits, parse() and serialize() give back the same bytes, so equal texts mean there
    // is nothing to write.
    if (changed == *bytes)
        return true;  // unchanged, or still nothing to create
    return replaceFileAtomically(file, changed);
}

std::string readString(const fs::path& file, std::string_view section, std::string_view key,
                       std::string_view def, std::size_t maxLength)
{
    const std::optional<std::string> bytes = readFileBytes(file);
    if (bytes) {
        // A key that is present but empty gives an empty string, not def; readInt() takes def in
        // that case.
        if (std::optional<std::string> value = ProfileText::lookup(*bytes, section, key))
            return cutValue(*value, maxLength);
    }
    return cutValue(def, maxLength);
}

int readInt(const fs::path& file, std::string_view section, std::string_view key, int def)
{
    const std::optional<std::string> bytes = readFileBytes(file);
    if (!bytes)
        return def;
    const std::optional<std::string> value = ProfileText::lookup(*bytes, section, key);
    if (!value || value->empty())
        return def;
    return parseInt(*value);
}

bool writeString(const fs::path& file, std::string_view section, std::string_view key,
                 std::string_view value, ValueForm form)
{
    return update(file, [&](ProfileText& text) { return text.set(section, key, value, form); });
}

bool deleteKey(const fs::path& file, std::string_view section, std::string_view key)
{
    // The result of removeKey() is ignored: a key that was not there leaves the text unchanged,
    // and update() then returns true without writing.
    return update(file, [&](ProfileText& text) {
        text.removeKey(section, key);
        return true;
    });
}

bool deleteSection(const fs::path& file, std::string_view section)
{
    return update(file, [&](ProfileText& text) {
        text.removeSection(section);
        return true;
    });
}

// An unreadable file looks like an empty one here, so writing the result back could wipe it; edits
// belong in update().
ProfileText load(const fs::path& file)
{
    const std::optional<std::string> bytes = readFileBytes(file);
    return ProfileText::parse(bytes ? *bytes : std::string());
}

std::vector<std::string> sections(const fs::path& file)
{
    return load(file).sections();
}

std::vector<std::string> keys(const fs::path& file, std::string_view section)
{
    return load(file).keys(section);
}

}  // namespace platform::profile
