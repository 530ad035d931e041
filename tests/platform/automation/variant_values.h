#pragma once

// Short ways to write the 16- and 32-bit integer values of the tests' calls.

#include "platform/automation/variant.h"

#include <cstdint>

namespace platform::automation::testvalues {

inline Variant i2(int v) { return Variant(static_cast<std::int16_t>(v)); }
inline Variant i4(int v) { return Variant(static_cast<std::int32_t>(v)); }

}  // namespace platform::automation::testvalues
