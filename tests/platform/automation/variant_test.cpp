/*
 * Pins down how Variant converts, prints and gives access to its values. Most rules sit in one
 * table of conversions, each run through convertTo and checked for its error code, its result and,
 * on failure, an unchanged output. The other tests cover exact round trips of doubles through
 * text, type names and their parsing, the hex codec, and the typed accessors, which refuse a wrong
 * type where convertTo would convert.
 */
#include "platform/automation/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform::automation {
namespace {

// One row of the conversion table: `in` is converted to type `to`. Rows that expect an error leave
// `expected` as an empty Variant, since it is not looked at.
struct ConvertCase {
    const char* what;
    Variant in;
    VarType to;
    ConvertError error;
    Variant expected;  // checked when error is None
};

TEST(Variant, ChangeTypeTable)
{
    // NaN compares false with both ends of a range, so a check written only as "below minimum or
    // above maximum" would let it through; its row expects Overflow.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Doubles are rounded before the range check, with halves going to the even neighbour: 2.5
    // gives 2, 3.5 gives 4, and 2147483647.4 still fits I4 as 2147483647. True becomes -1 in
    // numeric types, and any nonzero number becomes true, so 0.1 is not rounded to 0 first. Text
    // that is no number as a whole gives TypeMismatch, whereas a well-formed number out of range,
    // such as "70000" for I2, gives Overflow. Empty converts to the target's zero value, and Bytes
    // convert neither to nor from text.
    const ConvertCase cases[] = {
        // numeric <-> numeric with range check
        {"I4 fits I2", Variant(std::int32_t{-32768}), VarType::I2, ConvertError::None, Variant(std::int16_t{-32768})},
        {"I4 over I2", Variant(std::int32_t{32768}), VarType::I2, ConvertError::Overflow, {}},
        {"I4 under I2", Variant(std::int32_t{-70000}), VarType::I2, ConvertError::Overflow, {}},
        {"I2 to I4", Variant(std::int16_t{-5}), VarType::I4, ConvertError::None, Variant(std::int32_t{-5})},
        {"R8 rounds half to even", Variant(2.5), VarType::I4, ConvertError::None, Variant(std::int32_t{2})},
        {"R8 rounds half to even up", Variant(3.5), VarType::I2, ConvertError::None, Variant(std::int16_t{4})},
        {"R8 negative half", Variant(-2.5), VarType::I2, ConvertError::None, Variant(std::int16_t{-2})},
        {"R8 just inside I4", Variant(2147483647.4), VarType::I4, ConvertError::None, Variant(std::int32_t{2147483647})},
        {"R8 over I4", Variant(1e10), VarType::I4, ConvertError::Overflow, {}},
        {"NaN to I2", Variant(nan), VarType::I2, ConvertError::Overflow, {}},
        {"R8 over R4", Variant(1e39), VarType::R4, ConvertError::Overflow, {}},
        {"R8 to R4", Variant(0.25), VarType::R4, ConvertError::None, Variant(0.25f)},
        {"R4 to R8", Variant(0.5f), VarType::R8, ConvertError::None, Variant(0.5)},
        {"I4 to R8", Variant(std::int32_t{-7}), VarType::R8, ConvertError::None, Variant(-7.0)},
        // bool <-> numeric
        {"true to I2", Variant(true), VarType::I2, ConvertError::None, Variant(std::int16_t{-1})},
        {"true to I4", Variant(true), VarType::I4, ConvertError::None, Variant(std::int32_t{-1})},
        {"false to I4", Variant(false), VarType::I4, ConvertError::None, Variant(std::int32_t{0})},
        {"true to R8", Variant(true), VarType::R8, ConvertError::None, Variant(-1.0)},
        {"I2 0 to Bool", Variant(std::int16_t{0}), VarType::Bool, ConvertError::None, Variant(false)},
        {"I4 -7 to Bool", Variant(std::int32_t{-7}), VarType::Bool, ConvertError::None, Variant(true)},
        {"R8 0.1 to Bool", Variant(0.1), VarType::Bool, ConvertError::None, Variant(true)},
        // string -> number: strict
        {"text to I4", Variant("123"), VarType::I4, ConvertError::None, Variant(std::int32_t{123})},
        {"text to I2 negative", Variant("-5"), VarType::I2, ConvertError::None, Variant(std::int16_t{-5})},
        {"text with plus", Variant("+7"), VarType::I4, ConvertError::None, Variant(std::int32_t{7})},
        {"text trailing junk", Variant("12x"), VarType::I4, ConvertError::TypeMismatch, {}},
        {"text leading space", Variant(" 12"), VarType::I4, ConvertError::TypeMismatch, {}},
        {"text trailing space", Variant("12 "), VarType::I4, ConvertError::TypeMismatch, {}},
        {"empty text", Variant(""), VarType::I4, ConvertError::TypeMismatch, {}},
        {"sign only", Variant("-"), VarType::I4, ConvertError::TypeMismatch, {}},
        {"two signs", Variant("+-7"), VarType::I4, ConvertError::TypeMismatch, {}},
        {"text over I2", Variant("70000"), VarType::I2, ConvertError::Overflow, {}},
        {"text over int64", Variant("99999999999999999999"), VarType::I4, ConvertError::Overflow, {}},
        {"text fraction to I4", Variant("2.5"), VarType::I4, ConvertError::None, Variant(std::int32_t{2})},
        {"text exponent to I4", Variant("1e3"), VarType::I4, ConvertError::None, Variant(std::int32_t{1000})},
        {"text to R8", Variant("0.1"), VarType::R8, ConvertError::None, Variant(0.1)},
        {"text junk to R8", Variant("0.1.2"), VarType::R8, ConvertError::TypeMismatch, {}},
        {"text to Bool word", Variant("TRUE"), VarType::Bool, ConvertError::None, Variant(true)},
        {"text to Bool number", Variant("0"), VarType::Bool, ConvertError::None, Variant(false)},
        {"text to Bool junk", Variant("yes"), VarType::Bool, ConvertError::TypeMismatch, {}},
        // number -> string
        {"I4 to text", Variant(std::int32_t{-42}), VarType::String, ConvertError::None, Variant("-42")},
        {"R8 to text shortest", Variant(0.1), VarType::String, ConvertError::None, Variant("0.1")},
        {"R4 to text shortest", Variant(0.1f), VarType::String, ConvertError::None, Variant("0.1")},
        {"Bool to text", Variant(true), VarType::String, ConvertError::None, Variant("true")},
        // Empty and Bytes
        {"Empty to I4", Variant(), VarType::I4, ConvertError::None, Variant(std::int32_t{0})},
        {"Empty to String", Variant(), VarType::String, ConvertError::None, Variant("")},
        {"Empty to Bytes", Variant(), VarType::Bytes, ConvertError::None, Variant(Variant::Bytes{})},
        {"I4 to Empty", Variant(std::int32_t{5}), VarType::Empty, ConvertError::None, Variant()},
        {"Bytes to String", Variant::buffer(3), VarType::String, ConvertError::TypeMismatch, {}},
        {"String to Bytes", Variant("00"), VarType::Bytes, ConvertError::TypeMismatch, {}},
        {"Bytes to I4", Variant::buffer(4), VarType::I4, ConvertError::TypeMismatch, {}},
    };
    for (const ConvertCase& c : cases) {
        // Names the row in failure messages, which would otherwise all point to the same lines of
        // the loop.
        SCOPED_TRACE(c.what);
        // The output starts with a known text, so a conversion that fails after writing to it is
        // noticed below.
        Variant out(std::string("untouched"));
        const ConvertError e = c.in.convertTo(c.to, out);
        EXPECT_EQ(e, c.error);
        if (c.error == ConvertError::None) {
            // The type is checked on its own, so the test does not rely on how == treats equal
            // values of different types.
            EXPECT_EQ(out.type(), c.to);
            EXPECT_EQ(out, c.expected) << "got " << out.toString();
        } else {
            EXPECT_EQ(out, Variant("untouched")) << "output changed on error";
        }
    }
}

TEST(Variant, FloatingTextRoundTrips)
{
    // The values include fractions without an exact binary form (0.1, 1/3), a very small negative
    // number, and one that needs twelve digits.
    for (double d : {0.1, 1.0 / 3.0, -1e-300, 123456789.125, 6.02214076e23}) {
        Variant text, back;
        // ASSERT rather than EXPECT: after a failed conversion the typed accessors below could
        // throw on a value of the wrong type.
        ASSERT_EQ(Variant(d).convertTo(VarType::String, text), ConvertError::None);
        ASSERT_EQ(text.convertTo(VarType::R8, back), ConvertError::None);
        // Compared exactly, not within a tolerance: the text must carry enough digits to give back
        // the very same double.
        EXPECT_EQ(back.asR8(), d) << text.asString();
    }
}

TEST(Variant, PrintingAndTypeNames)
{
    EXPECT_STREQ(Variant().typeName(), "Empty");
    EXPECT_STREQ(Variant(std::int16_t{1}).typeName(), "I2");
    EXPECT_STREQ(Variant(std::int32_t{1}).typeName(), "I4");
    EXPECT_STREQ(Variant(1.0f).typeName(), "R4");
    EXPECT_STREQ(Variant("x").typeName(), "String");
    EXPECT_STREQ(Variant::buffer(1).typeName(), "Bytes");
    // Bytes print as two lower-case hex digits each, keeping leading zeros, so 0x00 gives "00".
    EXPECT_EQ(Variant(Variant::Bytes{0x00, 0xab, 0x10}).toString(), "00ab10");
    EXPECT_EQ(Variant(false).toString(), "false");
    EXPECT_EQ(Variant().toString(), "");

    // Each type's name must parse back to that type, and zero() must yield a value of the type
    // asked for, including Empty.
    for (VarType t : {VarType::Empty, VarType::Bool, VarType::I2, VarType::I4, VarType::R4, VarType::R8,
                      VarType::String, VarType::Bytes}) {
        // Empty is also the first expected result, so for that type only the returned true shows
        // that the name was recognised.
        VarType parsed = VarType::Empty;
        ASSERT_TRUE(parseVarType(varTypeName(t), parsed));
        EXPECT_EQ(parsed, t);
        EXPECT_EQ(Variant::zero(t).type(), t);
    }
    VarType t;
    // Type names are matched without regard to case; a name outside the list, such as "I8", is
    // refused.
    EXPECT_TRUE(parseVarType("i4", t));
    EXPECT_EQ(t, VarType::I4);
    EXPECT_FALSE(parseVarType("I8", t));
}

TEST(Variant, HexCodec)
{
    Variant::Bytes b;
    // Upper-case and lower-case digits may be mixed within one string.
    EXPECT_TRUE(fromHex("00FFa1", b));
    EXPECT_EQ(b, (Variant::Bytes{0x00, 0xff, 0xa1}));
    // Empty text is valid input. b still holds three bytes from the call above, so this also shows
    // that old content is replaced.
    EXPECT_TRUE(fromHex("", b));
    EXPECT_TRUE(b.empty());
    // Both failures, an odd number of digits and characters that are not hex, must leave the
    // target's single byte in place.
    Variant::Bytes kept{1};
    EXPECT_FALSE(fromHex("abc", kept));
    EXPECT_FALSE(fromHex("zz", kept));
    EXPECT_EQ(kept, Variant::Bytes{1});
}

TEST(Variant, TypedAccessChecksTheType)
{
    // The accessors never convert: text "1" is refused as an I4, and so is an I2, although its
    // value would fit. Callers that want a conversion use convertTo. The casts to void discard the
    // results, which do not matter here.
    EXPECT_THROW((void)Variant("1").asI4(), std::bad_variant_access);
    EXPECT_THROW((void)Variant(std::int16_t{1}).asI4(), std::bad_variant_access);
}

}  // namespace
}  // namespace platform::automation
