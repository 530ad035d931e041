/*
 * Decodes UTF-8 text one character at a time and writes one byte for each into a zero-filled
 * field, stopping at the end of the text or of the field.
 */
#include "lumo/camera/password_field.h"

namespace lumo {

PasswordField makePasswordField(std::string_view text)
{
    PasswordField field{};
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < text.size() && out < field.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            cp = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            length = 4;
        }
        // A lead byte that fits no pattern leaves length 0; a sequence cut off by the end of the
        // text fails here, before its absent bytes are read.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (cont & 0x3F);
        }
        // Skips one byte only, so C3 41 gives '?' and then 'A'.
        if (!valid) {
            field[out++] = '?';
            ++i;
            continue;
        }
        // C3 A9 decodes to 0xE9 and is stored as such; E2 82 AC gives 0x20AC and becomes '?'.
        field[out++] = cp <= 0xFF ? static_cast<std::uint8_t>(cp) : static_cast<std::uint8_t>('?');
        i += length;
    }
    return field;
}

}  // namespace lumo
