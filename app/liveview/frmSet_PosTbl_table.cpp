/*
 * Converts the bytes of the stored position tables to typed records and back, and turns entries
 * into the text of editor rows. Both directions share the same word helpers, and the ten-position
 * table also shares one list of field pointers, so reading and writing cannot disagree on the
 * order. The row functions scale, round half to even and format; the pulse form also changes the
 * entry it is given.
 */
#include "app/liveview/frmSet_PosTbl_table.h"

#include "app/core/rounding.h"

#include <algorithm>

namespace app::liveview::postbl {

namespace {

using core::roundHalfEven;

// The joined bytes are reinterpreted as signed: F5 FD gives 0xFDF5, which is -523. Nothing is
// bounds-checked here, so the callers compare the buffer's size first.
std::int16_t wordAt(const Bytes& bytes, std::size_t index)
{
    return static_cast<std::int16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

void putWord(Bytes& bytes, std::size_t index, std::int16_t value)
{
    const auto raw = static_cast<std::uint16_t>(value);
    bytes[2 * index] = static_cast<std::uint8_t>(raw & 0xff);
    bytes[2 * index + 1] = static_cast<std::uint8_t>(raw >> 8);
}

// The entry's words in their order in the record.
std::array<std::int16_t*, ExMotorTable::kEntryWords> wordsOf(ExMotorTableEntry& e)
{
    // This order is the byte layout for reading and writing alike. The pointers lead into e and
    // are valid only while it lives.
    return {&e.pan, &e.tilt, &e.kept1, &e.kept2, &e.zoomSpeed, &e.zoom, &e.focusMode, &e.focusLevel, &e.irisMode,
            &e.irisLevel};
}

// The text of a whole number, as the rows show it ("##0": no leading
// zeros, a minus sign when negative).
QString wholeNumber(std::int32_t value)
{
    return QString::number(value);
}

}  // namespace

std::optional<MotorTable> motorTableFrom(const Bytes& bytes)
{
    if (bytes.size() < MotorTable::kBytes)
        return std::nullopt;
    MotorTable table;
    for (std::size_t i = 0; i < MotorTable::kWords; ++i)
        table.words[i] = wordAt(bytes, i);
    return table;
}

std::optional<ExMotorTable> exMotorTableFrom(const Bytes& bytes)
{
    if (bytes.size() < ExMotorTable::kBytes)
        return std::nullopt;
    ExMotorTable table;
    std::size_t word = 0;
    // The word counter runs on across entries, so the entry at index 2 starts at word 20, byte 40.
    for (ExMotorTableEntry& entry : table.entries)
        for (std::int16_t* field : wordsOf(entry))
            *field = wordAt(bytes, word++);
    return table;
}

Bytes toBytes(const MotorTable& table)
{
    Bytes bytes(MotorTable::kBytes, 0);
    for (std::size_t i = 0; i < MotorTable::kWords; ++i)
        putWord(bytes, i, table.words[i]);
    return bytes;
}

Bytes toBytes(const ExMotorTable& table)
{
    Bytes bytes(ExMotorTable::kBytes, 0);
    std::size_t word = 0;
    // The entry is copied because wordsOf needs a mutable one and the table is const.
    for (ExMotorTableEntry entry : table.entries)
        for (std::int16_t* field : wordsOf(entry))
            putWord(bytes, word++, *field);
    return bytes;
}

RowText sixPositionRow(std::int16_t pan, std::int16_t tilt, double pulseToDegree, bool upsideDown)
{
    // Rounding to an integer before the sign change means a zero never shows as "-0". With 0.5
    // degrees a pulse, pan 100 reads -50 in normal mounting and 50 upside down.
    const std::int32_t p = roundHalfEven(pan * pulseToDegree);
    const std::int32_t t = roundHalfEven(tilt * pulseToDegree);
    return {wholeNumber(upsideDown ? p : -p), wholeNumber(upsideDown ? -t : t), {}};
}

RowText pulseFormRow(ExMotorTableEntry& entry, double pulseToDegree, bool upsideDown)
{
    if (entry.pan >= 524)
        entry.pan = 523;
    else if (entry.pan < -523)
        entry.pan = -523;
    if (entry.tilt >= 1)
        entry.tilt = 0;
    else if (entry.tilt < -294)
        entry.tilt = -294;
    // Zoom is not clamped: 6 gives -0.5 and reads 0, 234 gives 99.5 and reads 100, but 0 reads -3.
    RowText row = sixPositionRow(entry.pan, entry.tilt, pulseToDegree, upsideDown);
    // Half a percent down so that the ends of the range read 0 and 100.
    row.zoom = wholeNumber(roundHalfEven((entry.zoom - 6) * 100.0 / 228.0 - 0.5));
    return row;
}

RowText scaledFormRow(const ExMotorTableEntry& entry, double presetScale)
{
    return {wholeNumber(roundHalfEven(entry.pan * presetScale)), wholeNumber(roundHalfEven(entry.tilt * presetScale)),
            wholeNumber(roundHalfEven(entry.zoom * 100.0 / 255.0))};
}

int zoomPercent(int cameraType, std::int16_t cameraUnits)
{
    // Unlike the pulse row, no half percent is taken off and the result is clamped: 8 units of
    // type 3 are 0.88, so 1 here but 0 in the row.
    const double percent = cameraType == 3 ? (cameraUnits - 6) * 100.0 / 228.0 : cameraUnits * 100.0 / 255.0;
    return std::clamp(roundHalfEven(percent), 0, 100);
}

int levelPercent(std::int16_t level)
{
    return roundHalfEven(level * 100.0 / 255.0);
}

}  // namespace app::liveview::postbl
