#pragma once
// The texts a property box shows for a camera's type and firmware version.

#include <QString>

#include <cstdint>
#include <optional>

namespace app::workforms {

// The text shown where a value is not known.
inline constexpr const char* kUnavailableText = "Unavailable";

// The key of the model's name in UI-text section PROP_A for camera `type`;
// none for a type the program does not know.
std::optional<int> modelTextKey(std::int16_t type);

// The firmware version `version` (in tenths: 15 is 1.5) as shown for a
// camera of `type`: "Unavailable" for 0, "Ver.2.0" for a whole number,
// "Ver.1.31" for 15 on the types below 13 (their 1.5 firmware is release
// 1.31), else "Ver." and the version with its one decimal.
QString firmwareVersionText(std::int16_t type, std::int16_t version);

}  // namespace app::workforms
