/*
 * Parses, queries and edits INI text line by line. parse() splits the input into lines that keep
 * their text and their ending, and serialize() joins them again, so untouched lines come out as
 * they went in. classify() decides what a line means, and the lookups, the edits and encodeValue()
 * all depend on its rules. Key edits find the section's header, work on the lines up to the next
 * header and give new lines the ending the text already uses. parseInt() stands apart and turns a
 * value into a number.
 */
#include "platform/profile/profile_text.h"

#include "platform/profile/name_compare.h"

#include <climits>
#include <cstdint>

namespace platform {

namespace {

// '\r' counts as a blank because lookup() splits at '\n' alone and relies on trim() to drop the
// '\r' of a CRLF line.
constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

bool isBlank(char c)
{
    return kBlanks.find(c) != std::string_view::npos;
}

enum class Kind { Blank, Comment, Section, Key, Other };

// The views point into the line given to classify() and must not be used once that line changes.
// valueStart is an offset, which set() uses to cut the line itself.
struct LineInfo {
    Kind kind = Kind::Other;
    std::string_view name;        // section or key name, trimmed
    std::string_view value;       // key value, trimmed and unquoted
    std::size_t valueStart = 0;   // key lines: offset of the value in the line
};

// A leading ';' or '[' wins over '=', so ";a=1" is a comment and "[a=b]" a section named a=b.
// firstLine must be true for the first line of the text only, where a byte order mark is skipped.
LineInfo classify(std::string_view line, bool firstLine)
{
    LineInfo info;
    std::size_t skip = 0;
    if (firstLine && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        skip = kByteOrderMark.size();
    const std::string_view body = trim(line.substr(skip));
    if (body.empty()) {
        info.kind = Kind::Blank;
        return info;
    }
    if (body.front() == ';') {
        info.kind = Kind::Comment;
        return info;
    }
    if (body.front() == '[') {
        info.kind = Kind::Section;
        std::string_view inner = body.substr(1);
        // Text after ']' is ignored, and without a ']' the rest of the line is the name: "[Main"
        // and "[ Main ] x" both name Main.
        inner = inner.substr(0, inner.find(']'));
        info.name = trim(inner);
        return info;
    }
    // Searches the full line, not body, because valueStart counts from the start of the line. The
    // first '=' ends the key, so "a=b=c" gives a the value b=c.
    const auto eq = line.find('=', skip);
    if (eq == std::string_view::npos)
        return info;
    info.kind = Kind::Key;
    info.name = trim(line.substr(skip, eq - skip));
    std::size_t start = eq + 1;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    // In "name =  5" the '=' is at 5 and valueStart is 8. For a quoted value it is the opening
    // quote, so set() replaces the quotes too.
    info.valueStart = start;
    std::string_view value = trim(line.substr(start));
    // One outer pair of quotes goes after trimming, so blanks inside it survive. The size test
    // keeps a lone quote, which is both front and back, as a value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    info.value = value;
    return info;
}

// A value as written to a line: in the Exact form so that classify() reads
// it back unchanged.
std::string encodeValue(std::string_view value, ValueForm form)
{
    // Quotes are added where classify() would otherwise strip something: outer blanks, or a pair
    // of quotes that belongs to the value. "x" with its quotes is written as ""x"" and loses only
    // the added pair on reading.
    const bool needsQuotes = form == ValueForm::Exact && !value.empty()
        && (isBlank(value.front()) || isBlank(value.back())
            || (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    if (!needsQuotes)
        return std::string(value);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    quoted += value;
    quoted += '"';
    return quoted;
}

bool hasLineBreakOrNul(std::string_view s)
{
    // The length is given because a plain literal would end at its NUL and leave only the line
    // breaks in the set.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool containsIgnoringCase(const std::vector<std::string>& names, std::string_view name)
{
    for (const auto& n : names)
        if (equalsIgnoringAsciiCase(n, name))
            return true;
    return false;
}

}  // namespace

ProfileText ProfileText::parse(std::string_view bytes)
{
    ProfileText text;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.text.assign(bytes.substr(pos));
            pos = bytes.size();
        } else {
            std::size_t end = nl;
            line.eol = Eol::Lf;
            // end > pos keeps end - 1 from wrapping when the input begins with '\n'. A '\r'
            // anywhere but right before '\n' stays in the text.
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.eol = Eol::CrLf;
            }
            line.text.assign(bytes.substr(pos, end - pos));
            pos = nl + 1;
        }
        text.lines_.push_back(std::move(line));
    }
    return text;
}

// Gives the same answer as parse() followed by value(), but stores no lines and stops at the first
// match. The result is a copy, since info.value points into bytes.
std::optional<std::string> ProfileText::lookup(std::string_view bytes, std::string_view section,
                                               std::string_view key)
{
    bool inSection = false;
    bool firstLine = true;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        auto nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = bytes.size();
        const LineInfo info = classify(bytes.substr(pos, nl - pos), firstLine);
        firstLine = false;
        pos = nl + 1;
        if (info.kind == Kind::Section) {
            if (inSection)
                return std::nullopt;  // the first section of that name has ended
            inSection = equalsIgnoringAsciiCase(info.name, section);
        } else if (inSection && info.kind == Kind::Key && equalsIgnoringAsciiCase(info.name, key)) {
            return std::string(info.value);
        }
    }
    return std::nullopt;
}

std::size_t ProfileText::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineInfo info = classify(lines_[i].text, i == 0);
        if (info.kind == Kind::Section && equalsIgnoringAsciiCase(info.name, section))
            return i;
    }
    return std::string::npos;
}

