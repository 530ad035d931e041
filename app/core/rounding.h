#pragma once
// Rounding to a whole number as the forms' arithmetic does it.

#include <cmath>
#include <cstdint>
#include <limits>

namespace app::core {

// The whole number nearest to `value`, halves to the even neighbour; held
// at the ends of the 32-bit range, 0 for a value that is not a number.
inline std::int32_t roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    if (rounded > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (rounded < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace app::core
