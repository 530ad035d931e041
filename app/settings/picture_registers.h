#pragma once
// The camera's picture registers as the picture dialogs use them: the
// DC-iris table of register 30, the percentage scale of the CMOS and type-20
// dialogs, the BLC-area swap of a camera mounted upside down, and reading
// and writing a register through Lumo1 (the status goes to
// session().Result).

#include <array>
#include <cstdint>
#include <optional>

namespace app::settings {

// Register numbers of the type-11 and type-13 picture dialogs.
enum PictureRegister : std::int16_t {
    kRegAgc = 5,
    kRegAwb = 8,
    kRegBlc = 9,
    kRegAes = 10,
    kRegRyGain = 20,
    kRegByGain = 21,
    kRegShutter = 22,
    kRegWbRed = 23,
    kRegWbSecond = 24,
    kRegBlcArea = 25,
    kRegDcIris = 30,
};

// The DC-iris levels -15..15 and the register value of each.
inline constexpr int kDcIrisMinLevel = -15;
inline constexpr int kDcIrisMaxLevel = 15;
inline constexpr std::array<std::int16_t, 31> kDcIrisValues = {
    0x7D, 0x82, 0x83, 0x84, 0x85, 0x87, 0x89, 0x8B, 0x8C, 0x8E, 0x8F, 0x91, 0x92, 0x93, 0x94, 0x96,
    0x98, 0x9A, 0x9C, 0x9E, 0xA0, 0xA3, 0xA5, 0xA7, 0xA9, 0xAB, 0xAD, 0xAF, 0xB3, 0xB7, 0xC3,
};

// The register value of DC-iris `level` (held within -15..15).
std::int16_t dcIrisValue(int level);
// The level whose register value is `value`; 0 for a value of no level.
int dcIrisLevel(std::int16_t value);

// A percentage 0..100 as the register value the CMOS dialogs send:
// v * 255 / 100 rounded, halves to the even neighbour (50 -> 128).
std::int16_t percentToRegister(int percent);
// A register value 0..255 as the percentage shown: int(r * 100 / 255 + 0.5).
int registerToPercent(int value);

// The BLC area sent for list entry `entry` (1..5): entries 1 and 2, and 3
// and 4, trade places while the camera is mounted upside down.
std::int16_t blcAreaForEntry(int entry, bool upsideDown);

// What a read gives when the camera control reports status 0 but the
// camera gave no value (Data -1: no answer, -2: refused): a failure, so
// that no control shows it and no restore writes it back.
inline constexpr std::int16_t kNoValueStatus = 5;

// Reads register `number` through Lumo1. The status (kNoValueStatus for
// the control's -1/-2 markers) goes to session().Result; the value only
// when the status is 0.
std::optional<std::int16_t> readRegister(std::int16_t number);
// Writes `value` into register `number` through Lumo1; the status, also in
// session().Result.
std::int16_t writeRegister(std::int16_t number, std::int16_t value);
// The JPEG compression level 1..7 through Lumo1, the same way.
std::optional<std::int16_t> readCompressionRate();
std::int16_t writeCompressionRate(std::int16_t level);

}  // namespace app::settings
