#pragma once
// The camera's tables of stored positions as typed records over the bytes
// the camera control reads and writes, and the text each row of the
// position-table editor shows for them.
//
// Six-position table (camera types 0 and 2): 24 signed 16-bit words, pan of
// positions 1 to 6, tilt of positions 1 to 6, a third value per position
// and six unused words (the last twelve kept as read). Ten-position table
// (types 3 and 13): ten entries of ten words: pan, tilt, two kept words,
// zoom speed, zoom in camera units, focus mode and level, iris mode and
// level. Words are little-endian.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace app::liveview::postbl {

using Bytes = std::vector<std::uint8_t>;

struct MotorTable {
    static constexpr std::size_t kWords = 24;
    static constexpr std::size_t kBytes = kWords * 2;
    static constexpr int kPositions = 6;
    std::array<std::int16_t, kWords> words{};

    std::int16_t pan(int i) const { return words[static_cast<std::size_t>(i)]; }
    std::int16_t tilt(int i) const { return words[static_cast<std::size_t>(kPositions + i)]; }
    friend bool operator==(const MotorTable&, const MotorTable&) = default;
};

struct ExMotorTableEntry {
    std::int16_t pan = 0;
    std::int16_t tilt = 0;
    std::int16_t kept1 = 0;
    std::int16_t kept2 = 0;
    std::int16_t zoomSpeed = 0;
    std::int16_t zoom = 0;        // camera units
    std::int16_t focusMode = 0;   // 0 auto
    std::int16_t focusLevel = 0;  // 0 to 255
    std::int16_t irisMode = 0;    // 0 auto
    std::int16_t irisLevel = 0;   // 0 to 255
    friend bool operator==(const ExMotorTableEntry&, const ExMotorTableEntry&) = default;
};

struct ExMotorTable {
    static constexpr std::size_t kEntryWords = 10;
    static constexpr int kPositions = 10;
    static constexpr std::size_t kBytes = kPositions * kEntryWords * 2;
    std::array<ExMotorTableEntry, kPositions> entries{};
    friend bool operator==(const ExMotorTable&, const ExMotorTable&) = default;
};

// The record the bytes hold; nullopt when they are too short for it.
std::optional<MotorTable> motorTableFrom(const Bytes& bytes);
std::optional<ExMotorTable> exMotorTableFrom(const Bytes& bytes);
Bytes toBytes(const MotorTable& table);
Bytes toBytes(const ExMotorTable& table);

// What a row shows.
struct RowText {
    QString pan;
    QString tilt;
    QString zoom;
    friend bool operator==(const RowText&, const RowText&) = default;
};

// Six positions: degrees rounded (halves to even); the pan negated in
// normal mounting, the tilt negated upside down.
RowText sixPositionRow(std::int16_t pan, std::int16_t tilt, double pulseToDegree, bool upsideDown);

// Ten positions, pulse form (type 3): the entry is first clamped in place
// (pan -523 to 523, tilt -294 to 0), then shown as the six-position rows
// with the zoom in percent.
RowText pulseFormRow(ExMotorTableEntry& entry, double pulseToDegree, bool upsideDown);

// Ten positions, scaled form (types 13 and up): pan and tilt times the
// scale, no mounting rule; zoom in percent.
RowText scaledFormRow(const ExMotorTableEntry& entry, double presetScale);

// An entry's zoom (camera units) in percent, rounded (halves to even):
// type 3 maps 6 to 234 onto 0 to 100, the higher types 0 to 255.
int zoomPercent(int cameraType, std::int16_t cameraUnits);

// A level of 0 to 255 in percent, rounded (halves to even).
int levelPercent(std::int16_t level);

}  // namespace app::liveview::postbl
