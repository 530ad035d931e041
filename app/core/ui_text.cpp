/*
 * Finds the UI-text file and reads single texts from it. findUiTextFile tries the program folder
 * before the install folder, each through localizeFileIn; GetLangText reads from whatever path the
 * session holds, then shortens the text and filters out the default.
 */
#include "app/core/ui_text.h"

#include "app/core/session_state.h"
#include "app/core/text_helpers.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"

namespace app::core {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMissing = "Error";
// Room for kMaxUiTextLength characters of up to four UTF-8 bytes each; the
// cut to characters follows.
constexpr std::size_t kLookupBytes = 4 * kMaxUiTextLength;

// `text` cut to `length` characters without splitting a surrogate pair.
QString cutToCharacters(const QString& text, int length)
{
    // Counts characters but advances in UTF-16 units, as a surrogate pair takes two: "A" and one
    // emoji, cut to two characters, keep three units.
    int units = 0;
    for (int chars = 0; units < text.size() && chars < length; ++chars)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}

std::optional<fs::path> localizeFileIn(const fs::path& folder)
{
    auto dir = platform::paths::findIgnoringCase(folder, "localize");
    if (!dir)
        return std::nullopt;
    auto file = platform::paths::findIgnoringCase(*dir, "Lumo.ini");
    // With the error code, a failed file check counts as "no file" here instead of throwing.
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec))
        return std::nullopt;
    return file;
}

}  // namespace

QString GetLangText(const QString& section, const QString& key)
{
    const fs::path& file = session().LocalizeFile;
    if (file.empty())
        return {};
    const std::string stored = platform::profile::readString(file, section.toStdString(), key.toStdString(),
                                                             kMissing, kLookupBytes);
    const QString text = TrimAtNul(cutToCharacters(QString::fromStdString(stored), kMaxUiTextLength));
    // The lookup's default doubles as the mark for a missing entry, so it must not reach the user
    // as a caption.
    return text == QLatin1String(kMissing.data(), kMissing.size()) ? QString() : text;
}

fs::path findUiTextFile(const fs::path& programFolder, const fs::path& installFolder)
{
    if (auto own = localizeFileIn(programFolder))
        return *own;
    if (auto delivered = localizeFileIn(installFolder))
        return *delivered;
    // Neither folder holds the file, so this path names one that was not found; a returned path is
    // no proof that the file exists.
    return installFolder / "localize" / "Lumo.ini";
}

}  // namespace app::core
