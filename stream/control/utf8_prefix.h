#pragma once
// Cutting UTF-8 text to a byte limit without splitting a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace stream::control {

// At most `maxBytes` bytes of `text`, never ending inside a character.
std::string utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace stream::control
