#pragma once
// The arguments of a hosted control's event as whole numbers.

#include "platform/automation/variant.h"

#include <cstddef>
#include <vector>

namespace app::liveview {

// Argument `index` of an event as a 32-bit number; 0 when it is missing or
// not a number.
inline int eventNumber(const std::vector<platform::automation::Variant>& args, std::size_t index)
{
    if (index >= args.size())
        return 0;
    platform::automation::Variant converted;
    if (args[index].convertTo(platform::automation::VarType::I4, converted) != platform::automation::ConvertError::None)
        return 0;
    return converted.asI4();
}

}  // namespace app::liveview
