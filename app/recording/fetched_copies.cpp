/*
 * Keeps the register of recordings fetched from the card into temporary folders, held in the
 * shared playback state. A fetch starts with a new folder, its single file is then registered, and
 * later that copy is either discarded with its file or released with the file left alone. Both
 * endings ignore a path that is not registered, so other recordings cannot be deleted through
 * them.
 */
#include "app/recording/fetched_copies.h"

#include "app/recording/playback_state.h"
#include "platform/paths/paths.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace app::recording {

namespace {

namespace fs = std::filesystem;

fs::path pathOf(const QString& file)
{
    return fs::path(QFile::encodeName(file).toStdString());
}

QString textOf(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Replaces the list and its count together, so callers change a copy of the list and hand it over
// whole.
void setRegistered(std::vector<QString> copies)
{
    PlaybackState& pb = playback();
    pb.FetchedRecFiles = std::move(copies);
    pb.FetchedRecFileCount = static_cast<std::int16_t>(pb.FetchedRecFiles.size());
}

void forget(const QString& file)
{
    std::vector<QString> copies = playback().FetchedRecFiles;
    std::erase(copies, file);
    setRegistered(std::move(copies));
}

constexpr std::string_view kFetchFolderPrefix = "card-";

// The folder of a copy goes once it is empty, when it is a fetch folder; a
// folder still holding something is kept.
void removeEmptyFolderOf(const QString& file)
{
    const fs::path folder = pathOf(file).parent_path();
    if (!folder.filename().string().starts_with(kFetchFolderPrefix))
        return;
    std::error_code ignored;
    // Unlike remove_all, remove fails on a folder that is not empty, and that ignored failure is
    // what keeps it.
    fs::remove(folder, ignored);
}

}  // namespace

std::optional<QString> newFetchFolder()
{
    const std::optional<fs::path> folder = platform::paths::makeTempFolder(kFetchFolderPrefix);
    if (!folder)
        return std::nullopt;
    return textOf(*folder);
}

QString fetchFoldersParent()
{
    return textOf(platform::paths::privateTempFolder());
}

std::optional<QString> takeFetchedCopy(const QString& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    bool other = false;
    for (fs::directory_iterator it(pathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
        // is_regular_file follows links, so a link to a file needs its own test to be refused.
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files.push_back(it->path());
        else
            other = true;
    }
    // An empty folder, a second file, a subfolder or a read error all reject the fetch, and the
    // folder goes with its contents.
    if (ec || other || files.size() != 1) {
        removeFetchFolder(folder);
        return std::nullopt;
    }
    const QString copy = textOf(files.front());
    std::vector<QString> copies = playback().FetchedRecFiles;
    copies.push_back(copy);
    setRegistered(std::move(copies));
    return copy;
}

void removeFetchFolder(const QString& folder)
{
    std::error_code ignored;
    fs::remove_all(pathOf(folder), ignored);
}

bool isFetchedCopy(const QString& file)
{
    const std::vector<QString>& copies = playback().FetchedRecFiles;
    // Paths are compared as text, so another spelling of the same path does not match.
    return !file.isEmpty() && std::find(copies.begin(), copies.end(), file) != copies.end();
}

void discardFetchedCopy(const QString& file)
{
    if (!isFetchedCopy(file))
        return;
    std::error_code ignored;
    // The file goes first, since its folder can only be removed once empty.
    fs::remove(pathOf(file), ignored);
    removeEmptyFolderOf(file);
    forget(file);
}

void releaseFetchedCopy(const QString& file)
{
    if (!isFetchedCopy(file))
        return;
    // The folder disappears only if the file has already been moved out of it.
    removeEmptyFolderOf(file);
    forget(file);
}

void discardFetchedCopies()
{
    const PlaybackState& pb = playback();
    // A copy, because each discard shrinks the registered list while the loop runs.
    const std::vector<QString> copies = pb.FetchedRecFiles;
    // A negative count is taken as 0, and a count of 5 with 3 paths as 3.
    const std::size_t counted =
        std::min(copies.size(), static_cast<std::size_t>(std::max<std::int16_t>(pb.FetchedRecFileCount, 0)));
    for (std::size_t i = 0; i < counted; ++i)
        discardFetchedCopy(copies[i]);
    setRegistered({});
}

}  // namespace app::recording
