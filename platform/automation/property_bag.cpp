/*
 * Turns an ordered list of named, typed values into text and back, stores that text in a file, and
 * moves single values between the list and a control's variables. Reading checks each line against
 * its declared type; a line that fails but has a usable name stays as an unreadable entry with its
 * raw text, which writing puts back. Both set() and fromText() look a name up before appending, so
 * names stay unique without regard to case. PropertyExchange works on top of this: its typed
 * overloads share one template, and the first failure turns every later exchange into a no-op.
 */
#include "platform/automation/property_bag.h"

#include "platform/automation/ascii.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <type_traits>
#include <unistd.h>

namespace platform::automation {

namespace {

// Escaping line breaks is what keeps a value on one line, since fromText() splits at every '\n'
// before it looks at quotes.
std::string escapeString(const std::string& s)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : s) {
        // Without the unsigned view, UTF-8 bytes from 0x80 up could be negative where char is
        // signed and would pass the `< 0x20` test as control characters.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The two hex digits are the high and low half of the byte: 0x1f gives 1 and f,
            // written as \x1f.
            if (u < 0x20 || u == 0x7f) {
                out += "\\x";
                out += digits[u >> 4];
                out += digits[u & 0x0f];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Reverses escapeString() and is strict about it: an unknown escape or a stray quote fails the
// whole string. `out` is assigned only on success.
bool unescapeString(std::string_view text, std::string& out)
{
    // The size test matters for a lone quote, which is front and back at once and would otherwise
    // count as a complete string.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    text = text.substr(1, text.size() - 2);
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return false;  // an unescaped quote inside
        if (c != '\\') {
            s += c;
            continue;
        }
        // Catches a backslash right before the closing quote, as in "abc\", where nothing is left
        // to escape once the outer quotes are cut off.
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\':
            s += '\\';
            break;
        case '"':
            s += '"';
            break;
        case 'n':
            s += '\n';
            break;
        case 'r':
            s += '\r';
            break;
        case 't':
            s += '\t';
            break;
        case 'x': {
            Variant::Bytes b;
            // `i` stands on the 'x' and both digits must lie inside the text. For \x41 that is
            // index 1 of 4 characters, and 3 < 4 passes; for \x4 the size is 3 and the test
            // refuses it.
            if (i + 2 >= text.size() || !fromHex(text.substr(i + 1, 2), b))
                return false;
            s += static_cast<char>(b[0]);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    out = std::move(s);
    return true;
}

// Succeeds only if the number uses up the whole text, so "12abc" fails. std::from_chars ignores
// the locale, skips no leading blanks, takes no leading '+' and reports values out of range, so
// "70000" fails for an I2.
template <typename T>
bool parseWhole(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(text.data(), last, value);
    return r.ec == std::errc() && r.ptr == last;
}

// `value` is assigned only when the text fits the type. The text starts right after the '=', so a
// blank there makes a number unreadable: "Timeout:I4= 500" is refused.
bool parseValue(VarType type, std::string_view text, Variant& value)
{
    switch (type) {
    case VarType::Empty:
        if (!text.empty())
            return false;
        value = Variant();
        return true;
    case VarType::Bool:
        if (ascii::equalsNoCase(text, "true"))
            value = Variant(true);
        else if (ascii::equalsNoCase(text, "false"))
            value = Variant(false);
        else
            return false;
        return true;
    case VarType::I2: {
        std::int16_t v = 0;
        if (!parseWhole(text, v))
            return false;
        value = Variant(v);
        return true;
    }
    case VarType::I4: {
        std::int32_t v = 0;
        if (!parseWhole(text, v))
            return false;
        value = Variant(v);
        return true;
    }
    case VarType::R4: {
        float v = 0;
        if (!parseWhole(text, v))
            return false;
        value = Variant(v);
        return true;
    }
    case VarType::R8: {
        double v = 0;
        if (!parseWhole(text, v))
            return false;
        value = Variant(v);
        return true;
    }
    case VarType::String: {
        std::string s;
        if (!unescapeString(text, s))
            return false;
        value = Variant(std::move(s));
        return true;
    }
    case VarType::Bytes: {
        Variant::Bytes b;
        if (!fromHex(text, b))
            return false;
        value = Variant(std::move(b));
        return true;
    }
    }
    return false;
}

// Only strings are quoted; this has to stay in step with parseValue(), which expects quotes for
// String and for no other type.
std::string valueText(const Variant& v)
{
    return v.type() == VarType::String ? escapeString(v.asString()) : v.toString();
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// Each refused form would not survive a round trip through the text: a leading '#' reads as a
// comment, outer blanks are trimmed away, ':' and '=' end the name, and a line break splits the
// line.
bool PropertyBag::isValidName(std::string_view name)
{
    if (name.empty() || name.front() == '#' || name.front() == ' ' || name.back() == ' ')
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ':' || c == '=' || u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

// The pointer goes into entries_ and must not be kept across an append or an erase.
PropertyBag::Entry* PropertyBag::findEntry(std::string_view name)
{
    for (Entry& e : entries_) {
        if (ascii::equalsNoCase(e.name, name))
            return &e;
    }
    return nullptr;
}

const PropertyBag::Entry* PropertyBag::findEntry(std::string_view name) const
{
    // The cast is sound because the non-const overload changes nothing, and the result is const
    // again.
    return const_cast<PropertyBag*>(this)->findEntry(name);
}

bool PropertyBag::set(std::string_view name, Variant value)
{
    if (!isValidName(name))
        return false;
    // The stored spelling of the name stays. Marking the entry readable and dropping rawLine lets
    // a new value replace a corrupt line, which toText() would otherwise write back.
    if (Entry* e = findEntry(name)) {
        e->value = std::move(value);
        e->readable = true;
        e->rawLine.clear();
        return true;
    }
    entries_.push_back(Entry{std::string(name), std::move(value), true, {}});
    return true;
}

// Separates Missing from Unreadable because exchangeValue() gives the default for the first and
// fails on the second. `value` is written only for Found.
PropertyBag::Lookup PropertyBag::lookup(std::string_view name, Variant& value) const
{
    const Entry* e = findEntry(name);
    if (!e)
        return Lookup::Missing;
    if (!e->readable)
        return Lookup::Unreadable;
    value = e->value;
    return Lookup::Found;
}

bool PropertyBag::contains(std::string_view name) const
{
    return findEntry(name) != nullptr;
}

bool PropertyBag::remove(std::string_view name)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (ascii::equalsNoCase(it->name, name)) {
            // Returning right after the erase avoids using the invalidated iterator, and as names
            // are unique there is no second match to look for.
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> PropertyBag::names() const
{
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(e.name);
    return out;
}

// Comments and blank lines do not come back, since fromText() makes no entries for them.
std::string PropertyBag::toText() const
{
    std::string text;
    for (const Entry& e : entries_) {
        if (!e.readable) {
            text += e.rawLine;
        } else {
            text += e.name;
            text += ':';
            text += e.value.typeName();
            text += '=';
            text += valueText(e.value);
        }
        text += '\n';
    }
    return text;
}

int PropertyBag::fromText(std::string_view text)
{
    entries_.clear();
    int bad = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        // Without a final newline `nl` is npos, so substr() takes all that remains and the next
        // step empties `text`, which ends the loop.
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;

        // Only the first ':' and '=' count, so a quoted value may hold both. In "Timeout:I4=500"
        // they are at 7 and 10: the name is the 7 characters before the colon, the type is the 2
        // from index 8, and the value starts at 11. With neither present, the whole line is taken
        // as the name.
        const std::size_t colon = line.find(':');
        const std::size_t equals = line.find('=');
        const std::size_t nameEnd = std::min(colon, equals);
        const std::string_view name = trimmed(line.substr(0, nameEnd));
        Variant value;
        VarType type = VarType::Empty;
        // The position tests must come first, as they make the substr() arithmetic valid. "A=5"
        // has no colon and stops there, leaving an unreadable entry "A".
        const bool readable = colon != std::string_view::npos && equals != std::string_view::npos && colon < equals
                              && parseVarType(line.substr(colon + 1, equals - colon - 1), type)
                              && parseValue(type, line.substr(equals + 1), value);
        if (!isValidName(name)) {
            ++bad;
            continue;  // nothing to attach the line to
        }
        if (!readable)
            ++bad;
        // For a repeated name the last line wins in the place of the first, even if it is the
        // unreadable one. Unlike set(), this also takes over the new spelling.
        if (Entry* e = findEntry(name))
            *e = Entry{std::string(name), std::move(value), readable, readable ? std::string() : std::string(raw)};
        else
            entries_.push_back(
                Entry{std::string(name), std::move(value), readable, readable ? std::string() : std::string(raw)});
    }
    return bad;
}

bool PropertyBag::saveToFile(const std::filesystem::path& file, std::string* error) const
{
    // Reads errno when called, which is why the failure paths below save it and restore it around
    // close() and unlink().
    auto failWith = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return false;
    };
    const std::string text = toText();
    // The temporary file sits beside the target because rename() cannot cross file systems.
    // mkstemp() needs the six trailing X characters and overwrites them in place.
    std::string tmp = file.string() + ".XXXXXX";
    const int fd = mkstemp(tmp.data());  // created 0600
    if (fd < 0)
        return failWith("cannot create " + tmp);
    std::size_t done = 0;
    // write() may take only part of the data, so `done` advances by what was accepted; a call
    // interrupted by a signal is repeated.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return failWith("cannot write " + tmp);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return failWith("cannot write " + tmp);
    }
    // The data has been flushed and the descriptor closed by now, so other readers of the name
    // find either the old file or the complete new one.
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return failWith("cannot replace " + file.string());
    }
    return true;
}

bool PropertyBag::loadFromFile(const std::filesystem::path& file, int* badLines, std::string* error)
{
    // Clearing first makes the bag empty on every failure path; the text is parsed only after the
    // whole file has been read.
    entries_.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = "cannot read " + file.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const int bad = fromText(text);
    if (badLines)
        *badLines = bad;
    return true;
}

// Returns false so that callers can record the failure and leave in one statement.
bool PropertyExchange::fail(std::string_view name)
{
    failed_ = true;
    failedName_ = std::string(name);
    return false;
}

// Shared body of the typed overloads. `type` selects the conversion and T selects the accessor, so
// the two must agree. On failure `value` is left alone, because the conversion goes into a
// separate variant.
template <typename T>
bool PropertyExchange::exchangeValue(std::string_view name, T& value, const T& def, VarType type)
{
    if (failed_)
        return false;
    // Saving can fail too, on a name that set() refuses; values saved before that stay in the bag.
    if (mode_ == Mode::Save) {
        if (!bag_.set(name, Variant(value)))
            return fail(name);
        return true;
    }
    Variant stored;
    switch (bag_.lookup(name, stored)) {
    case PropertyBag::Lookup::Missing:
        value = def;
        return true;
    case PropertyBag::Lookup::Unreadable:
        return fail(name);
    case PropertyBag::Lookup::Found:
        break;
    }
    Variant converted;
    if (stored.convertTo(type, converted) != ConvertError::None)
        return fail(name);
    if constexpr (std::is_same_v<T, bool>)
        value = converted.asBool();
    else if constexpr (std::is_same_v<T, std::int16_t>)
        value = converted.asI2();
    else if constexpr (std::is_same_v<T, std::int32_t>)
        value = converted.asI4();
    else if constexpr (std::is_same_v<T, float>)
        value = converted.asR4();
    else if constexpr (std::is_same_v<T, double>)
        value = converted.asR8();
    else
        value = converted.asString();
    return true;
}

bool PropertyExchange::exchangeVersion(std::uint32_t& version, std::uint32_t current)
{
    if (failed_)
        return false;
    // Stored as I4 holding the 32 bits of the version.
    std::int32_t bits = static_cast<std::int32_t>(mode_ == Mode::Save ? current : version);
    if (!exchangeValue(kVersionName, bits, static_cast<std::int32_t>(current), VarType::I4))
        return false;
    version = mode_ == Mode::Save ? current : static_cast<std::uint32_t>(bits);
    return true;
}

bool PropertyExchange::exchange(std::string_view name, bool& value, bool def)
{
    return exchangeValue(name, value, def, VarType::Bool);
}

bool PropertyExchange::exchange(std::string_view name, std::int16_t& value, std::int16_t def)
{
    return exchangeValue(name, value, def, VarType::I2);
}

bool PropertyExchange::exchange(std::string_view name, std::int32_t& value, std::int32_t def)
{
    return exchangeValue(name, value, def, VarType::I4);
}

bool PropertyExchange::exchange(std::string_view name, float& value, float def)
{
    return exchangeValue(name, value, def, VarType::R4);
}

bool PropertyExchange::exchange(std::string_view name, double& value, double def)
{
    return exchangeValue(name, value, def, VarType::R8);
}

bool PropertyExchange::exchange(std::string_view name, std::string& value, std::string_view def)
{
    // exchangeValue() deduces T from both the value and the default, so the default has to be a
    // std::string as well.
    const std::string d(def);
    return exchangeValue(name, value, d, VarType::String);
}

}  // namespace platform::automation
