/*
 * Translates value names and typed values to and from text that fits on one profile line, and
 * brings key paths to one form. A two-character prefix on each written value records its type, and
 * the decoders choose by it. Encoders and decoders must change together, since stores already
 * written depend on the same prefixes and escapes.
 */
#include "platform/registry/registry_codec.h"

#include "platform/profile/profile_text.h"

#include <charconv>

namespace platform::registry::codec {

namespace {

constexpr std::string_view kDefaultValueName = "@";
constexpr std::string_view kStringPrefix = "s:";
constexpr std::string_view kEscapedStringPrefix = "x:";
constexpr std::string_view kNumberPrefix = "n:";

void appendEscape(std::string& out, unsigned char byte)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // The byte is unsigned, so both table indexes stay within 0 to 15; a line feed (0x0A) becomes
    // "%0A".
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes %XX escapes; a '%' not followed by two hex digits stays as it is.
std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigit(text[i + 1]);
            const int lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // With the loop's own step this passes the whole escape, so a decoded '%' is not
                // examined again: "%2541" becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::optional<std::string> normalizeKeyPath(std::string_view keyPath)
{
    while (!keyPath.empty() && keyPath.front() == '\\')
        keyPath.remove_prefix(1);
    while (!keyPath.empty() && keyPath.back() == '\\')
        keyPath.remove_suffix(1);
    // The root must return before the check below, because validSectionName refuses an empty name.
    if (keyPath.empty())
        return std::string();
    if (keyPath.find("\\\\") != std::string_view::npos
        || !ProfileText::validSectionName(keyPath))
        return std::nullopt;
    return std::string(keyPath);
}

std::string encodeValueName(std::string_view name)
{
    if (name.empty())
        return std::string(kDefaultValueName);
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        const bool first = i == 0;
        const bool last = i + 1 == name.size();
        // Escaping '%' itself keeps decoding unambiguous, and a leading '@' is escaped so that a
        // value named "@" is stored as "%40", apart from the default value. "a=b" becomes "a%3Db";
        // blanks inside a name stay.
        const bool escape = b < 0x20 || b == 0x7F || b == '%' || b == '='
            || (first && (b == ';' || b == '[' || b == '@')) || ((first || last) && b == ' ');
        if (escape)
            appendEscape(out, b);
        else
            out += name[i];
    }
    return out;
}

std::string decodeValueName(std::string_view stored)
{
    if (stored == kDefaultValueName)
        return std::string();
    return unescape(stored);
}

std::string encodeString(std::string_view text)
{
    // The explicit length 3 is needed because a plain literal would end at the NUL and leave it
    // out of the search.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos)
        return std::string(kStringPrefix) + std::string(text);
    std::string out(kEscapedStringPrefix);
    for (char c : text) {
        if (c == '%' || c == '\r' || c == '\n' || c == '\0')
            appendEscape(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

std::string encodeNumber(std::uint32_t number)
{
    return std::string(kNumberPrefix) + std::to_string(number);
}

std::optional<std::string> decodeString(std::string_view stored)
{
    // Only the first prefix is removed, so the text "n:5", stored as "s:n:5", comes back whole and
    // is not taken for a number.
    if (stored.substr(0, 2) == kStringPrefix)
        return std::string(stored.substr(2));
    if (stored.substr(0, 2) == kEscapedStringPrefix)
        return unescape(stored.substr(2));
    if (stored.substr(0, 2) == kNumberPrefix)
        return std::nullopt;
    return std::string(stored);
}

std::optional<std::uint32_t> decodeNumber(std::string_view stored)
{
    if (stored.substr(0, 2) != kNumberPrefix)
        return std::nullopt;
    const std::string_view digits = stored.substr(2);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return std::nullopt;
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The digits must fill the rest of the text and fit 32 bits: "n:80x" stops early and
    // "n:4294967296" is out of range, so both give nullopt.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

}  // namespace platform::registry::codec
