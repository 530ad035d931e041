/*
 * Converts automation values from one type to another, prints them as text, and translates type
 * names and hex. convertTo first settles equal types, Empty, Bytes and String targets. What
 * remains becomes a Number, through parseNumber for text or numberOf for typed values, and
 * fromNumber checks it against the target's range. VarType, kTypeNames and the alternatives of the
 * std::variant inside Variant must keep the same order, because plain casts link their positions.
 */
#include "platform/automation/variant.h"

#include "platform/automation/ascii.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::automation {

namespace {

// Indexed by the value of VarType; parseVarType casts the index back, so a misplaced entry would
// silently yield the wrong type.
constexpr std::array<const char*, 8> kTypeNames = {"Empty", "Bool", "I2", "I4", "R4", "R8", "String", "Bytes"};

using ascii::equalsNoCase;

bool isNumeric(VarType t)
{
    return t == VarType::Bool || t == VarType::I2 || t == VarType::I4 || t == VarType::R4 || t == VarType::R8;
}

// Numeric source values travel as one of two forms: an exact integer (Bool,
// I2, I4) or a double (R4, R8, parsed text with a fraction).
struct Number {
    // Selects the member that counts; the other one stays zero.
    bool isInteger = true;
    std::int64_t integer = 0;
    double real = 0.0;
};

Number numberOf(const Variant& v)
{
    switch (v.type()) {
    case VarType::Bool:
        return {true, v.asBool() ? -1 : 0, 0.0};
    case VarType::I2:
        return {true, v.asI2(), 0.0};
    case VarType::I4:
        return {true, v.asI4(), 0.0};
    case VarType::R4:
        return {false, 0, static_cast<double>(v.asR4())};
    case VarType::R8:
        return {false, 0, v.asR8()};
    // convertTo asks isNumeric first, so its calls do not get here.
    default:
        return {};
    }
}

// Strict parse of a whole text as a number. Integers stay exact; anything
// else that parses completely as a floating value becomes a double.
ConvertError parseNumber(std::string_view text, Number& n)
{
    if (text.empty())
        return ConvertError::TypeMismatch;
    std::string_view body = text;
    if (body.front() == '+') {
        body.remove_prefix(1);  // from_chars takes '-' but not '+'
        // Refuses a second sign; otherwise "+-5" would be read as -5.
        if (body.empty() || body.front() == '-' || body.front() == '+')
            return ConvertError::TypeMismatch;
    }
    const char* first = body.data();
    const char* last = body.data() + body.size();

    // 64 bits hold more than I2 or I4 can, so "70000" parses here and toInteger reports the
    // overflow for I2. "12.5" stops at the point and goes on to the floating parse.
    std::int64_t i = 0;
    auto ri = std::from_chars(first, last, i);
    if (ri.ec == std::errc() && ri.ptr == last) {
        n = {true, i, 0.0};
        return ConvertError::None;
    }
    // from_chars consumes all the digits even when the value is too large, so reaching the end
    // means the whole text was an integer.
    if (ri.ec == std::errc::result_out_of_range && ri.ptr == last)
        return ConvertError::Overflow;

    double d = 0.0;
    auto rd = std::from_chars(first, last, d, std::chars_format::general);
    // Trailing characters are checked before the range, so "1e999x" is a TypeMismatch while
    // "1e999" is an Overflow.
    if (rd.ptr != last || (rd.ec != std::errc() && rd.ec != std::errc::result_out_of_range))
        return ConvertError::TypeMismatch;
    if (rd.ec == std::errc::result_out_of_range)
        return ConvertError::Overflow;
    n = {false, 0, d};
    return ConvertError::None;
}

template <typename Int>
ConvertError toInteger(const Number& n, Int& out)
{
    constexpr auto lo = std::numeric_limits<Int>::min();
    constexpr auto hi = std::numeric_limits<Int>::max();
    if (n.isInteger) {
        if (n.integer < lo || n.integer > hi)
            return ConvertError::Overflow;
        out = static_cast<Int>(n.integer);
        return ConvertError::None;
    }
    // NaN compares false with both bounds and would slip through the range check into a cast with
    // undefined behaviour.
    if (std::isnan(n.real))
        return ConvertError::Overflow;
    // Round half to even, as the classic conversion does.
    const double r = std::nearbyint(n.real);
    // The range is checked after rounding: for I2, 32767.4 becomes 32767 and fits, while 32767.5
    // becomes 32768 and overflows. Infinities fail here too.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return ConvertError::Overflow;
    out = static_cast<Int>(r);
    return ConvertError::None;
}

double toDouble(const Number& n) { return n.isInteger ? static_cast<double>(n.integer) : n.real; }

// Must be called with the value's own type: a float 0.1 prints as "0.1", but widened to double it
// would print as "0.10000000149011612". The shortest form of a double takes at most 24 characters,
// so the buffer is large enough.
template <typename T>
std::string shortestText(T value)
{
    std::array<char, 64> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), r.ptr);
}

