#pragma once
// A 32-bit millisecond tick count that wraps, like the camera protocol's
// timing arithmetic expects (request counters and resend windows are built
// from it).

#include <chrono>
#include <cstdint>

namespace lumo {

inline std::uint32_t tickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace lumo
