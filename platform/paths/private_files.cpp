/*
 * Creates folders and temporary files that only their owner can use, and reports free disk space.
 * Both temporary makers clean and shorten the caller's name parts, then let the C library fill in
 * the XXXXXX inside privateTempFolder().
 */
#include "platform/paths/paths.h"

#include "platform/profile/utf8_cut.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform::paths {

namespace fs = std::filesystem;

bool createPrivateFolders(const fs::path& folder)
{
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        // For /a/b this tries /, /a and /a/b. An error other than EEXIST is tolerated when the
        // prefix is already a folder, e.g. on a read-only parent.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            std::error_code ec;
            if (!fs::is_directory(partial, ec))
                return false;
        }
    }
    // EEXIST may also have come from a plain file, so the last word is this check.
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

fs::path privateTempFolder()
{
    const fs::path folder = programFolder() / "tmp";
    createPrivateFolders(folder);
    // An existing folder of ours with wider rights is narrowed.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 07777) != 0700)
        ::chmod(folder.c_str(), 0700);
    return folder;
}

std::optional<TempFile> makeTempFile(std::string_view prefix, std::string_view suffix)
{
    constexpr std::size_t kNameMax = 255;
    constexpr std::string_view kUnique = "XXXXXX";
    // Empty parts stay empty here, because plainFileName() would turn them into "_".
    std::string tail = suffix.empty() ? std::string() : plainFileName(suffix);
    tail.resize(utf8CutLength(tail, 100));
    std::string head = prefix.empty() ? std::string() : plainFileName(prefix);
    // With the suffix ".jpg" the head may take 255 - 6 - 4 = 245 bytes.
    head.resize(utf8CutLength(head, kNameMax - kUnique.size() - tail.size()));

    std::string pattern = (privateTempFolder() / (head + std::string(kUnique) + tail)).string();
    // The call writes the final name into pattern; the suffix length tells it where the X
    // characters end.
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(tail.size()), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    ::fchmod(fd, 0600);
    return TempFile{fs::path(pattern), fd};
}

std::optional<fs::path> makeTempFolder(std::string_view prefix)
{
    constexpr std::size_t kHeadMax = 100;
    std::string head = prefix.empty() ? std::string() : plainFileName(prefix);
    head.resize(utf8CutLength(head, kHeadMax));
    std::string pattern = (privateTempFolder() / (head + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return fs::path(pattern);
}

std::uint64_t freeBytes(const fs::path& folder)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    // Widened before multiplying, so the product is not cut to 32 bits where the fields are that
    // narrow.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace platform::paths
