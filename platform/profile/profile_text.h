#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The lines of one profile (INI) file, kept exactly as read so that writing
// back changes only the lines that were edited.
//
// Reading rules:
//  - "[name]" starts a section; "name=value" is a key line; a line whose
//    first non-blank character is ';' is a comment; any other line is kept
//    but ignored. Key lines before the first section belong to no section.
//  - Section and key names compare without regard to ASCII case. Blanks
//    around names and values are trimmed; a value enclosed in a pair of
//    double quotes loses them.
//  - When a section or a key appears twice, the first one wins.
//  - LF and CRLF line endings both read; a UTF-8 byte order mark is skipped.
//
// Editing keeps every other line byte-for-byte, including its line ending.
// New lines take the text's line ending style (that of its first line ending;
// CRLF for a text without one).
// How set() writes a value. Exact quotes a value with blanks at either end,
// or one that is itself enclosed in double quotes, so that it reads back as
// given. Plain writes the text as it is, as files shared with other readers
// expect: such a value reads back without its outer blanks and quotes.
enum class ValueForm { Exact, Plain };

class ProfileText {
public:
    // Never fails: every byte sequence is a profile text.
    static ProfileText parse(std::string_view bytes);

    // Value of section/key read straight from bytes without building the
    // line list; same result as parse(bytes).value(section, key).
    static std::optional<std::string> lookup(std::string_view bytes, std::string_view section,
                                             std::string_view key);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Replaces the value of an existing key in place (the line keeps its key
    // spelling and everything up to the value), else appends the key after
    // the last key line of the section, else appends the section at the end.
    // The value is written in `form` (see ValueForm).
    // Returns false, changing nothing, when the names or the value cannot be
    // written as one line (see the valid* checks).
    bool set(std::string_view section, std::string_view key, std::string_view value,
             ValueForm form = ValueForm::Exact);

    // Appends "[section]" at the end unless a section of that name exists.
    // False, changing nothing, when the name is not valid.
    bool addSection(std::string_view section);

    // Removes every line of the key in the section; true when one was there.
    bool removeKey(std::string_view section, std::string_view key);

    // Removes the section (each one of that name) with all its lines up to
    // the next section; true when one was there.
    bool removeSection(std::string_view section);

    bool hasSection(std::string_view section) const;

    // Names as spelled in the text, in order, each name once.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // The text; parse(x).serialize() == x for every x.
    std::string serialize() const;

    // Names and values that set() accepts: no line breaks or NUL; names are
    // non-empty without blanks at either end; a section name has no ']'; a
    // key name has no '=' and does not begin with ';' or '['.
    static bool validSectionName(std::string_view name);
    static bool validKeyName(std::string_view name);
    static bool validValue(std::string_view value);

private:
    enum class Eol : unsigned char { None, Lf, CrLf };
    struct Line {
        std::string text;  // without its line ending
        Eol eol = Eol::None;
    };

    std::size_t findSection(std::string_view section) const;  // header index or npos
    std::size_t sectionEnd(std::size_t header) const;         // index after its last line
    Eol newLineStyle() const;
    bool isFirstLine(const Line& line) const { return !lines_.empty() && &line == &lines_.front(); }

    std::vector<Line> lines_;
};

namespace profile {

// The number a profile value stands for: leading blanks, an optional sign,
// then decimal digits or "0x" and hex digits, up to the first other
// character. Text that does not start with a number is 0; values beyond the
// range of int clamp to INT_MIN / INT_MAX.
int parseInt(std::string_view text);

}  // namespace profile

}  // namespace platform
