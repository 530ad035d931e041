#pragma once
// What the wait notice shows: the [WAIT_A] text of the message number on its
// command line, from the UI-text file of the program folder (the notice's
// current folder) or else of the install folder.

#include <QString>
#include <QStringList>

#include <filesystem>

namespace ovrel {

// The message number of the first argument; 0 (the general wait text) when
// it is missing or not a number.
int messageNumber(const QStringList& arguments);

// localize/Lumo.ini of the first of the folders that holds one (names
// matched ignoring case); empty when none does.
std::filesystem::path uiTextFile(const std::filesystem::path& programFolder,
                                 const std::filesystem::path& installFolder);

// The [WAIT_A] text of `number`, else the general one ([WAIT_A] 0), else
// empty.
QString waitText(const std::filesystem::path& uiText, int number);

}  // namespace ovrel
