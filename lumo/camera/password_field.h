#pragma once
// The 8-byte password field of the camera protocol. Texts arrive as UTF-8;
// on the wire each character takes one byte (ISO 8859-1), so the field is
// cut after 8 characters and never in the middle of one. A character outside
// that encoding becomes '?'. Shorter texts are padded with zero bytes.

#include <array>
#include <cstdint>
#include <string_view>

namespace lumo {

using PasswordField = std::array<std::uint8_t, 8>;

PasswordField makePasswordField(std::string_view utf8Text);

// First 8 characters of a text as single bytes, zero-padded (camera ids and
// other fixed 8-byte text fields use the same rule).
inline PasswordField makeTextField8(std::string_view utf8Text) { return makePasswordField(utf8Text); }

}  // namespace lumo
