#pragma once

// Variant: the one value type of the automation layer. A control's methods,
// properties and events take and give Variants; hosts build them from script
// text or from their own typed values.
//
// Types: Empty, Bool, I2 (int16), I4 (int32), R4 (float), R8 (double),
// String (UTF-8) and Bytes (a caller-owned byte buffer that a method reads or
// fills in place).
//
// Conversion (convertTo) follows the classic change-type rules:
//   - numeric <-> numeric with a range check: a value that does not fit the
//     target is Overflow, never a wrap; floating values round to the nearest
//     integer (ties to even); NaN to an integer is Overflow;
//   - Bool -> number gives -1 (true) or 0; number -> Bool is "non-zero";
//   - String -> number is a strict parse of the whole text (no spaces, no
//     trailing characters): "12x" is TypeMismatch, "70000" to I2 is Overflow;
//   - String -> Bool takes "true"/"false" (any case) or a number;
//   - number/Bool -> String gives the decimal text ("true"/"false" for Bool;
//     the shortest text that reads back to the same R4/R8);
//   - Empty -> anything gives that type's zero value; anything -> Empty clears;
//   - Bytes converts only to Bytes and Empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::automation {

enum class VarType { Empty, Bool, I2, I4, R4, R8, String, Bytes };

enum class ConvertError { None, TypeMismatch, Overflow };

// "Empty", "Bool", "I2", ... as printed by hosts.
const char* varTypeName(VarType type);
// The reverse of varTypeName, case-insensitive; false for an unknown name.
bool parseVarType(std::string_view name, VarType& type);

class Variant {
public:
    using Bytes = std::vector<std::uint8_t>;

    Variant() = default;
    Variant(bool v) : value_(v) {}
    Variant(std::int16_t v) : value_(v) {}
    Variant(std::int32_t v) : value_(v) {}
    Variant(float v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(std::string_view v) : value_(std::string(v)) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(Bytes v) : value_(std::move(v)) {}

    // The zero value of a type: false, 0, 0.0, "", an empty buffer.
    static Variant zero(VarType type);
    // A zeroed buffer of the given size.
    static Variant buffer(std::size_t size) { return Variant(Bytes(size, 0)); }

    VarType type() const { return static_cast<VarType>(value_.index()); }
    bool isEmpty() const { return type() == VarType::Empty; }
    const char* typeName() const { return varTypeName(type()); }

    // Typed access. The held type must match (checked: a mismatch throws
    // std::bad_variant_access); use convertTo() to change types.
    bool asBool() const { return std::get<bool>(value_); }
    std::int16_t asI2() const { return std::get<std::int16_t>(value_); }
    std::int32_t asI4() const { return std::get<std::int32_t>(value_); }
    float asR4() const { return std::get<float>(value_); }
    double asR8() const { return std::get<double>(value_); }
    const std::string& asString() const { return std::get<std::string>(value_); }
    const Bytes& asBytes() const { return std::get<Bytes>(value_); }
    // The buffer itself, for methods that fill a caller's buffer in place.
    Bytes& bytes() { return std::get<Bytes>(value_); }

    // Converts this value to `target` into `out` (out is left untouched on
    // error). Converting to the held type copies.
    ConvertError convertTo(VarType target, Variant& out) const;

    // Plain text of the value for printing: numbers in decimal, Bool as
    // "true"/"false", String as is, Bytes as lower-case hex, Empty as "".
    std::string toString() const;

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, float, double, std::string, Bytes>
        value_;
};

// Lower-case hex of a byte buffer, two digits per byte, no separators.
std::string toHex(const Variant::Bytes& bytes);
// Parses toHex output (either case, even length); false on a bad digit.
bool fromHex(std::string_view hex, Variant::Bytes& bytes);

}  // namespace platform::automation
