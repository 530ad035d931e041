#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where the program's files live.
//
// Install folder: the running executable's folder, with the read-only
// resources (localize/, defaults/, pictures).
// Program folder: where the program keeps its own files, chosen once:
//  1. $KDM5U_HOME when set (created 0700 when missing);
//  2. else the install folder, when it is writable and already holds the
//     settings file (kSettingsFileName, found ignoring case);
//  3. else $XDG_DATA_HOME/kd-m5u (default ~/.local/share/kd-m5u), created
//     0700 and seeded with each file of <install folder>/defaults/ that it
//     does not hold yet (existing files are never overwritten).
namespace platform::paths {

inline constexpr std::string_view kSettingsFileName = "Lumo.ini";

std::filesystem::path installFolder();

// Computed on the first call and cached; resetForTests() forgets it.
std::filesystem::path programFolder();
void resetForTests();

// A file of the program folder: the existing file whose name matches name
// ignoring case (the exact spelling wins when it exists), else the name as
// given. A relative name with several parts is matched part by part.
std::filesystem::path programFile(std::string_view name);

// folder/<entry> for the entry whose name equals name ignoring ASCII case; the
// exact spelling first, then the first match in sorted order.
std::optional<std::filesystem::path> findIgnoringCase(const std::filesystem::path& folder,
                                                      std::string_view name);

// Makes the program folder the current directory; false when it cannot.
bool enterProgramFolder();

// <programFolder>/tmp, created 0700.
std::filesystem::path privateTempFolder();

struct TempFile {
    std::filesystem::path path;
    int fd = -1;  // open for writing; the caller closes it
};

// A new file <prefix>XXXXXX<suffix> in privateTempFolder(), mode 0600, never
// an existing one. Prefix and suffix are made plain file name parts.
std::optional<TempFile> makeTempFile(std::string_view prefix, std::string_view suffix = {});

// A new empty folder <prefix>XXXXXX in privateTempFolder(), mode 0700, never
// an existing one; nullopt when it cannot be made. The prefix is made a plain
// file name part.
std::optional<std::filesystem::path> makeTempFolder(std::string_view prefix);

// A name from a camera or a file made safe to use as one file name: '/', '\\',
// NUL and other control characters become '_'; "", "." and ".." become "_";
// cut to at most 255 bytes without splitting a UTF-8 character.
std::string plainFileName(std::string_view name);

// Bytes available to the user on the file system of folder; 0 on error.
std::uint64_t freeBytes(const std::filesystem::path& folder);

// The user's folders by the XDG rules: $XDG_CONFIG_HOME / $XDG_DATA_HOME
// when set to an absolute path, else ~/.config / ~/.local/share ($HOME, else
// the password database).
std::filesystem::path configHome();
std::filesystem::path dataHome();

// Creates folder and any missing parent, each new one with mode 0700.
// True when folder exists as a folder afterwards.
bool createPrivateFolders(const std::filesystem::path& folder);

}  // namespace platform::paths