// Assigns out only on success, which is how convertTo keeps its promise to leave out untouched on
// error.
ConvertError fromNumber(const Number& n, VarType target, Variant& out)
{
    switch (target) {
    case VarType::Bool:
        // Compares without rounding, so 0.5 is true; NaN is true as well, being unequal to zero.
        out = Variant(n.isInteger ? n.integer != 0 : n.real != 0.0);
        return ConvertError::None;
    case VarType::I2: {
        std::int16_t v = 0;
        const ConvertError e = toInteger(n, v);
        if (e == ConvertError::None)
            out = Variant(v);
        return e;
    }
    case VarType::I4: {
        std::int32_t v = 0;
        const ConvertError e = toInteger(n, v);
        if (e == ConvertError::None)
            out = Variant(v);
        return e;
    }
    case VarType::R4: {
        const double d = toDouble(n);
        // Only finite values can overflow, such as 1e39; infinities and NaN carry over to float
        // unchanged.
        if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return ConvertError::Overflow;
        out = Variant(static_cast<float>(d));
        return ConvertError::None;
    }
    case VarType::R8:
        out = Variant(toDouble(n));
        return ConvertError::None;
    default:
        return ConvertError::TypeMismatch;
    }
}

}  // namespace

const char* varTypeName(VarType type)
{
    const auto i = static_cast<std::size_t>(type);
    // A value outside the enum, even a negative one, turns into an index past the table and gives
    // "?".
    return i < kTypeNames.size() ? kTypeNames[i] : "?";
}

bool parseVarType(std::string_view name, VarType& type)
{
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (equalsNoCase(name, kTypeNames[i])) {
            type = static_cast<VarType>(i);
            return true;
        }
    }
    return false;
}

Variant Variant::zero(VarType type)
{
    switch (type) {
    case VarType::Empty:
        return Variant();
    case VarType::Bool:
        return Variant(false);
    case VarType::I2:
        // The explicit width picks the I2 constructor; a plain 0 would make an I4.
        return Variant(std::int16_t{0});
    case VarType::I4:
        return Variant(std::int32_t{0});
    case VarType::R4:
        return Variant(0.0f);
    case VarType::R8:
        return Variant(0.0);
    case VarType::String:
        return Variant(std::string());
    case VarType::Bytes:
        return Variant(Bytes());
    }
    return Variant();
}

// The order of the checks matters: each one narrows what the later ones have to handle. out may be
// this same object, since the value is read before out is assigned.
ConvertError Variant::convertTo(VarType target, Variant& out) const
{
    const VarType source = type();
    if (source == target) {
        out = *this;
        return ConvertError::None;
    }
    // Both Empty cases come before the Bytes check, which would otherwise refuse clearing a buffer
    // or making an empty one.
    if (target == VarType::Empty) {
        out = Variant();
        return ConvertError::None;
    }
    if (source == VarType::Empty) {
        out = zero(target);
        return ConvertError::None;
    }
    if (source == VarType::Bytes || target == VarType::Bytes)
        return ConvertError::TypeMismatch;

    if (target == VarType::String) {
        out = Variant(toString());
        return ConvertError::None;
    }
    if (source == VarType::String) {
        const std::string& text = asString();
        // Text other than the two words falls through to the number parse: "0" is false, "2" is
        // true and "yes" is a TypeMismatch.
        if (target == VarType::Bool) {
            if (equalsNoCase(text, "true")) {
                out = Variant(true);
                return ConvertError::None;
            }
            if (equalsNoCase(text, "false")) {
                out = Variant(false);
                return ConvertError::None;
            }
        }
        Number n;
        const ConvertError e = parseNumber(text, n);
        if (e != ConvertError::None)
            return e;
        return fromNumber(n, target, out);
    }
    if (isNumeric(source))
        return fromNumber(numberOf(*this), target, out);
    return ConvertError::TypeMismatch;
}

std::string Variant::toString() const
{
    switch (type()) {
    case VarType::Empty:
        return {};
    case VarType::Bool:
        return asBool() ? "true" : "false";
    case VarType::I2:
        return std::to_string(asI2());
    case VarType::I4:
        return std::to_string(asI4());
    case VarType::R4:
        return shortestText(asR4());
    case VarType::R8:
        return shortestText(asR8());
    case VarType::String:
        return asString();
    case VarType::Bytes:
        return toHex(asBytes());
    }
    return {};
}

std::string toHex(const Variant::Bytes& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first: 0x4f gives '4', then 'f'.
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 0x0f]);
    }
    return s;
}

bool fromHex(std::string_view hex, Variant::Bytes& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Decoded into a local buffer, so a bad digit halfway leaves the caller's bytes unchanged.
    // Empty text succeeds and gives an empty buffer.
    Variant::Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "4F" gives 4 * 16 + 15 = 79.
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    bytes = std::move(out);
    return true;
}

}  // namespace platform::automation
