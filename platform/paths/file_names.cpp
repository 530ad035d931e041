/*
 * Looks up directory entries without regard to ASCII case and turns arbitrary text into a single
 * file name.
 */
#include "platform/paths/paths.h"

#include "platform/profile/name_compare.h"
#include "platform/profile/utf8_cut.h"

#include <algorithm>
#include <vector>

namespace platform::paths {

namespace fs = std::filesystem;

std::optional<fs::path> findIgnoringCase(const fs::path& folder, std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.front() == '/')
        return std::nullopt;
    std::error_code ec;
    const fs::path exact = folder / fs::path(name);
    // symlink_status() does not follow links, so a dangling link with the exact name counts as
    // found.
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    // A directory entry never contains a slash, so a name with several parts gets only the exact
    // try above.
    if (name.find('/') != std::string_view::npos)
        return std::nullopt;

    std::vector<std::string> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (equalsIgnoringAsciiCase(entry, name))
            matches.push_back(std::move(entry));
    }
    if (matches.empty())
        return std::nullopt;
    // Directory order is unspecified; taking the smallest makes the choice repeatable, e.g.
    // "LUMO.INI" before "lumo.ini".
    return folder / *std::min_element(matches.begin(), matches.end());
}

std::string plainFileName(std::string_view name)
{
    std::string plain(name);
    for (char& c : plain) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\')
            c = '_';
    }
    if (plain.empty() || plain == "." || plain == "..")
        return "_";
    plain.resize(utf8CutLength(plain, 255));
    return plain;
}

}  // namespace platform::paths