// Index one past the section's last line: the next header or the line count. Comments and blank
// lines in front of the next header belong to this section.
std::size_t ProfileText::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && classify(lines_[i].text, false).kind != Kind::Section)
        ++i;
    return i;
}

ProfileText::Eol ProfileText::newLineStyle() const
{
    for (const auto& line : lines_)
        if (line.eol != Eol::None)
            return line.eol;
    return Eol::CrLf;
}

std::optional<std::string> ProfileText::value(std::string_view section, std::string_view key) const
{
    const std::size_t header = findSection(section);
    if (header == std::string::npos)
        return std::nullopt;
    const std::size_t end = sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const LineInfo info = classify(lines_[i].text, false);
        if (info.kind == Kind::Key && equalsIgnoringAsciiCase(info.name, key))
            return std::string(info.value);
    }
    return std::nullopt;
}

// Refuses names that classify() would not read back as given: ']' ends a name early, outer blanks
// are trimmed and a line break splits the line. The empty test comes first because front() and
// back() need a character.
bool ProfileText::validSectionName(std::string_view name)
{
    return !name.empty() && !hasLineBreakOrNul(name) && name.find(']') == std::string_view::npos
        && !isBlank(name.front()) && !isBlank(name.back());
}

bool ProfileText::validKeyName(std::string_view name)
{
    return !name.empty() && !hasLineBreakOrNul(name) && name.find('=') == std::string_view::npos
        && name.front() != ';' && name.front() != '[' && !isBlank(name.front())
        && !isBlank(name.back());
}

bool ProfileText::validValue(std::string_view value)
{
    return !hasLineBreakOrNul(value);
}

bool ProfileText::set(std::string_view section, std::string_view key, std::string_view value, ValueForm form)
{
    if (!validSectionName(section) || !validKeyName(key) || !validValue(value))
        return false;
    const Eol style = newLineStyle();
    const std::string keyLine = std::string(key) + '=' + encodeValue(value, form);

    const std::size_t header = findSection(section);
    if (header == std::string::npos) {
        addSection(section);
        lines_.push_back({keyLine, style});
        return true;
    }

    const std::size_t end = sectionEnd(header);
    std::size_t lastKey = header;
    for (std::size_t i = header + 1; i < end; ++i) {
        const LineInfo info = classify(lines_[i].text, false);
        if (info.kind != Kind::Key)
            continue;
        if (equalsIgnoringAsciiCase(info.name, key)) {
            std::string& text = lines_[i].text;
            // Keeps the line up to the value, with its spelling and spacing: "Name =  5" set to 7
            // becomes "Name =  7". Later duplicates of the key stay, but lookups stop at this one.
            text.resize(info.valueStart);
            text += encodeValue(value, form);
            return true;
        }
        lastKey = i;
    }

    // Only the file's last line can lack a line ending; the new line then
    // becomes the last one and keeps the file's "no final newline" shape.
    Line line{keyLine, style};
    if (lines_[lastKey].eol == Eol::None) {
        lines_[lastKey].eol = style;
        line.eol = Eol::None;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), std::move(line));
    return true;
}

