#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How registry keys and values are spelled in the profile-format store.
//
//   [Software\Maker\Product]      one section per key path
//   @=s:default text              the default value (empty name)
//   Port=n:8000                   a number (decimal, 32 bits)
//   Title=s:any text              a string
//   Notes=x:two%0Alines           a string holding CR, LF or NUL: '%' and
//                                 those bytes as %XX
//
// Value names that a profile key cannot hold as they are (the empty name,
// '=', '%', control bytes, a leading ';' '[' '@' or blank, a trailing blank)
// are written with %XX escapes. A value line without a known prefix, as a
// person may type it, reads as a string.
namespace platform::registry::codec {

// The key path without leading/trailing backslashes; nullopt when a part is
// empty or the path holds ']', a line break or NUL, or blanks at either end.
// The empty path (the hive's root) is returned as "".
std::optional<std::string> normalizeKeyPath(std::string_view keyPath);

std::string encodeValueName(std::string_view name);
std::string decodeValueName(std::string_view stored);

std::string encodeString(std::string_view text);
std::string encodeNumber(std::uint32_t number);

// nullopt when the stored value is of the other type or malformed.
std::optional<std::string> decodeString(std::string_view stored);
std::optional<std::uint32_t> decodeNumber(std::string_view stored);

}  // namespace platform::registry::codec
