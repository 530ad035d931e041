#pragma once

#include "platform/profile/profile_text.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Profile (INI) file functions with the classic private-profile behaviour:
// names compare without case, what is missing reads as the default, and a
// write changes one line and keeps every other byte of the file.
//
// Reads may run on any thread at any time. Writes replace the file
// atomically (temp file in the same folder, fsync, rename; the file keeps its
// permissions, a new file is created 0600) and are serialised by one mutex
// for the whole process, so concurrent writers never lose each other's
// changes and readers see either the old or the new file.
namespace platform::profile {

// The classic buffer size: values are read as at most this many bytes.
inline constexpr std::size_t kClassicValueLength = 255;

// The value of section/key, cut at its first NUL and to at most maxLength
// bytes (never inside a UTF-8 character); def (cut the same way) when the
// file, section or key is missing.
std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view def = {},
                       std::size_t maxLength = kClassicValueLength);

// The value as a number (see parseInt); def when the file, section or key is
// missing or the value is empty; 0 when it is present but not a number.
int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
            int def);

// Sets section/key to value (written in `form`, see ValueForm), creating
// the file and the section as needed. False when the file cannot be read or
// written or when ProfileText::set refuses the names or the value (line
// breaks, NUL, ...).
bool writeString(const std::filesystem::path& file, std::string_view section,
                 std::string_view key, std::string_view value, ValueForm form = ValueForm::Exact);

// Remove the key / the section with its lines. True when the file no longer
// holds it afterwards (also when it never did); false on a read or write
// error. A missing file stays missing.
bool deleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
bool deleteSection(const std::filesystem::path& file, std::string_view section);

// Section names / key names of a section, as spelled in the file, each once.
std::vector<std::string> sections(const std::filesystem::path& file);
std::vector<std::string> keys(const std::filesystem::path& file, std::string_view section);

// The parsed file for readers that read many keys; empty when missing or
// unreadable.
ProfileText load(const std::filesystem::path& file);

// One read-modify-write under the process-wide write lock: change edits the
// parsed file (empty when missing) and returns whether to keep its edits; the
// file is written when it did and the text changed. Returns false when the
// file cannot be read (other than missing) or written, or change returned
// false.
bool update(const std::filesystem::path& file, const std::function<bool(ProfileText&)>& change);

// The whole file as bytes; nullopt when it is missing or cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& file);

// Replaces file with bytes atomically (see above). Not serialised: callers
// outside update() take care of ordering themselves.
bool replaceFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform::profile