bool ProfileText::addSection(std::string_view section)
{
    if (!validSectionName(section))
        return false;
    if (findSection(section) != std::string::npos)
        return true;
    const Eol style = newLineStyle();
    // Without an ending here, serialize() would join the new header to the text of the last line.
    if (!lines_.empty() && lines_.back().eol == Eol::None)
        lines_.back().eol = style;
    lines_.push_back({'[' + std::string(section) + ']', style});
    return true;
}

// Removes duplicates of the key as well, because one left behind would become the value that
// lookups find. Like value(), it searches only the first section of that name.
bool ProfileText::removeKey(std::string_view section, std::string_view key)
{
    const std::size_t header = findSection(section);
    if (header == std::string::npos)
        return false;
    const std::size_t end = sectionEnd(header);
    bool removed = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > header && i < end) {
            const LineInfo info = classify(lines_[i].text, false);
            if (info.kind == Kind::Key && equalsIgnoringAsciiCase(info.name, key)) {
                removed = true;
                continue;
            }
        }
        kept.push_back(std::move(lines_[i]));
    }
    lines_ = std::move(kept);
    return removed;
}

// Drops every section of that name, since a duplicate left behind would become the one lookups
// read. dropping changes only at headers, so lines before the first header are kept.
bool ProfileText::removeSection(std::string_view section)
{
    bool removed = false;
    bool dropping = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineInfo info = classify(lines_[i].text, i == 0);
        if (info.kind == Kind::Section) {
            dropping = equalsIgnoringAsciiCase(info.name, section);
            removed = removed || dropping;
        }
        if (!dropping)
            kept.push_back(std::move(lines_[i]));
    }
    lines_ = std::move(kept);
    return removed;
}

bool ProfileText::hasSection(std::string_view section) const
{
    return findSection(section) != std::string::npos;
}

std::vector<std::string> ProfileText::sections() const
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineInfo info = classify(lines_[i].text, i == 0);
        if (info.kind == Kind::Section && !containsIgnoringCase(names, info.name))
            names.emplace_back(info.name);
    }
    return names;
}

std::vector<std::string> ProfileText::keys(std::string_view section) const
{
    std::vector<std::string> names;
    const std::size_t header = findSection(section);
    if (header == std::string::npos)
        return names;
    const std::size_t end = sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const LineInfo info = classify(lines_[i].text, false);
        if (info.kind == Kind::Key && !containsIgnoringCase(names, info.name))
            names.emplace_back(info.name);
    }
    return names;
}

std::string ProfileText::serialize() const
{
    std::size_t size = 0;
    for (const auto& line : lines_)
        size += line.text.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& line : lines_) {
        out += line.text;
        if (line.eol == Eol::CrLf)
            out += "\r\n";
        else if (line.eol == Eol::Lf)
            out += '\n';
    }
    return out;
}

namespace profile {

// Reads leading blanks, one sign, an optional 0x and digits up to the first other character:
// "12abc" gives 12, "-0x10" gives -16, text without digits gives 0. Values beyond int become
// INT_MIN or INT_MAX.
int parseInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Accumulate the magnitude, stopping once it is past any int.
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT_MAX) + 1;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        magnitude = magnitude * base + digit;
        if (magnitude > kLimit)
            magnitude = kLimit + 1;  // saturated; keeps the product in range
    }
    // kLimit is the magnitude of INT_MIN and does not fit an int before negation, so that case
    // returns the constant.
    if (negative)
        return magnitude >= kLimit ? INT_MIN : -static_cast<int>(magnitude);
    return magnitude >= kLimit ? INT_MAX : static_cast<int>(magnitude);
}

}  // namespace profile

}  // namespace platform
