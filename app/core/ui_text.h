#pragma once
// UI texts: every caption and message of the program is looked up by section
// and key in the UI-text file (localize/Lumo.ini), so the language of the
// user interface is that of the file. Nothing is cached: a changed file takes
// effect with the next lookup.

#include <QString>

#include <filesystem>

namespace app::core {

// The longest text a lookup gives; a longer value arrives cut to this many
// characters.
inline constexpr int kMaxUiTextLength = 259;

// The text stored under key in section of the UI-text file
// (session().LocalizeFile), cut at its first NUL; an empty text when the
// file, the section or the key is missing, and for a stored text that is
// exactly "Error" (the lookup's default).
QString GetLangText(const QString& section, const QString& key);

// The UI-text file of a program folder: its localize/Lumo.ini when the
// program folder holds one (names matched ignoring case), else the one
// delivered in the install folder.
std::filesystem::path findUiTextFile(const std::filesystem::path& programFolder,
                                     const std::filesystem::path& installFolder);

}  // namespace app::core
