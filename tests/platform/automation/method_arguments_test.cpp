#include "platform/automation/automation_object.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/method_arguments.h"
#include "variant_values.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform::automation {
namespace {

using testvalues::i2;
using testvalues::i4;

// Wraps `slot` in the helper for `kind`, gives back the value the body sees
// on entry and leaves `set` as the body's result.
Variant passThrough(VarType kind, Variant& slot, const Variant& set)
{
    switch (kind) {
    case VarType::Bool: {
        OutBool out(slot);
        const Variant seen(out.value);
        out.value = set.asBool();
        return seen;
    }
    case VarType::I2: {
        OutI2 out(slot);
        const Variant seen(out.value);
        out.value = set.asI2();
        return seen;
    }
    case VarType::I4: {
        OutI4 out(slot);
        const Variant seen(out.value);
        out.value = set.asI4();
        return seen;
    }
    default: {
        OutText out(slot);
        const Variant seen(out.value);
        out.value = set.asString();
        return seen;
    }
    }
}

TEST(OutArgumentTest, StartsFromTheCallersValueOnlyWhenItCameInTheExpectedType)
{
    struct Case {
        const char* what;
        VarType kind;
        Variant given;
        Variant seen;  // what the body finds on entry
        Variant set;   // what the body leaves; the caller gets it back
    };
    const Case cases[] = {
        {"I4 typed", VarType::I4, i4(7), i4(7), i4(-8)},
        {"I4 left empty", VarType::I4, Variant(), i4(0), i4(42)},
        {"I4 given an I2", VarType::I4, i2(5), i4(0), i4(1)},
        {"I2 typed, lowest value", VarType::I2, i2(-32768), i2(-32768), i2(32767)},
        {"I2 given text", VarType::I2, Variant("12"), i2(0), i2(3)},
        {"Bool typed true", VarType::Bool, Variant(true), Variant(true), Variant(false)},
        {"Bool left empty", VarType::Bool, Variant(), Variant(false), Variant(true)},
        {"text typed", VarType::String, Variant("in"), Variant("in"), Variant("out")},
        {"text given a number", VarType::String, i4(3), Variant(""), Variant("x")},
        {"text emptied", VarType::String, Variant("in"), Variant("in"), Variant("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant slot = c.given;
        EXPECT_EQ(passThrough(c.kind, slot, c.set), c.seen);
        EXPECT_EQ(slot, c.set);
    }
}

TEST(OutArgumentTest, WrittenBackWhenTheBodyLeavesByAnException)
{
    Variant slot = i4(1);
    try {
        OutI4 out(slot);
        out.value = 2;
        throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(slot, i4(2));
}

// A control whose one method doubles its by-reference I4 argument.
class Doubler : public AutomationObject {
public:
    const DispatchTable& dispatchTable() const override
    {
        static const DispatchTable table = [] {
            DispatchTable t;
            t.addMethod(1, "Double", {{"Value", VarType::I4, true}}, VarType::Empty,
                        bindTo<Doubler>([](Doubler&, std::span<Variant> a) {
                            OutI4 value(a[0]);
                            value.value *= 2;
                            return Variant();
                        }));
            return t;
        }();
        return table;
    }
};

// Through invoke() the body sees the caller's value converted to the
// declared type, and the caller gets the result back in its own type.
TEST(OutArgumentTest, ThroughInvokeTheCallerKeepsItsType)
{
    const struct {
        const char* what;
        Variant given;
        Variant back;
    } cases[] = {
        {"I4", i4(21), i4(42)},
        {"I2", i2(-4), i2(-8)},
        {"text", Variant("5"), Variant("10")},
        {"empty", Variant(), i4(0)},
    };
    Doubler control;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Variant> args{c.given};
        Variant result;
        ASSERT_EQ(invoke(control, "Double", MemberKind::Method, args, result), InvokeError::None);
        EXPECT_EQ(args[0], c.back);
    }
}

}  // namespace
}  // namespace platform::automation
