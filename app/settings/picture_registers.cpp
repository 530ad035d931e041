/*
 * Turns register reads and writes into Lumo1 calls and converts between what the dialogs show and
 * what a register holds. Both readers and both writers pass their status through record(), so
 * session().Result holds the outcome of the latest call made here until other code overwrites it.
 * The conversions touch neither the session nor the camera.
 */
#include "app/settings/picture_registers.h"

#include "app/core/hosted_control.h"
#include "app/core/rounding.h"
#include "app/core/session_state.h"

#include <algorithm>

namespace app::settings {

namespace {

using platform::automation::Variant;

// The markers the camera control leaves in Data when a read got no value.
constexpr std::int16_t kNoAnswer = -1;
constexpr std::int16_t kRefusedRead = -2;

std::int16_t record(std::int16_t status)
{
    core::session().Result = status;
    return status;
}

}  // namespace

std::int16_t dcIrisValue(int level)
{
    // Level -15 lands on index 0 (0x7D) and level 0 on index 15 (0x96); without the clamp a level
    // outside the range would index past the table.
    const int held = std::clamp(level, kDcIrisMinLevel, kDcIrisMaxLevel);
    return kDcIrisValues[static_cast<std::size_t>(held - kDcIrisMinLevel)];
}

int dcIrisLevel(std::int16_t value)
{
    const auto* found = std::find(kDcIrisValues.begin(), kDcIrisValues.end(), value);
    if (found == kDcIrisValues.end())
        return 0;
    return static_cast<int>(found - kDcIrisValues.begin()) + kDcIrisMinLevel;
}

std::int16_t percentToRegister(int percent)
{
    return static_cast<std::int16_t>(core::roundHalfEven(percent * 255.0 / 100.0));
}

int registerToPercent(int value)
{
    // The cast cuts off the fraction, so the added 0.5 does the rounding: 30 percent is sent as
    // 76.5 -> 76, and 76 comes back as 29.8 + 0.5 -> 30.
    return static_cast<int>(value * 100.0 / 255.0 + 0.5);
}

std::int16_t blcAreaForEntry(int entry, bool upsideDown)
{
    if (!upsideDown)
        return static_cast<std::int16_t>(entry);
    switch (entry) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    default: return static_cast<std::int16_t>(entry);
    }
}

std::optional<std::int16_t> readRegister(std::int16_t number)
{
    std::vector<Variant> args{Variant(number), Variant(std::int16_t(0))};
    std::int16_t status = core::CallLumo1("GetCameraInformation", args);
    const std::int16_t value = args[1].asI2();
    // A marker under status 0 becomes a failure before record() stores it; a status that is
    // already nonzero is kept as it came.
    if (status == 0 && (value == kNoAnswer || value == kRefusedRead))
        status = kNoValueStatus;
    if (record(status) != 0)
        return std::nullopt;
    return value;
}

std::int16_t writeRegister(std::int16_t number, std::int16_t value)
{
    return record(core::CallLumo1("SetCameraInformation", {Variant(number), Variant(value)}));
}

std::optional<std::int16_t> readCompressionRate()
{
    std::vector<Variant> args{Variant(std::int16_t(0))};
    if (record(core::CallLumo1("GetCompressionRate", args)) != 0)
        return std::nullopt;
    return args[0].asI2();
}

std::int16_t writeCompressionRate(std::int16_t level)
{
    return record(core::CallLumo1("SetCompressionRate", {Variant(level)}));
}

}  // namespace app::settings
