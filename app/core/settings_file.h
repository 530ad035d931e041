#pragma once
// The settings file (Lumo.ini in the program folder): single reads and
// writes through the platform's profile functions, never cached, and the
// three conversions its values go through.
//
// Reading rule: a reader passes a buffer of 256 characters (50 for a few
// keys) and a default text; it gets the stored text cut to the buffer less
// one, the default when the file or key is missing, and an empty text for a
// key present with an empty value.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace app::core::settings {

inline constexpr int kBuffer = 256;
inline constexpr int kShortBuffer = 50;

QString readValue(const std::filesystem::path& ini, const char* section, const char* key, const QString& def,
                  int buffer = kBuffer);
// False when the file cannot be written; callers carry on (a read-only
// program folder keeps the values in memory only).
bool writeValue(const std::filesystem::path& ini, const char* section, const char* key, const QString& value);

// "number": the leading decimal number of the text (blanks, an optional
// sign, digits, an optional fraction); 0 when the text does not start with
// one.
double leadingNumber(const QString& text);
// A number rounded to the nearest integer (halves to the even neighbour);
// nullopt when the result does not fit the target.
std::optional<std::int16_t> roundToInt16(double value);
std::optional<std::int32_t> roundToInt32(double value);
// "integer text": the whole text is an integer (an optional sign and digits)
// that fits 16 bits; nullopt otherwise (empty, a fraction, other characters).
std::optional<std::int16_t> integerText16(const QString& text);
// "Boolean text": True or False in any case, or an integer text (0 False,
// anything else True); nullopt otherwise.
std::optional<bool> booleanText(const QString& text);
// The decimal text of a number as the program writes it: plain, without
// leading zeros or blanks, with a fraction only when it has one.
QString numberText(double value);

}  // namespace app::core::settings
