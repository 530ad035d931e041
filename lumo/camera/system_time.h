#pragma once
// Calendar time with milliseconds, field for field like the cameras' records.

#include <cstdint>

namespace lumo {

struct SystemTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0,
                  milliseconds = 0;
};

// The local time now.
SystemTime localTimeNow();

}  // namespace lumo
