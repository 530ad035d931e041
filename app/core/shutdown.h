#pragma once
// The files the program removes and the settings it puts back when it ends.

#include <filesystem>

namespace app::core {

// Deletes the program's own temporary files in the program folder by full
// path: the camera index file and the two files (".bmp" and ".$$$") of every
// named snapshot slot. Nothing else is touched, whatever the folder holds.
// Errors (missing file, in use) are ignored.
void deleteProgramTempFiles(const std::filesystem::path& programFolder);

// Lowers [MultiBoot] Current of the settings file by one, not below 0.
void lowerRunningCount(const std::filesystem::path& settingsIni);

// The program's end after a confirmed close of the main control window:
// the two temporary kinds of file above, the running count, the hidden
// mailbox window, then the event loop.
void endProgram();

}  // namespace app::core
