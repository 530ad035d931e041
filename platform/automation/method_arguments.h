#pragma once

// The arguments of a control's dispatch-table entries: shorthands for the
// declared parameters, and by-reference arguments as the method body sees
// them.
//
//     t.addMethod(id, "InitPlayRec", {params::text("Filename"), params::i4("DataCount", true)}, ...);
//
// A table entry wraps each out argument of its member:
//
//     OutI4 count(args[1]);
//     return c.InitPlayRec(args[0].asString(), count.value);
//
// `value` starts as the caller's value when the argument came in the
// expected type, else as that type's zero, and is written back into the
// caller's variant when the wrapper goes out of scope (after the call, on
// every way out). invoke() then converts it to the type the caller gave.

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"

#include <cstdint>
#include <string>

namespace platform::automation {

// Declared parameters by type; `out` flags a by-reference one.
namespace params {
inline Param i2(const char* name, bool out = false)
{
    return {name, VarType::I2, out};
}
inline Param i4(const char* name, bool out = false)
{
    return {name, VarType::I4, out};
}
inline Param boolean(const char* name, bool out = false)
{
    return {name, VarType::Bool, out};
}
inline Param text(const char* name, bool out = false)
{
    return {name, VarType::String, out};
}
// A byte block the member reads or fills in place (never by reference).
inline Param buffer(const char* name)
{
    return {name, VarType::Bytes, false};
}
}  // namespace params

template <typename T, VarType Type>
class OutArgument {
public:
    explicit OutArgument(Variant& slot) : value(slot.type() == Type ? read(slot) : T{}), slot_(slot) {}
    ~OutArgument() { slot_ = Variant(value); }
    OutArgument(const OutArgument&) = delete;
    OutArgument& operator=(const OutArgument&) = delete;

    T value;

private:
    static T read(const Variant& v)
    {
        if constexpr (Type == VarType::Bool)
            return v.asBool();
        else if constexpr (Type == VarType::I2)
            return v.asI2();
        else if constexpr (Type == VarType::I4)
            return v.asI4();
        else
            return v.asString();
    }

    Variant& slot_;
};

using OutBool = OutArgument<bool, VarType::Bool>;
using OutI2 = OutArgument<std::int16_t, VarType::I2>;
using OutI4 = OutArgument<std::int32_t, VarType::I4>;
using OutText = OutArgument<std::string, VarType::String>;

}  // namespace platform::automation
